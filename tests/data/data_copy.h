// A copy of the shipped data files (the compiled-in data-file table) that a test can change
// file by file, then load through the registry loader or write to a folder for check-data.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_tables.h"
#include "data/registry.h"
#include "support/temp_dir.h"

namespace launcher::testing {

class DataCopy {
public:
    DataCopy() {
        for (const DataFileEntry& entry : dataFileTable())
            files_.emplace(entry.name, entry.text);
    }

    // Puts a file in (replacing one of the same name) or takes one out.
    DataCopy& set(const std::string& name, std::string text) {
        files_[name] = std::move(text);
        return *this;
    }
    DataCopy& remove(const std::string& name) {
        files_.erase(name);
        return *this;
    }
    const std::string& text(const std::string& name) const { return files_.at(name); }

    // A table over the files, in name order; it views this copy's texts.
    std::vector<DataFileEntry> table() const {
        std::vector<DataFileEntry> out;
        for (const auto& [name, text] : files_)
            out.push_back({name, text});
        return out;
    }

    // The id list a reconfiguration would make from these files: "air", then the other names of
    // blocks/*.json and items/*.json in byte order.
    std::vector<std::string> idNames() const {
        std::vector<std::string> names = {"air"};
        for (const auto& [name, text] : files_) {
            for (std::string_view folder : {"blocks/", "items/"}) {
                if (name.starts_with(folder) && name.ends_with(".json") &&
                    name != std::string(folder) + "air.json") {
                    names.push_back(name.substr(folder.size(), name.size() - folder.size() - 5));
                }
            }
        }
        std::sort(names.begin() + 1, names.end());
        return names;
    }

    // Loads the copy with the compiled-in id list, or with idNames() when `reconfigured`.
    // Returns the loader's problem, "" when it loaded.
    std::string load(Registry& out, bool reconfigured = false) const {
        const std::vector<std::string> own = idNames();
        std::vector<std::string_view> ownViews(own.begin(), own.end());
        std::string problem;
        const std::vector<DataFileEntry> files = table();
        const bool ok = reconfigured ? loadRegistry(files, ownViews, out, problem)
                                     : loadRegistry(files, compiledBlockIdNames(), out, problem);
        return ok ? "" : problem;
    }
    std::string problem() const {
        Registry registry;
        return load(registry);
    }

    void writeTo(const std::filesystem::path& folder) const {
        for (const auto& [name, text] : files_)
            writeFile(folder / name, text);
    }

private:
    std::map<std::string, std::string> files_;  // name in the data folder -> text
};

}  // namespace launcher::testing
