// The block and item registry: every block and item of the game's data files ("blocks/*.json",
// "items/*.json") as one BlockInfo per numeric id, checked against a fixed schema and the id list
// of block_ids.h, with its side tables.
//
// The launcher builds it once before main from the compiled-in data (registry()); a bad file
// stops the program with "[data] data/<message>". The release tool's check-data runs the same
// loader on a folder, and tests on tables of their own.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "assets/asset_tables.h"
#include "data/block_info.h"

namespace launcher {

struct Registry {
    Registry() = default;
    Registry(const Registry&) = delete;  // the records view texts and guns owned here
    Registry& operator=(const Registry&) = delete;
    Registry(Registry&&) = default;  // moving keeps every element where it is
    Registry& operator=(Registry&&) = default;

    // Indexed by id: id 0 is "air", ids 1..255 are unassigned, the other names follow from 256.
    std::vector<BlockInfo> blocks;
    // Every name and alias to its id.
    std::unordered_map<std::string_view, std::uint16_t> ids;
    // Ids of the first world format ("legacy_id"): one byte per block or item, 0 when none.
    std::array<std::uint16_t, 256> legacyToId{};
    std::vector<std::uint8_t> idToLegacy;                             // indexed by id
    std::array<std::uint16_t, kFrameBlockCount> frameBlocks{};        // frame index -> id
    std::array<std::uint16_t, kSongCount> discs{};                    // song - 1 -> disc id
    std::unordered_map<std::uint16_t, std::uint16_t> bucketForBlock;  // liquid -> filled bucket

    // The id of a name or alias.
    std::optional<std::uint16_t> idOf(std::string_view name) const;
    const BlockInfo& operator[](std::uint16_t id) const { return blocks[id]; }
    // The disc that plays song 1..15, or 0.
    std::uint16_t discForSong(std::uint16_t song) const;

    // Storage behind the records: interned texts and the gun store. Node-based containers, so
    // views and pointers into them survive growth and moves of the registry.
    std::unordered_set<std::string> texts;
    std::deque<GunInfo> guns;
};

// The compiled-in id list of block_ids.h: "air" (id 0), then the names of ids 256 and up.
std::span<const std::string_view> compiledBlockIdNames();

// Builds the registry from the "blocks/" and "items/" files of a data-file table. `idNames` is
// an id list in the form of compiledBlockIdNames(). On the first problem returns false with the
// message in `problem` (the file's path inside the data folder first, e.g.
// "blocks/stone.json: what is \"colour\"?"); `out` is then unspecified.
bool loadRegistry(std::span<const DataFileEntry> files, std::span<const std::string_view> idNames,
                  Registry& out, std::string& problem);

// Writes "[data] data/<problem>" to standard error, flushes it and aborts: bad data is fatal.
[[noreturn]] void stopOnDataProblem(const std::string& problem);

// loadRegistry with the compiled-in id list; on a problem, stopOnDataProblem.
Registry loadRegistryOrStop(std::span<const DataFileEntry> files);

// The registry of the compiled-in data, built before main in the programs that link
// launcher_registry; never freed.
const Registry& registry();

}  // namespace launcher
