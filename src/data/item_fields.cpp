// The fields of an item file: texture, throwable, spawn egg, music disc, stack size, gun, tool,
// food, attack damage, model and fuel.
#include <cmath>
#include <string>

#include "data/field_reader.h"

namespace launcher::data_detail {
namespace {

// Given for a number out of range; a value of the wrong type still gets the "can't be" message.
constexpr std::string_view kGunCountsMessage =
    ": \"rpm\", \"magazine\" (1..255), \"burst\", \"pellets\" and \"range\" are more than 0";

// A sub-object that must be an object when present; `read` gets a reader for it.
template <class Read>
bool readObject(const FieldReader& fields, std::string_view key, Read read) {
    const nlohmann::json* value = fields.find(key);
    // An absent object succeeds without calling `read`, so the "needs a ..." checks inside the
    // callbacks apply just to files that have the object.
    if (!value) return true;
    if (!value->is_object()) return fields.cantBe(key, *value);
    // The nested context puts the key into each message, as in "items/x.json: tool: needs a ...".
    return read(fields.nested(key, *value));
}

bool readThrowable(const FieldReader& fields, BlockInfo& item) {
    return readObject(fields, "throwable", [&](const FieldReader& throwable) {
        if (!throwable.onlyKeys({"fuse", "power", "bounce", "roll", "sticky"})) return false;
        constexpr std::string_view kNeedsFuse = ": needs a \"fuse\" (ticks)";
        if (!throwable.integer("fuse", item.fuse, 1, 0xFFFFFFFF, kNeedsFuse)) return false;
        // An absent "fuse" passes the read above and leaves the field at its default. Testing the
        // field afterwards makes a default of 0 fail with the same message as a written 0.
        if (item.fuse < 1) return throwable.fail(kNeedsFuse);
        return throwable.number("power", item.power) && throwable.number("bounce", item.bounce) &&
               throwable.number("roll", item.roll) && throwable.flag("sticky", item.sticky);
    });
}

bool readReload(const FieldReader& reload, std::string_view key, ReloadTiming& timing) {
    return readObject(reload, key, [&](const FieldReader& kind) {
        // The lower bound is open so that a zero or negative time reaches the combined check below
        // and gets its message instead of "can't be".
        if (!kind.onlyKeys({"feed", "time"}) || !kind.number("feed", timing.feed, -kFloatMax) ||
            !kind.number("time", timing.time, -kFloatMax)) {
            return false;
        }
        // Checks the pair after both reads, so a file that gives one key is tested against the
        // default of the other. A feed of 1.5 with a time of 1.0 fails; 1.0 with 1.0 passes.
        if (!(timing.feed > 0.0f && timing.feed <= timing.time)) {
            return kind.fail(": 0 < \"feed\" <= \"time\"");
        }
        return true;
    });
}

bool readRecoil(const FieldReader& recoil, std::string_view key, RecoilRange& range) {
    const nlohmann::json* value = recoil.find(key);
    if (!value) return true;
    // The order of the tests matters: the array and its size come before the indexing, and the
    // number tests before get<double>(). The size limits keep the later conversion to float in
    // range. [0.5, 1.2] and [1, 1] pass, [1.2, 0.5] doesn't.
    const bool pair = value->is_array() && value->size() == 2 && (*value)[0].is_number() &&
                      (*value)[1].is_number() && std::abs((*value)[0].get<double>()) <= kFloatMax &&
                      std::abs((*value)[1].get<double>()) <= kFloatMax &&
                      (*value)[0].get<double>() <= (*value)[1].get<double>();
    if (!pair) return recoil.fail(": \"" + std::string(key) + "\" is [least, most] (degrees)");
    range = {(*value)[0].get<float>(), (*value)[1].get<float>()};
    return true;
}

// Turns the list of names into a bit set. An absent key keeps the default modes, but an empty list
// is refused, so a file can't describe a gun without a mode. Naming a mode twice sets the same bit
// again.
bool readFireModes(const FieldReader& gun, GunInfo& info) {
    const nlohmann::json* modes = gun.find("fire_modes");
    if (!modes) return true;
    bool ok = modes->is_array() && !modes->empty();
    std::uint8_t bits = 0;
    for (std::size_t i = 0; ok && i < modes->size(); ++i) {
        const nlohmann::json& mode = (*modes)[i];
        // The position in kFireModeNames is cast to FireMode below, so the names must stay in the
        // order of the enum. An entry that isn't text gets the same "not found" index as an
        // unknown name, and one test rejects both.
        const std::size_t bit = mode.is_string()
                                    ? indexOf(kFireModeNames.data(), kFireModeNames.size(),
                                              mode.get_ref<const std::string&>())
                                    : kFireModeNames.size();
        ok = bit < kFireModeNames.size();
        if (ok) bits |= fireModeBit(static_cast<FireMode>(bit));
    }
    if (!ok) return gun.fail(": \"fire_modes\" is a list of \"semi\", \"auto\", \"burst\"");
    // Stored after the whole list has passed, so a bad entry leaves the default in place.
    info.fireModes = bits;
    return true;
}

// Fills a local GunInfo and adds it to the registry at the very end, so a gun that fails a check
// leaves no half-read entry behind. The plain fields come first, then the four sub-objects; the
// first failure decides the message.
bool readGun(const FieldReader& fields, BlockInfo& item, Registry& registry) {
    const nlohmann::json* value = fields.find("gun");
    if (!value) return true;
    // Tested here and not through readObject(), since a gun has its own message for a wrong type.
    if (!value->is_object()) return fields.fail(": gun is an object");
    const FieldReader gun = fields.nested("gun", *value);
    GunInfo info;
    if (!gun.onlyKeys({"fire_modes", "burst", "rpm", "magazine", "bolt", "damage", "pellets",
                       "range", "knockback", "draw", "aim_time", "reload", "inspect", "spread",
                       "recoil"}) ||
        !readFireModes(gun, info) || !gun.integer("burst", info.burst, 1, 255, kGunCountsMessage) ||
        !gun.number("rpm", info.rpm, kAboveZero, kFloatMax, kGunCountsMessage) ||
        !gun.integer("magazine", info.magazine, 1, 255, kGunCountsMessage) ||
        !gun.choice("bolt", kBoltKindNames, info.bolt) || !gun.number("damage", info.damage) ||
        !gun.integer("pellets", info.pellets, 1, 255, kGunCountsMessage) ||
        !gun.number("range", info.range, kAboveZero, kFloatMax, kGunCountsMessage) ||
        !gun.number("knockback", info.knockback) || !gun.number("draw", info.draw) ||
        !gun.number("aim_time", info.aimTime)) {
        return false;
    }
    // Each sub-object is optional, and so is each key in it; what is absent keeps the value
    // GunInfo starts with.
    const bool ok =
        readObject(gun, "reload",
                   [&](const FieldReader& reload) {
                       // The two reloads are read separately, so a file may change one and keep
                       // the default timing of the other.
                       return reload.onlyKeys({"tactical", "empty"}) &&
                              readReload(reload, "tactical", info.reloadTactical) &&
                              readReload(reload, "empty", info.reloadEmpty);
                   }) &&
        readObject(gun, "inspect",
                   [&](const FieldReader& inspect) {
                       return inspect.onlyKeys({"loaded", "empty"}) &&
                              inspect.number("loaded", info.inspectLoaded) &&
                              inspect.number("empty", info.inspectEmpty);
                   }) &&
        readObject(gun, "spread",
                   [&](const FieldReader& spread) {
                       return spread.onlyKeys({"hip", "aim", "moving", "sneaking", "airborne"}) &&
                              spread.number("hip", info.spreadHip) &&
                              spread.number("aim", info.spreadAim) &&
                              spread.number("moving", info.spreadMoving) &&
                              spread.number("sneaking", info.spreadSneaking) &&
                              spread.number("airborne", info.spreadAirborne);
                   }) &&
        readObject(gun, "recoil", [&](const FieldReader& recoil) {
            return recoil.onlyKeys({"pitch", "yaw"}) &&
                   readRecoil(recoil, "pitch", info.recoilPitch) &&
                   readRecoil(recoil, "yaw", info.recoilYaw);
        });
    if (!ok) return false;
    registry.guns.push_back(info);
    // The item points into registry.guns, so that container must keep its elements in place when
    // later guns are added and when the finished registry is moved to the caller.
    item.gun = &registry.guns.back();
    return true;
}

bool readTool(const FieldReader& fields, BlockInfo& item) {
    return readObject(fields, "tool", [&](const FieldReader& tool) {
        if (!tool.onlyKeys({"type", "speed"}) ||
            !tool.choice("type", kToolKindNames, item.toolType) ||
            !tool.number("speed", item.toolSpeed, -kFloatMax)) {
            return false;
        }
        // Catches missing keys as well as bad values, because an absent key leaves the default
        // that is tested here. The open lower bound in the read above lets a speed of 0.5 or -2
        // come this far and get this message.
        if (item.toolType == ToolKind::none || item.toolSpeed < 1.0f) {
            return tool.fail(": needs a \"type\" and a \"speed\" of 1 or more");
        }
        return true;
    });
}

bool readFood(const FieldReader& fields, BlockInfo& item) {
    return readObject(fields, "food", [&](const FieldReader& food) {
        constexpr std::string_view kRanges =
            ": \"nutrition\" is 1..20, \"saturation\" 0 or more, \"seconds\" 0.1 or more";
        if (!food.onlyKeys({"nutrition", "saturation", "seconds"}) ||
            !food.integer("nutrition", item.nutrition, 1, 20, kRanges) ||
            !food.number("saturation", item.saturation, 0.0f, kFloatMax, kRanges) ||
            !food.number("seconds", item.eatSeconds, 0.1f, kFloatMax, kRanges)) {
            return false;
        }
        // The range in the read covers a written value; this covers a "food" object without
        // "nutrition", when the field still holds 0. The other two keys may be left out.
        if (item.nutrition == 0) return food.fail(kRanges);
        return true;
    });
}

bool readModelTextures(const FieldReader& fields, BlockInfo& item, Registry& registry) {
    const nlohmann::json* textures = fields.find("model_textures");
    if (!textures) return true;
    // This limit is what keeps the index in the loop below inside item.modelTextures.
    if (!textures->is_array() || textures->size() > kMaxModelTextures) {
        return fields.fail(": \"model_textures\" is a list of up to 8 texture names");
    }
    for (const nlohmann::json& texture : *textures) {
        if (!texture.is_string()) {
            return fields.fail(": \"model_textures\" are texture names (\"item/model/stone\")");
        }
        // Appends at the current count, so the record must be fresh: reading a file into the same
        // record twice would add its textures again.
        item.modelTextures[item.modelTextureCount++] =
            intern(registry, texture.get_ref<const std::string&>());
    }
    return true;
}

}  // namespace

// Expects the record's defaults to be in place, since absent keys leave them alone. The ids in
// "places" and "remainder" are left to readFile() in the registry loader.
bool readItemFields(const FieldReader& fields, BlockInfo& item, Registry& registry) {
    item.render = RenderKind::item;
    const nlohmann::json* texture = fields.find("texture");
    // The one key each item file must have, even when it also names a model.
    if (!texture || !texture->is_string()) return fields.fail(": needs a \"texture\"");
    const std::string_view name = intern(registry, texture->get_ref<const std::string&>());
    // The single texture fills the first three slots and the fourth stays empty.
    item.textures = {name, name, name, {}};

    // The chain stops at the first failure, so a file with several mistakes reports the earliest
    // in this order. Later fields are then unread, and the caller must drop the record.
    if (!readThrowable(fields, item) || !fields.text("spawn_egg", item.spawnEgg, registry) ||
        !fields.integer("music_disc", item.musicDisc, 0, kSongCount,
                        ": \"music_disc\" is a song 1..15") ||
        !fields.integer("max_stack", item.maxStack, 1, 64, ": \"max_stack\" is 1..64") ||
        !readGun(fields, item, registry) || !readTool(fields, item) || !readFood(fields, item) ||
        !fields.number("attack_damage", item.attackDamage, 0.0f, 100.0f,
                       ": \"attack_damage\" is 0..100") ||
        !fields.text("model", item.model, registry) || !readModelTextures(fields, item, registry) ||
        !fields.integer("fuel", item.fuel, 0, 65535)) {
        return false;
    }
    // Guns, tools and weapons are held one at a time unless the file says otherwise.
    if (!fields.has("max_stack") &&
        (item.gun || fields.has("tool") || fields.has("attack_damage"))) {
        // Presence counts, not the value: an "attack_damage" of 0 also gives a stack of 1. A gun
        // file with "max_stack": 16 keeps 16. This has to follow readGun(), which sets item.gun.
        item.maxStack = 1;
    }
    return true;
}

}  // namespace launcher::data_detail
