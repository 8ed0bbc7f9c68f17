#include "assets/assets.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "assets/asset_tables.h"

namespace launcher {

AssetData findAssetIn(std::span<const AssetEntry> table, std::string_view name) {
    // A plain scan: the table is small (a few dozen entries) and looked up only at start-up.
    for (const AssetEntry& entry : table) {
        if (entry.name == name) return {entry.data, entry.size};
    }
    std::fprintf(stderr, "[assets] missing %.*s\n", static_cast<int>(name.size()), name.data());
    return {nullptr, 0};
}

AssetData findAsset(std::string_view name) {
    return findAssetIn(assetTable(), name);
}

void forEachDataFileIn(
    std::span<const DataFileEntry> table, std::string_view prefix,
    const std::function<void(std::string_view name, std::string_view text)>& callback) {
    if (!callback) return;
    std::vector<const DataFileEntry*> selected;
    for (const DataFileEntry& entry : table) {
        if (entry.name.starts_with(prefix)) selected.push_back(&entry);
    }
    // The generated table is sorted already; sorting here keeps the visiting order independent
    // of how the table was made. string_view compares bytes as unsigned char, and a name sorts
    // before a longer one that it begins.
    std::stable_sort(
        selected.begin(), selected.end(),
        [](const DataFileEntry* a, const DataFileEntry* b) { return a->name < b->name; });
    for (const DataFileEntry* entry : selected)
        callback(entry->name, entry->text);
}

void forEachDataFile(
    std::string_view prefix,
    const std::function<void(std::string_view name, std::string_view text)>& callback) {
    forEachDataFileIn(dataFileTable(), prefix, callback);
}

}  // namespace launcher
