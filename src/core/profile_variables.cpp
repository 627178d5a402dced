// What the rest of the game does with a profile: page variables, level records, totals and
// the profile's feedback record.
#include "core/profile.hpp"

#include "core/feedback_text.hpp"
#include "core/text_number.hpp"

#include <sstream>

namespace {

const std::string prefix = "profile::";

template <typename T> std::string asText(const T& value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

bool starBit(int n, std::uint8_t& bit) {
    if (n < 1 || n > 8)
        return false;
    bit = std::uint8_t(1u << (n - 1));
    return true;
}

} // namespace

std::string Profile::getVariable(const std::string& variable, bool* found) const {
    if (found)
        *found = true;
    const std::string key =
        variable.compare(0, prefix.size(), prefix) == 0 ? variable.substr(prefix.size()) : "";
    if (key == "mute")
        return asText(mute);
    if (key == "sfxVolume")
        return asText(sfxVolume);
    if (key == "musicVolume")
        return asText(musicVolume);
    if (key == "fullscreen")
        return asText(fullscreen);
    if (key == "particleEffects")
        return asText(particleEffects);
    if (key == "swapButtons")
        return asText(swapButtons);
    if (key == "hideHelp")
        return asText(hideHelp);
    if (key == "name")
        return name;
    // Known, but the login password is never shown.
    if (key == "password")
        return std::string();
    if (key == "hasPassword")
        return hasPassword() ? "1" : "0";
    if (key == "totalStars")
        return asText(totalStars());
    if (key == "totalScore")
        return asText(totalScore());
    if (key == "spendableStars")
        return asText(std::uint32_t(totalStars() - spentStars));
    if (key == "spentStars")
        return asText(spentStars);
    if (key == "difficulty")
        return asText(difficulty);
    if (key == "showQuickHelp")
        return asText(showQuickHelp);
    if (found)
        *found = false;
    return std::string();
}

void Profile::setVariable(const std::string& variable, const std::string& value, bool* found) {
    if (found)
        *found = true;
    const std::string key =
        variable.compare(0, prefix.size(), prefix) == 0 ? variable.substr(prefix.size()) : "";
    if (key == "mute")
        numberFromText(value, mute);
    else if (key == "sfxVolume")
        numberFromText(value, sfxVolume);
    else if (key == "musicVolume")
        numberFromText(value, musicVolume);
    else if (key == "fullscreen")
        numberFromText(value, fullscreen);
    else if (key == "particleEffects")
        numberFromText(value, particleEffects);
    else if (key == "swapButtons")
        numberFromText(value, swapButtons);
    else if (key == "hideHelp")
        numberFromText(value, hideHelp);
    else if (key == "name")
        name = value;
    else if (key == "password")
        setPassword(value);
    else if (key == "hasPassword") {
        if (value == "0")
            password.clear();
    } else if (key == "spentStars")
        numberFromText(value, spentStars);
    else if (key == "difficulty")
        numberFromText(value, difficulty);
    else if (found)
        *found = false;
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
    // Summed as unsigned: the total wraps around in 32 bits instead of overflowing.
    std::uint32_t total = 0;
    for (const auto& [level, record] : levels)
        if (level != 0)
            total += std::uint32_t(record.highscore);
    return std::int32_t(total);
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
    std::ostringstream text;
    const auto field = [&text](const std::string& key, const auto& value, bool comma = true) {
        text << '"' << key << "\":\"" << value << '"' << (comma ? "," : "");
    };
    text << "\"Profile " << escapeQuotes(label) << "\"{";
    field("Name", escapeQuotes(name));
    field("Total Score", totalScore());
    field("Total Stars", totalStars());
    for (const auto& [level, record] : levels) {
        const std::string key = "Level " + std::to_string(level);
        field(key + " Highscore", record.highscore);
        field(key + " Stars (bitfield)", int(record.stars));
    }
    field("id", id);
    field("Spent Stars", spentStars);
    field("Mute", mute);
    field("Sound Effects Volume", sfxVolume);
    field("Music Volume", musicVolume);
    field("Swap Buttons", swapButtons);
    field("Hide Help", hideHelp);
    field("Idle Help Delay", idleHelpDelay, false);
    field("Difficulty Setting", difficulty, false);
    text << "}\n";
    feedbackText += text.str();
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
