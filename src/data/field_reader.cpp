/*
 * Each read looks up one key of a JSON object, checks the value's type and then its range, and
 * writes the caller's output once both pass. A rejected value ends in fail(), directly or through
 * cantBe(), which fills the shared problem text and gives the false that callers hand upwards. The
 * header's integer() and choice() go through readInteger() and readChoice() with a temporary, so a
 * cast to the narrower type follows the checks. Text goes through intern(), so its views don't
 * depend on the parsed JSON. A reader keeps references to the object and the problem string, and
 * both must outlive it.
 */
#include "data/field_reader.h"

#include <algorithm>
#include <cmath>

namespace launcher::data_detail {

const nlohmann::json* FieldReader::find(std::string_view key) const {
    auto it = object_.find(std::string(key));
    return it == object_.end() ? nullptr : &*it;
}

bool FieldReader::fail(std::string_view text) const {
    // Replaces whatever the problem held, so the first one survives because callers stop at the
    // first false.
    problem_ = where_;
    problem_ += text;
    return false;
}

bool FieldReader::cantBe(std::string_view key, const nlohmann::json& value) const {
    return fail(": \"" + std::string(key) + "\" can't be " + value.dump());
}

bool FieldReader::onlyKeys(std::span<const std::string_view> allowed) const {
    for (const auto& [key, value] : object_.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            return fail(": what is \"" + key + "\"?");
        }
    }
    return true;
}

bool FieldReader::flag(std::string_view key, bool& out) const {
    const nlohmann::json* value = find(key);
    if (!value) return true;
    if (!value->is_boolean()) return cantBe(key, *value);
    out = value->get<bool>();
    return true;
}

bool FieldReader::readInteger(std::string_view key, std::int64_t least, std::int64_t most,
                              std::string_view outside, std::int64_t& out, bool& present) const {
    const nlohmann::json* value = find(key);
    present = value != nullptr;
    if (!value) return true;
    if (!value->is_number_integer()) return cantBe(key, *value);
    // A whole number above the signed range is outside every range read here.
    const bool huge = value->is_number_unsigned() &&
                      value->get<std::uint64_t>() >
                          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Reading a huge value such as 2^63 as signed would turn it negative, so 0 stands in and the
    // huge flag alone rejects it.
    const std::int64_t number = huge ? 0 : value->get<std::int64_t>();
    if (huge || number < least || number > most) {
        return outside.empty() ? cantBe(key, *value) : fail(outside);
    }
    out = number;
    return true;
}

bool FieldReader::number(std::string_view key, float& out, float least, float most,
                         std::string_view outside) const {
    const nlohmann::json* value = find(key);
    if (!value) return true;
    if (!value->is_number()) return cantBe(key, *value);
    const double wide = value->get<double>();
    // Beyond the float range the value cannot be stored at all.
    if (!std::isfinite(wide) || std::fabs(wide) > kFloatMax) return cantBe(key, *value);
    // The limits are compared as floats: a JSON 0.1 passes a least of 0.1f, though as a double it
    // is slightly below it. A tiny 1e-60 becomes 0 here and fails a least of kAboveZero.
    const float narrow = static_cast<float>(wide);
    if (narrow < least || narrow > most) {
        return outside.empty() ? cantBe(key, *value) : fail(outside);
    }
    out = narrow;
    return true;
}

bool FieldReader::text(std::string_view key, std::string_view& out, Registry& registry) const {
    const nlohmann::json* value = find(key);
    if (!value) return true;
    if (!value->is_string()) return cantBe(key, *value);
    out = intern(registry, value->get_ref<const std::string&>());
    return true;
}

bool FieldReader::readChoice(std::string_view key, const std::string_view* names, std::size_t count,
                             std::size_t& index, bool& present) const {
    const nlohmann::json* value = find(key);
    present = value != nullptr;
    if (!value) return true;
    if (value->is_string()) {
        index = indexOf(names, count, value->get_ref<const std::string&>());
        if (index < count) return true;
    }
    return cantBe(key, *value);
}

std::string_view intern(Registry& registry, std::string_view text) {
    // A text already in the set gives the existing copy.
    return *registry.texts.emplace(text).first;
}

std::size_t indexOf(const std::string_view* names, std::size_t count, std::string_view text) {
    return static_cast<std::size_t>(std::find(names, names + count, text) - names);
}

}  // namespace launcher::data_detail
