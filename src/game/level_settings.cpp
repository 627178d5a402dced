#include "game/level_settings.hpp"

#include "core/text_number.hpp"
#include "media/data_file.hpp"

#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

// A line feed or another control character would end the header early or split a line.
std::string headerSafe(const std::string& value) {
    std::string safe = value;
    for (char& character : safe) {
        const auto code = static_cast<unsigned char>(character);
        if (code < 0x20 || code == 0x7F)
            character = ' ';
    }
    return safe;
}

void applySetting(LevelSettings& out, const std::string& key, const std::string& value) {
    if (key == "background")
        out.background = value;
    else if (key == "title")
        out.title = value;
    else if (key == "music")
        out.music = value;
    else if (key == "uiMode")
        numberFromText(value, out.uiMode);
    else if (key == "rotationSpeed")
        numberFromText(value, out.rotationSpeed);
    else if (key == "aiLevel")
        numberFromText(value, out.aiLevel);
    else if (key == "reproductionTimeMin")
        numberFromText(value, out.reproductionTimeMin);
    else if (key == "reproductionTimeMax")
        numberFromText(value, out.reproductionTimeMax);
    else if (key == "time")
        numberFromText(value, out.time);
    else if (key == "index")
        numberFromText(value, out.index);
    else if (key == "chanceOfFruit")
        numberFromText(value, out.chanceOfFruit);
    else if (key == "chanceOfPit")
        numberFromText(value, out.chanceOfPit);
    else if (key == "pitMask")
        numberFromText(value, out.pitMask);
    else if (key == "holeMaskDiameter")
        numberFromText(value, out.holeMaskDiameter);
    else if (key == "pitMaskDiameter")
        numberFromText(value, out.pitMaskDiameter);
}

} // namespace

void readLevelSettings(LevelSettings& out, std::istream& in) {
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals + 1 >= line.size())
            continue;
        applySetting(out, line.substr(0, equals), line.substr(equals + 1));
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
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::string versionLine;
    std::getline(in, versionLine);
    readLevelSettings(out, in);
}

void writeLevelSettings(std::ostream& out, const LevelSettings& settings) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "background=" << headerSafe(settings.background) << '\n'
         << "uiMode=" << settings.uiMode << '\n'
         << "rotationSpeed=" << double(settings.rotationSpeed) << '\n'
         << "aiLevel=" << settings.aiLevel << '\n'
         << "reproductionTimeMin=" << settings.reproductionTimeMin << '\n'
         << "reproductionTimeMax=" << settings.reproductionTimeMax << '\n'
         << "time=" << settings.time << '\n'
         << "chanceOfFruit=" << settings.chanceOfFruit << '\n'
         << "chanceOfPit=" << settings.chanceOfPit << '\n'
         << "index=" << unsigned(settings.index) << '\n'
         << "title=" << headerSafe(settings.title) << '\n'
         << "music=" << headerSafe(settings.music) << '\n'
         << "pitMask=" << settings.pitMask << '\n'
         << "holeMaskDiameter=" << settings.holeMaskDiameter << '\n'
         << "pitMaskDiameter=" << settings.pitMaskDiameter << '\n';
    out << text.str();
}
