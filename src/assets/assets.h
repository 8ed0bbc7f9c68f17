// Lookups in the files compiled into the launcher: the UI font, the UI sprites, the window icon,
// the background pictures, the default skin (the asset table) and the game's JSON data files (the
// data-file table). Both tables are generated at build time from the repository's assets/ and
// data/ folders, live in constant data and never change, so these lookups need no lock and
// return pointers that stay valid for the whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace launcher {

// One compiled-in file: its exact bytes. {nullptr, 0} when the file is not in the table.
struct AssetData {
    const std::uint8_t* data;
    std::uint64_t size;
};

// Finds a file of the asset table by its exact name (relative path with '/' separators, case
// sensitive, e.g. "ui/panel.png"). On a miss writes "[assets] missing NAME" to standard error and
// returns {nullptr, 0}.
AssetData findAsset(std::string_view name);

// Calls callback(name, text) for every data file whose name begins with prefix (e.g. "blocks/"),
// in ascending byte order of the names. The texts are the files' exact bytes. A prefix that
// matches nothing makes no calls; an empty callback makes no calls either.
void forEachDataFile(
    std::string_view prefix,
    const std::function<void(std::string_view name, std::string_view text)>& callback);

}  // namespace launcher
