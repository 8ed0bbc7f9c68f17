// Reading the fields of one JSON object of a data file with the registry's checks and messages.
// Internal to the registry loader.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "data/registry.h"

namespace launcher::data_detail {

// The smallest float above zero: a lower bound of `least` that means "more than 0".
inline constexpr float kAboveZero = std::numeric_limits<float>::denorm_min();
inline constexpr float kFloatMax = std::numeric_limits<float>::max();

// Keeps the first problem only. Every read returns false once it has written a problem, true
// otherwise; an absent key leaves the output untouched (its default).
class FieldReader {
public:
    // `where` is the file's path inside the data folder plus the context of a sub-object
    // ("items/glock_17.json: gun").
    FieldReader(const nlohmann::json& object, std::string where, std::string& problem)
        : object_(object), where_(std::move(where)), problem_(problem) {}

    // A reader of a sub-object, whose messages carry ": " + key after this reader's context.
    FieldReader nested(std::string_view key, const nlohmann::json& object) const {
        return FieldReader(object, where_ + ": " + std::string(key), problem_);
    }

    // A reader of another object with this reader's context (an entry of a list).
    FieldReader with(const nlohmann::json& object) const {
        return FieldReader(object, where_, problem_);
    }

    const nlohmann::json& object() const { return object_; }
    const std::string& where() const { return where_; }
    const nlohmann::json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    // Writes where + text as the problem and returns false.
    bool fail(std::string_view text) const;
    // ": \"key\" can't be " + the value as JSON.
    bool cantBe(std::string_view key, const nlohmann::json& value) const;
    // Every key of the object must be one of `allowed`.
    bool onlyKeys(std::span<const std::string_view> allowed) const;
    bool onlyKeys(std::initializer_list<std::string_view> allowed) const {
        return onlyKeys(std::span(allowed.begin(), allowed.size()));
    }

    bool flag(std::string_view key, bool& out) const;
    // A whole number in [least, most]: another type "can't be", a number outside gives
    // `outside` (or "can't be" when it is empty).
    template <class T>
    bool integer(std::string_view key, T& out, std::int64_t least, std::int64_t most,
                 std::string_view outside = {}) const {
        std::int64_t value = 0;
        bool present = false;
        if (!readInteger(key, least, most, outside, value, present)) return false;
        if (present) out = static_cast<T>(value);
        return true;
    }
    // Any number in [least, most], as a float.
    bool number(std::string_view key, float& out, float least = 0.0f, float most = kFloatMax,
                std::string_view outside = {}) const;
    // A text, interned in the registry.
    bool text(std::string_view key, std::string_view& out, Registry& registry) const;
    // One of `names`; the value is the name's index.
    template <class E, std::size_t N>
    bool choice(std::string_view key, const std::array<std::string_view, N>& names, E& out) const {
        std::size_t index = 0;
        bool present = false;
        if (!readChoice(key, names.data(), N, index, present)) return false;
        if (present) out = static_cast<E>(index);
        return true;
    }

private:
    bool readInteger(std::string_view key, std::int64_t least, std::int64_t most,
                     std::string_view outside, std::int64_t& value, bool& present) const;
    bool readChoice(std::string_view key, const std::string_view* names, std::size_t count,
                    std::size_t& index, bool& present) const;

    const nlohmann::json& object_;
    std::string where_;
    std::string& problem_;
};

// The registry's own copy of a text; the view lives as long as the registry.
std::string_view intern(Registry& registry, std::string_view text);

// The index of `text` among `names`, or `count` when it is none of them.
std::size_t indexOf(const std::string_view* names, std::size_t count, std::string_view text);

// The fields of a block file (render kind, textures, defaults by kind) or an item file (texture,
// throwable, gun, tool, food, ...), without drop, loot, places and remainder, which name other
// ids and are read once every file is known.
bool readBlockFields(const FieldReader& fields, BlockInfo& block, Registry& registry);
bool readItemFields(const FieldReader& fields, BlockInfo& item, Registry& registry);

}  // namespace launcher::data_detail
