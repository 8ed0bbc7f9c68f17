// Loading the registry: the files, the id list, aliases, every file's fields, the names files
// give each other (drop, loot, places, remainder), then frames, discs and buckets.
#include "data/registry.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "data/block_ids.h"
#include "data/field_reader.h"

namespace launcher {

using data_detail::FieldReader;
using data_detail::intern;
using data_detail::kAboveZero;

namespace {

// Ids 1 to 255 go to no name, so the tables indexed by id have unused records there. Code that
// walks them has to skip those, as fillSideTables() does with fileOf.
constexpr std::uint16_t kFirstNamedId = 256;
constexpr std::string_view kReconfigure = " (reconfigure: cmake -B build)";

// One "blocks/" or "items/" file of the table.
struct SourceFile {
    std::string path;  // inside the data folder, e.g. "blocks/stone.json"
    std::string id;    // the name without folder and ".json"
    bool item = false;
    // Kept for the whole load, because each later pass reads its own keys from it.
    nlohmann::json json;
};

// The id of the i-th name of an id list: "air" is 0, the others follow from 256.
std::uint16_t idAt(std::size_t index) {
    // Index 0 gives 0, 1 gives 256 and 2 gives 257. The id depends on the position alone, so the
    // list must begin with "air". Index 65280 gives 65535, the last id that fits.
    return static_cast<std::uint16_t>(index == 0 ? 0 : kFirstNamedId + index - 1);
}

// Every "blocks/" file, then every "items/" file, in name order, parsed.
bool collectFiles(std::span<const DataFileEntry> files, std::vector<SourceFile>& sources,
                  std::string& problem) {
    for (std::string_view folder : {"blocks/", "items/"}) {
        forEachDataFileIn(files, folder, [&](std::string_view name, std::string_view text) {
            // The callback has no way to end the walk, so after a problem it ignores the remaining
            // files of both folders. This keeps the first message, and it needs `problem` to be
            // empty on entry, which loadRegistry() sees to.
            if (!problem.empty()) return;
            SourceFile source;
            source.path = name;
            std::string_view id = name.substr(folder.size());
            // "blocks/stone.json" has already lost its folder here and becomes "stone".
            if (id.ends_with(".json")) id.remove_suffix(5);
            source.id = id;
            source.item = folder == "items/";
            // With exceptions turned off, a syntax error gives a discarded value that isn't an
            // object, so broken JSON and a top-level list both end in the message below.
            source.json = nlohmann::json::parse(text, nullptr, false);
            if (!source.json.is_object()) {
                problem = source.path + " isn't a JSON object";
                return;
            }
            sources.push_back(std::move(source));
        });
    }
    return problem.empty();
}

// Every file has an id of the list (and its legacy id, if any), and every id of the list a file.
bool assignIds(const std::vector<SourceFile>& sources, std::span<const std::string_view> idNames,
               std::vector<const SourceFile*>& fileOf, Registry& registry, std::string& problem) {
    // One more than the highest id: three names have ids 0, 256 and 257 and need 258 records. An
    // empty list still gets the record for 0.
    const std::size_t idCount = idNames.empty() ? 1 : idAt(idNames.size() - 1) + 1u;
    // The table gets its final size here. Later passes hold references to its records, so it must
    // not grow after this.
    registry.blocks.assign(idCount, BlockInfo{});
    registry.idToLegacy.assign(idCount, 0);
    fileOf.assign(idCount, nullptr);
    // If the list held a name twice, emplace would keep the first id, and the last loop would
    // report the second id as having no file.
    for (std::size_t i = 0; i < idNames.size(); ++i)
        registry.ids.emplace(intern(registry, idNames[i]), idAt(i));

    std::array<const SourceFile*, 256> legacyOwner{};
    for (const SourceFile& source : sources) {
        auto found = registry.ids.find(source.id);
        if (found == registry.ids.end()) {
            problem = source.path + ": not in block_ids.h" + std::string(kReconfigure);
            return false;
        }
        const std::uint16_t id = found->second;
        // A second file for an id means the same name in both folders. Blocks are collected first,
        // so the message starts with the item's path.
        if (fileOf[id]) {
            problem = source.path + ": there's a block and an item called " + source.id;
            return false;
        }
        // Points into `sources`, so that vector must not be changed until fillSideTables() is
        // done.
        fileOf[id] = &source;
        // Takes the name from the registry's map and not from the source, which is gone once
        // loading ends.
        registry.blocks[id].id = found->first;

        const FieldReader fields(source.json, source.path, problem);
        // Presence is tested separately because 0 is a valid old id and couldn't be told from a
        // missing key. A record without one keeps 0 in idToLegacy.
        if (!fields.has("legacy_id")) continue;
        std::uint8_t legacy = 0;
        if (!fields.integer("legacy_id", legacy, 0, 255)) return false;
        // Two things under one old id would make old worlds ambiguous.
        if (legacyOwner[legacy]) {
            return fields.fail(": \"legacy_id\" " + std::to_string(legacy) + " is " +
                               legacyOwner[legacy]->path + "'s too");
        }
        legacyOwner[legacy] = &source;
        registry.legacyToId[legacy] = id;
        registry.idToLegacy[id] = legacy;
    }
    // The loop above finds files that aren't in the list; this one finds names in the list without
    // a file.
    for (std::size_t i = 0; i < idNames.size(); ++i) {
        if (!fileOf[idAt(i)]) {
            problem = std::string(idNames[i]) + ": in block_ids.h but no file has it" +
                      std::string(kReconfigure);
            return false;
        }
    }
    return true;
}

// Aliases are further names of a file's id.
bool addAliases(const std::vector<SourceFile>& sources, Registry& registry, std::string& problem) {
    // Runs once all the files have their ids, so an alias is checked against each real name
    // whatever the file order. It comes before the fields are read, so "drop", "loot" and the like
    // may use an alias.
    for (const SourceFile& source : sources) {
        const FieldReader fields(source.json, source.path, problem);
        const nlohmann::json* aliases = fields.find("aliases");
        if (!aliases) continue;
        bool texts = aliases->is_array();
        for (std::size_t i = 0; texts && i < aliases->size(); ++i)
            texts = (*aliases)[i].is_string();
        if (!texts) return fields.cantBe("aliases", *aliases);
        const std::uint16_t id = registry.ids.at(source.id);
        for (const nlohmann::json& alias : *aliases) {
            const std::string& name = alias.get_ref<const std::string&>();
            // The map grows as the loop goes, so this also catches an alias given twice in one
            // list, by two files, or equal to the file's own name.
            if (registry.ids.count(name)) {
                return fields.fail(": \"aliases\" are ids no other block has");
            }
            registry.ids.emplace(intern(registry, name), id);
        }
    }
    return true;
}

// A name another file defines ("drop", "places", "remainder"): `out` becomes its id.
bool readId(const FieldReader& fields, std::string_view key, const Registry& registry,
            std::uint16_t& out) {
    const nlohmann::json* value = fields.find(key);
    if (!value) return true;
    if (!value->is_string()) return fields.cantBe(key, *value);
    // Resolves aliases too, so `out` holds the id of the file behind the name.
    const std::optional<std::uint16_t> id = registry.idOf(value->get_ref<const std::string&>());
    if (!id) {
        return fields.fail(": " + std::string(key) + ": " + value->dump() + " is no block's id");
    }
    out = *id;
    return true;
}

// A whole JSON number, with numbers above the signed range held as the largest.
bool wholeNumber(const nlohmann::json& value, std::int64_t& out) {
    if (!value.is_number_integer()) return false;
    // 2^63 becomes the largest signed value and not a negative one, so it fails an upper limit as
    // it should.
    out = value.is_number_unsigned() &&
                  value.get<std::uint64_t>() >
                      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
              ? std::numeric_limits<std::int64_t>::max()
              : value.get<std::int64_t>();
    return true;
}

// Checks the shape of the whole list first, then reads it line by line into block.loot. An absent
// key leaves the block without loot lines, while an empty list is refused.
bool readLoot(const FieldReader& fields, BlockInfo& block, const Registry& registry) {
    const nlohmann::json* loot = fields.find("loot");
    if (!loot) return true;
    // This reader may stand on something that isn't an object. It supplies the message context and
    // is the base for the readers of the lines.
    const FieldReader list = fields.nested("loot", *loot);
    // The kMaxLoot limit keeps block.lootCount inside the array when the lines are stored below.
    bool shaped = loot->is_array() && !loot->empty() && loot->size() <= kMaxLoot;
    for (std::size_t i = 0; shaped && i < loot->size(); ++i)
        shaped = (*loot)[i].is_object();
    if (!shaped) return list.fail(" is a list of 1 to 8 {\"item\", \"count\", \"chance\"}");

    constexpr std::string_view kRanges =
        ": \"count\" is 1..64 (min <= max) and \"chance\" over 0, up to 1";
    for (const nlohmann::json& line : *loot) {
        const FieldReader entry = list.with(line);
        if (!entry.onlyKeys({"item", "count", "chance"})) return false;
        const nlohmann::json* item = entry.find("item");
        if (!item || !item->is_string()) return entry.fail(": each needs an \"item\"");
        const std::optional<std::uint16_t> id = registry.idOf(item->get_ref<const std::string&>());
        if (!id) return entry.fail(": " + item->dump() + " is no block's id");

        // Without "count" a line gives exactly one.
        std::int64_t least = 1, most = 1;
        if (const nlohmann::json* count = entry.find("count")) {
            const bool pair = count->is_array() && count->size() == 2 &&
                              wholeNumber((*count)[0], least) && wholeNumber((*count)[1], most);
            // A single 3 becomes 3..3 and [1, 4] stays 1..4. For [3, "x"] the pair test has
            // already written 3 to `least`, but the list isn't a whole number either, so the line
            // fails and that value goes unused.
            if (!pair && !wholeNumber(*count, least)) {
                return entry.fail(": \"count\" is n or [min, max]");
            }
            if (!pair) most = least;
        }
        float chance = 1.0f;
        if (!entry.number("chance", chance, kAboveZero, 1.0f, kRanges)) return false;
        // Must come before the casts to 8 bits, where a count of 300 would turn into 44.
        if (least < 1 || least > most || most > 64) return entry.fail(kRanges);
        block.loot[block.lootCount++] = {*id, static_cast<std::uint8_t>(least),
                                         static_cast<std::uint8_t>(most), chance};
    }
    return true;
}

// The keys a block file and an item file may hold.
// clang-format off
constexpr std::array<std::string_view, 27> kBlockKeys = {
    "legacy_id", "name", "render", "textures", "solid", "opaque", "light_emission",
    "light_dampening", "tint", "sway", "isotropic", "waterlogged", "sound", "blast_resistance",
    "flammable", "drop", "tags", "height", "model", "friction", "aliases", "sparkle", "hardness",
    "tool", "requires_tool", "loot", "fuel"};
// "drop" and "loot" are missing here, so an item file that has one is refused and an item's drop
// stays its own id.
constexpr std::array<std::string_view, 17> kItemKeys = {
    "legacy_id", "name", "texture", "throwable", "spawn_egg", "music_disc", "aliases",
    "max_stack", "gun", "tool", "food", "places", "remainder", "attack_damage", "model",
    "model_textures", "fuel"};
// clang-format on

// One file's fields, then the ids it names.
bool readFile(const SourceFile& source, BlockInfo& record, Registry& registry,
              std::string& problem) {
    const FieldReader fields(source.json, source.path, problem);
    const std::span<const std::string_view> allowed =
        source.item ? std::span<const std::string_view>(kItemKeys) : kBlockKeys;
    // Comes before the reads, so a misspelt key is reported as unknown and isn't silently left at
    // its default.
    if (!fields.onlyKeys(allowed)) return false;
    // The id, set by assignIds(), is the name shown unless the file gives another.
    record.name = record.id;
    if (!fields.text("name", record.name, registry)) return false;
    if (source.item ? !data_detail::readItemFields(fields, record, registry)
                    : !data_detail::readBlockFields(fields, record, registry)) {
        return false;
    }
    // A block drops itself by default. This is set before readId(), which leaves it alone when
    // "drop" is absent.
    record.drop = registry.ids.at(source.id);
    // The same calls serve both kinds of file, since onlyKeys() has already refused the keys that
    // don't belong to this one.
    return readId(fields, "drop", registry, record.drop) && readLoot(fields, record, registry) &&
           readId(fields, "places", registry, record.places) &&
           readId(fields, "remainder", registry, record.remainder);
}

// The side tables that need every record: frame indexes, discs by song, buckets by liquid.
bool fillSideTables(const std::vector<const SourceFile*>& fileOf, Registry& registry,
                    std::string& problem) {
    std::size_t frames = 0;
    for (std::size_t id = 0; id < registry.blocks.size(); ++id) {
        BlockInfo& record = registry.blocks[id];
        // Skips the ids without a file, whose records hold nothing but defaults.
        if (!fileOf[id]) continue;
        if (record.render == RenderKind::frame) {
            // Tested before the write, so one frame too many gives a message and doesn't run past
            // the end of frameBlocks.
            if (frames == kFrameBlockCount) {
                problem = "blocks/" + std::string(record.id) +
                          ".json: a new frame block needs its shape in world/blocks/frame.cpp "
                          "(and FRAME_KINDS)";
                return false;
            }
            // Frame indexes follow rising ids, so the order of the id list decides which frame
            // gets which index.
            record.frameIndex = static_cast<std::uint8_t>(frames);
            registry.frameBlocks[frames++] = static_cast<std::uint16_t>(id);
        }
        if (record.musicDisc != 0) {
            // Song 1 is kept in slot 0. A slot holding 0 is still free, which works because 0 is
            // the id of "air".
            std::uint16_t& disc = registry.discs[record.musicDisc - 1];
            if (disc != 0) {
                problem = "items/" + std::string(record.id) + ".json: another disc has song " +
                          std::to_string(record.musicDisc);
                return false;
            }
            disc = static_cast<std::uint16_t>(id);
        }
    }
    // A data set without a "bucket" skips this table and is still valid.
    if (const std::optional<std::uint16_t> bucket = registry.idOf("bucket")) {
        for (std::size_t id = 0; id < registry.blocks.size(); ++id) {
            const BlockInfo& record = registry.blocks[id];
            // A filled bucket is an item that places something and leaves an empty bucket. The key
            // is looked up in the JSON because record.places keeps its default when absent and
            // can't show whether the file gave it. If two items place the same block, the higher
            // id wins.
            if (fileOf[id] && fileOf[id]->item && record.remainder == *bucket &&
                fileOf[id]->json.contains("places")) {
                registry.bucketForBlock[record.places] = static_cast<std::uint16_t>(id);
            }
        }
    }
    // Too many frames already stopped the first loop, so a difference here means too few.
    if (frames != kFrameBlockCount) {
        problem = "blocks/: " + std::to_string(kFrameBlockCount) +
                  " frame blocks expected (world/blocks/frame.cpp), found " +
                  std::to_string(frames);
        return false;
    }
    // Two discs for one song were refused above; this finds the songs without a disc.
    for (std::uint16_t song = 1; song <= kSongCount; ++song) {
        if (registry.discs[song - 1] == 0) {
            problem = "items/: no music disc has song " + std::to_string(song);
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::uint16_t> Registry::idOf(std::string_view name) const {
    auto found = ids.find(name);
    if (found == ids.end()) return std::nullopt;
    return found->second;
}

std::uint16_t Registry::discForSong(std::uint16_t song) const {
    // The range test comes first, so song 0 and songs above kSongCount give 0, meaning no disc.
    return song >= 1 && song <= kSongCount ? discs[song - 1] : 0;
}

std::span<const std::string_view> compiledBlockIdNames() {
    return block_ids::kNames;
}

bool loadRegistry(std::span<const DataFileEntry> files, std::span<const std::string_view> idNames,
                  Registry& out, std::string& problem) {
    problem.clear();
    // Everything is built in a local registry, so a failed load leaves `out` as it was.
    Registry registry;
    std::vector<SourceFile> sources;
    std::vector<const SourceFile*> fileOf;
    if (!collectFiles(files, sources, problem) ||
        !assignIds(sources, idNames, fileOf, registry, problem) ||
        !addAliases(sources, registry, problem)) {
        return false;
    }
    // The ids and aliases are complete by now, so a file may name another that is read after it.
    for (const SourceFile& source : sources) {
        if (!readFile(source, registry.blocks[registry.ids.at(source.id)], registry, problem)) {
            return false;
        }
    }
    if (!fillSideTables(fileOf, registry, problem)) return false;
    // The records hold views of interned texts and pointers to guns, so the containers behind them
    // must keep their elements in place across this move.
    out = std::move(registry);
    return true;
}

void stopOnDataProblem(const std::string& problem) {
    // A problem starts with a path inside the data folder, so the prefix makes it one from the
    // project's root.
    std::fprintf(stderr, "[data] data/%s\n", problem.c_str());
    // abort() need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

Registry loadRegistryOrStop(std::span<const DataFileEntry> files) {
    Registry registry;
    std::string problem;
    if (!loadRegistry(files, compiledBlockIdNames(), registry, problem)) {
        // Ends the process, so the return below is reached with a loaded registry.
        stopOnDataProblem(problem);
    }
    return registry;
}

}  // namespace launcher
