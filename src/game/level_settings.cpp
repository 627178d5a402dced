/*
 * Reads and writes a level's header through one FieldTable that maps key names to LevelSettings
 * members, so the writer's order and the reader's keys come from the same list. Reading stops at
 * the first empty line. Both file readers skip the version line first, and a missing object or
 * file leaves the settings as they were.
 */
#include "game/level_settings.hpp"

#include "core/field_table.hpp"
#include "core/file_reading.hpp"
#include "media/data_file.hpp"

#include <optional>
#include <sstream>
#include <string_view>

namespace {

// A line feed or another control character would end the header early or split a line.
void writeHeaderSafe(std::ostream& out, const std::string& value) {
    for (const char character : value) {
        const auto code = static_cast<unsigned char>(character);
        // Control characters and DEL become spaces: "a\nb" is written as "a b".
        out << (code < 0x20 || code == 0x7F ? ' ' : character);
    }
}

// The header in file order.
const FieldTable<LevelSettings> levelFields{
    {"background", &LevelSettings::background, writeHeaderSafe},
    {"uiMode", &LevelSettings::uiMode},
    {"rotationSpeed", &LevelSettings::rotationSpeed},
    {"aiLevel", &LevelSettings::aiLevel},
    {"reproductionTimeMin", &LevelSettings::reproductionTimeMin},
    {"reproductionTimeMax", &LevelSettings::reproductionTimeMax},
    {"time", &LevelSettings::time},
    {"chanceOfFruit", &LevelSettings::chanceOfFruit},
    {"chanceOfPit", &LevelSettings::chanceOfPit},
    {"index", &LevelSettings::index},
    {"title", &LevelSettings::title, writeHeaderSafe},
    {"music", &LevelSettings::music, writeHeaderSafe},
    {"pitMask", &LevelSettings::pitMask},
    {"holeMaskDiameter", &LevelSettings::holeMaskDiameter},
    {"pitMaskDiameter", &LevelSettings::pitMaskDiameter},
};

} // namespace

void readLevelSettings(LevelSettings& out, std::istream& in) {
    std::string line;
    // The first empty line, or the end of the stream, ends the header.
    while (std::getline(in, line) && !line.empty()) {
        const auto equals = line.find('=');
        // Lines with no '=' or nothing after it are skipped; an empty key still goes to the table.
        if (equals == std::string::npos || equals + 1 >= line.size())
            continue;
        // Unknown keys and values that do not parse are passed over.
        static_cast<void>(levelFields.read(out, line.substr(0, equals), line.substr(equals + 1)));
    }
}

void readLevelSettingsFromDataFile(LevelSettings& out, const std::string& name, DataFile& data) {
    const std::optional<std::string_view> bytes = data.bytes(name);
    if (!bytes)
        return;
    std::istringstream in{std::string(*bytes)};
    std::string versionLine;
    std::getline(in, versionLine);
    readLevelSettings(out, in);
}

void readLevelSettingsFromFile(LevelSettings& out, const std::string& path) {
    const std::optional<std::string> text = readPlayerFile(path, levelFileLimit);
    if (!text)
        return;
    std::istringstream in(*text);
    std::string versionLine;
    std::getline(in, versionLine);
    readLevelSettings(out, in);
}

void writeLevelSettings(std::ostream& out, const LevelSettings& settings) {
    std::ostringstream text;
    // The classic locale writes numbers such as rotationSpeed with a '.' point and no digit
    // grouping, whatever the global locale is.
    text.imbue(std::locale::classic());
    levelFields.writeLines(text, settings);
    // Built in its own stream so that the imbue leaves the locale of `out` untouched.
    out << text.str();
}
