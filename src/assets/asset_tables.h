// The generated tables behind findAsset and forEachDataFile, and lookups over any such table
// (the tests run them on tables of their own). Everything here is constant data made by
// tools/assets/embed.py at build time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "assets/assets.h"

namespace launcher {

// One file of the asset table. name points into constant data.
struct AssetEntry {
    std::string_view name;
    const std::uint8_t* data;
    std::uint64_t size;
};

// One JSON file of the data-file table: its name relative to the data folder and its exact text.
struct DataFileEntry {
    std::string_view name;
    std::string_view text;
};

// The generated tables: the assets in their fixed order, the data files sorted by name.
std::span<const AssetEntry> assetTable();
std::span<const DataFileEntry> dataFileTable();

// findAsset over the given table: the first entry whose name equals name exactly.
AssetData findAssetIn(std::span<const AssetEntry> table, std::string_view name);

// forEachDataFile over the given table.
void forEachDataFileIn(
    std::span<const DataFileEntry> table, std::string_view prefix,
    const std::function<void(std::string_view name, std::string_view text)>& callback);

}  // namespace launcher
