// The fields of a block file and the defaults that depend on its kind.
#include <cctype>
#include <string>

#include "data/field_reader.h"

namespace launcher::data_detail {
namespace {

// Only the starting value: a "solid" field in the file can override it. Kinds not listed, such as
// plant, water and torch, start as not solid.
bool solidByDefault(RenderKind render) {
    switch (render) {
        case RenderKind::opaque:
        case RenderKind::cutout:
        case RenderKind::slab:
        case RenderKind::frame:
        case RenderKind::plate:
        case RenderKind::model:
            return true;
        default:
            return false;
    }
}

struct Breaking {
    float hardness;
    ToolKind tool;
};

// How hard a block is to break, and with what, when its file does not say.
Breaking breakingByDefault(const BlockInfo& block) {
    // Render kind decides first, then the leaves tag, then the sound, and the first match wins. A
    // frame with the stone sound gets 1.0 and the hammer, not 1.5 and the pickaxe.
    switch (block.render) {
        case RenderKind::none:
        case RenderKind::water:
        case RenderKind::lava:
            return {-1.0f, ToolKind::none};
        case RenderKind::plant:
        case RenderKind::rock:
        case RenderKind::torch:
        case RenderKind::fire:
            return {0.0f, ToolKind::none};
        case RenderKind::frame:
            return {1.0f, ToolKind::hammer};
        default:
            break;
    }
    // Tested before the sound, so leaves that sound like grass get 0.2 and no tool instead of 0.6
    // and the shovel.
    if (block.hasTag(TagKind::leaves)) return {0.2f, ToolKind::none};
    switch (block.sound) {
        case SoundKind::stone:
        case SoundKind::coral:
        case SoundKind::crystal:
            return {1.5f, ToolKind::pickaxe};
        case SoundKind::wood:
            return {2.0f, ToolKind::axe};
        case SoundKind::grass:
            return {0.6f, ToolKind::shovel};
        case SoundKind::snow:
            return {0.2f, ToolKind::shovel};
        case SoundKind::cloth:
            return {0.8f, ToolKind::none};
        case SoundKind::glass:
            return {0.3f, ToolKind::none};
        case SoundKind::wetGrass:
            return {0.5f, ToolKind::none};
        case SoundKind::moss:
            return {0.1f, ToolKind::none};
        case SoundKind::lantern:
            return {3.5f, ToolKind::pickaxe};
        case SoundKind::ladder:
            return {0.4f, ToolKind::axe};
        case SoundKind::water:
            return {0.5f, ToolKind::none};
        case SoundKind::gravel:
        case SoundKind::sand:
        case SoundKind::mud:
            return {0.5f, ToolKind::shovel};
    }
    return {0.0f, ToolKind::none};
}

// Checks the whole value before storing anything, so a refused "textures" leaves block.textures as
// it was. Names are interned because BlockInfo holds only views, which must not point into the
// JSON document.
bool readTextures(const FieldReader& fields, BlockInfo& block, Registry& registry) {
    const nlohmann::json* textures = fields.find("textures");
    if (!textures) return true;
    if (textures->is_string()) {
        const std::string_view name = intern(registry, textures->get_ref<const std::string&>());
        // One name serves up, down and side; the front slot stays empty, which means none.
        block.textures = {name, name, name, {}};
        return true;
    }
    static constexpr std::array<std::string_view, 4> kFaces = {"up", "down", "side", "front"};
    bool shaped = textures->is_object();
    if (shaped) {
        for (const auto& [key, value] : textures->items()) {
            shaped = shaped && value.is_string() && indexOf(kFaces.data(), 4, key) < 4;
        }
        // The loop above refuses unknown keys and values that are not text; this one demands up,
        // down and side. Only "front" may be left out.
        for (std::size_t face = 0; face < 3; ++face)
            shaped = shaped && textures->contains(std::string(kFaces[face]));
    }
    if (!shaped) {
        return fields.fail(
            ": \"textures\" is a name or {\"up\", \"down\", \"side\"} (and \"front\")");
    }
    for (std::size_t face = 0; face < 4; ++face) {
        auto it = textures->find(std::string(kFaces[face]));
        if (it != textures->end()) {
            block.textures[face] = intern(registry, it->get_ref<const std::string&>());
        }
    }
    return true;
}

// "#rrggbb" as 0xFFRRGGBB.
bool readSparkle(const FieldReader& fields, BlockInfo& block) {
    const nlohmann::json* sparkle = fields.find("sparkle");
    if (!sparkle) return true;
    const std::string text = sparkle->is_string() ? sparkle->get<std::string>() : sparkle->dump();
    bool ok = sparkle->is_string() && text.size() == 7 && text[0] == '#';
    std::uint32_t colour = 0;
    for (std::size_t i = 1; ok && i < 7; ++i) {
        const char c = text[i];
        // isxdigit needs the cast, since a negative char is undefined for it. Once it passes, c |
        // 0x20 folds A-F to a-f, so "#0080fF" gives 0x0080FF.
        ok = std::isxdigit(static_cast<unsigned char>(c)) != 0;
        if (ok)
            colour = colour * 16 +
                     static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (!ok) return fields.fail(": \"sparkle\" is a colour \"#rrggbb\", not " + text);
    // The full top byte keeps black, 0xFF000000, apart from 0, which means no sparkle.
    block.sparkle = 0xFF000000u | colour;
    return true;
}

bool readFlammable(const FieldReader& fields, BlockInfo& block) {
    const nlohmann::json* flammable = fields.find("flammable");
    if (!flammable) return true;
    if (!flammable->is_object()) return fields.cantBe("flammable", *flammable);
    FieldReader odds = fields.nested("flammable", *flammable);
    return odds.onlyKeys({"ignite_odds", "burn_odds"}) &&
           odds.integer("ignite_odds", block.igniteOdds, 0, 255) &&
           odds.integer("burn_odds", block.burnOdds, 0, 255);
}

bool readTags(const FieldReader& fields, BlockInfo& block) {
    const nlohmann::json* tags = fields.find("tags");
    if (!tags) return true;
    if (!tags->is_array()) return fields.cantBe("tags", *tags);
    for (const nlohmann::json& tag : *tags) {
        // A tag that is not text gets the same past-the-end index as an unknown name, so one test
        // refuses both.
        const std::size_t bit = tag.is_string()
                                    ? indexOf(kTagKindNames.data(), kTagKindNames.size(),
                                              tag.get_ref<const std::string&>())
                                    : kTagKindNames.size();
        if (bit == kTagKindNames.size()) return fields.fail(": no such tag " + tag.dump());
        // The name's index is the bit number: "sand" is index 3 and sets 8. A repeated tag changes
        // nothing.
        block.tags |= tagBit(static_cast<TagKind>(bit));
    }
    return true;
}

}  // namespace

// Returns false at the first field that fails, with the block partly filled in. A default that
// depends on other fields is set after those are read and just before its own field, so the order
// of the steps matters. block.id must already be set, since the default model name is built from
// it.
bool readBlockFields(const FieldReader& fields, BlockInfo& block, Registry& registry) {
    block.render = RenderKind::opaque;
    if (!fields.choice("render", kRenderKindNames, block.render)) return false;
    // The render names include "item", so the choice above accepts it and it has to be refused
    // here.
    if (block.render == RenderKind::item) return fields.fail(": items go in data/items/");
    if (!readTextures(fields, block, registry)) return false;
    block.solid = solidByDefault(block.render);
    block.opaque = block.render == RenderKind::opaque;
    if (!fields.flag("solid", block.solid) || !fields.flag("opaque", block.opaque) ||
        !fields.integer("light_emission", block.lightEmission, 0, 15,
                        ": \"light_emission\" is 0..15") ||
        !fields.integer("light_dampening", block.lightDampening, 0, 255) ||
        !fields.choice("tint", kTintKindNames, block.tint) || !fields.flag("sway", block.sway) ||
        !fields.flag("isotropic", block.isotropic) ||
        !fields.flag("waterlogged", block.waterlogged) ||
        !fields.choice("sound", kSoundKindNames, block.sound) ||
        !fields.number("blast_resistance", block.blastResistance) ||
        !fields.number("friction", block.friction, kAboveZero, 1.0f,
                       ": \"friction\" is over 0, up to 1") ||
        !readSparkle(fields, block) || !readFlammable(fields, block) || !readTags(fields, block)) {
        return false;
    }

    // Needs render, sound and tags as the file gave them, so it cannot move above those reads.
    const Breaking byDefault = breakingByDefault(block);
    block.hardness = byDefault.hardness;
    block.tool = byDefault.tool;
    if (!fields.number("hardness", block.hardness, -kFloatMax) ||
        !fields.choice("tool", kToolKindNames, block.tool)) {
        return false;
    }
    // Any negative value means unbreakable and is stored as -1, so -5 becomes -1.
    if (block.hardness < 0.0f) block.hardness = -1.0f;
    // Follows the tool just read: an opaque block with the stone sound requires its default
    // pickaxe, but not an axe that its file names instead, unless "requires_tool" says so.
    block.requiresTool = block.tool == ToolKind::pickaxe;
    if (!fields.flag("requires_tool", block.requiresTool)) return false;
    // Catches a "requires_tool" of true on a block that ended up with no tool, whether by default
    // or by its file.
    if (block.requiresTool && block.tool == ToolKind::none) {
        return fields.fail(": \"requires_tool\" needs a \"tool\"");
    }

    block.height = block.render == RenderKind::slab ? 0.5f : 1.0f;
    if (!fields.number("height", block.height, kAboveZero, 1.0f)) return false;
    if (fields.has("model") && block.render != RenderKind::model) {
        return fields.fail(": only \"render\": \"model\" blocks have a model");
    }
    if (block.render == RenderKind::model) {
        // The default name comes from the id, so "lamp" gives "block/lamp". It is interned because
        // the joined string is a temporary.
        block.model = intern(registry, "block/" + std::string(block.id));
        if (!fields.text("model", block.model, registry)) return false;
    }
    // Set before the read, so a file's own "fuel" wins, even 0.
    if (block.hasTag(TagKind::logs) || block.hasTag(TagKind::planks)) block.fuel = 300;
    return fields.integer("fuel", block.fuel, 0, 65535);
}

}  // namespace launcher::data_detail
