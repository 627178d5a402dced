// What the rest of the game does with a profile: page variables, level records, totals and
// the profile's feedback record.
#include "core/profile.hpp"

#include "core/feedback_text.hpp"
#include "core/field_table.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

const std::string prefix = "profile::";

using ProfileFields = FieldTable<Profile>;

// Written as text; the pages cannot set it.
template <typename Value> ProfileFields::Field shown(std::string key, Value value) {
    return {std::move(key),
            [value](std::ostream& out, const Profile& profile) { out << value(profile); }};
}

// The page variables after "profile::": the shared preferences, then these.
const ProfileFields variableFields(
    sharedPreferenceFields(),
    {
        {"name", &Profile::name},
        // Known, but the login password is never shown.
        {"password", [](std::ostream&, const Profile&) {},
         [](Profile& profile, const std::string& offered) { return profile.setPassword(offered); }},
        // Only taking the password away is left to the pages.
        {"hasPassword",
         [](std::ostream& out, const Profile& profile) { out << (profile.hasPassword() ? 1 : 0); },
         [](Profile& profile, const std::string& text) {
             if (text == "0")
                 profile.password.clear();
             return true;
         }},
        shown("totalStars", [](const Profile& profile) { return profile.totalStars(); }),
        shown("totalScore", [](const Profile& profile) { return profile.totalScore(); }),
        shown("spendableStars",
              [](const Profile& profile) { return profile.totalStars() - profile.spentStars; }),
        {"spentStars", &Profile::spentStars},
        {"difficulty", &Profile::difficulty},
        shown("showQuickHelp", [](const Profile& profile) { return profile.showQuickHelp; }),
    });

// The profile's feedback record: these, the level records, then the closing entries.
const ProfileFields recordFields{
    shown("Name", [](const Profile& profile) { return escapeQuotes(profile.name); }),
    shown("Total Score", [](const Profile& profile) { return profile.totalScore(); }),
    shown("Total Stars", [](const Profile& profile) { return profile.totalStars(); }),
};
const ProfileFields recordClosingFields{
    {"id", &Profile::id},
    {"Spent Stars", &Profile::spentStars},
    {"Mute", &Profile::mute},
    {"Sound Effects Volume", &Profile::sfxVolume},
    {"Music Volume", &Profile::musicVolume},
    {"Swap Buttons", &Profile::swapButtons},
    {"Hide Help", &Profile::hideHelp},
    {"Idle Help Delay", &Profile::idleHelpDelay},
    {"Difficulty Setting", &Profile::difficulty},
};

// The key after "profile::"; empty, which no field has, for any other name.
std::string variableKey(const std::string& variable) {
    return variable.compare(0, prefix.size(), prefix) == 0 ? variable.substr(prefix.size()) : "";
}

bool starBit(int n, std::uint8_t& bit) {
    if (n < 1 || n > 8)
        return false;
    bit = std::uint8_t(1u << (n - 1));
    return true;
}

} // namespace

std::string Profile::getVariable(const std::string& variable, bool* found) const {
    const std::optional<std::string> text = variableFields.text(*this, variableKey(variable));
    if (found)
        *found = text.has_value();
    return text.value_or(std::string());
}

void Profile::setVariable(const std::string& variable, const std::string& value, bool* found) {
    // A value that does not parse keeps the field; a page has no one to tell.
    const FieldRead result = variableFields.read(*this, variableKey(variable), value);
    if (found)
        *found = result != FieldRead::unknownKey;
}

std::uint32_t Profile::totalStars() const {
    std::uint32_t total = 0;
    for (const auto& [level, record] : levels)
        if (level != 0)
            for (int bit = 0; bit < 5; ++bit)
                total += (record.stars >> bit) & 1u;
    return total;
}

std::int32_t Profile::totalScore() const {
    // 65535 records of the largest score still fit in 64 bits; a total past the largest int
    // shows as that, never wrapped round. No game scores below zero: such a record, which only
    // a damaged file holds, adds nothing.
    std::int64_t total = 0;
    for (const auto& [level, record] : levels)
        if (level != 0)
            total += std::max<std::int32_t>(record.highscore, 0);
    return std::int32_t(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

bool Profile::hasLevel(std::uint16_t level) const {
    return levels.count(level) != 0;
}

bool Profile::hasStar(int n, std::uint16_t level) const {
    const auto record = levels.find(level);
    std::uint8_t bit;
    return record != levels.end() && starBit(n, bit) && (record->second.stars & bit) != 0;
}

int Profile::starCount(std::uint16_t level) const {
    int count = 0;
    for (int n = 1; n <= 5; ++n)
        count += hasStar(n, level) ? 1 : 0;
    return count;
}

int Profile::highscore(std::uint16_t level) const {
    const auto record = levels.find(level);
    return record == levels.end() ? 0 : record->second.highscore;
}

void Profile::setStar(int n, std::uint16_t level, bool on) {
    LevelRecord& record = levels[level];
    std::uint8_t bit;
    if (!starBit(n, bit))
        return;
    if (on)
        record.stars |= bit;
    else
        record.stars &= std::uint8_t(~bit);
}

void Profile::setStars(int count, std::uint16_t level) {
    for (int n = 1; n <= 5; ++n)
        setStar(n, level, n <= count);
}

bool Profile::setHighscore(std::uint16_t level, int score) {
    LevelRecord& record = levels[level];
    if (record.highscore >= score)
        return false;
    record.highscore = score;
    return true;
}

void Profile::dump(const std::string& label) const {
    std::vector<std::pair<std::string, std::string>> entries = recordFields.entries(*this);
    for (const auto& [level, record] : levels) {
        const std::string key = "Level " + std::to_string(level);
        entries.emplace_back(key + " Highscore", std::to_string(record.highscore));
        entries.emplace_back(key + " Stars (bitfield)", std::to_string(record.stars));
    }
    for (auto& entry : recordClosingFields.entries(*this))
        entries.push_back(std::move(entry));

    std::string body;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The record has always had no comma before its last entry or after it.
        if (i > 0 && i + 1 < entries.size())
            body += ',';
        body += '"' + entries[i].first + "\":\"" + entries[i].second + '"';
    }
    addFeedbackRecord("Profile " + escapeQuotes(label), body);
}

std::string escapeQuotes(std::string text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}
