#include "game/level_settings.hpp"

#include "media/data_file.hpp"

#include <allegro.h>

#include <fstream>
#include <locale>
#include <sstream>

namespace {

// A value that does not start with a number leaves the field as it was.
template <typename T> void readNumber(const std::string& value, T& field) {
    std::istringstream text(value);
    text.imbue(std::locale::classic());
    T number{};
    if (text >> number)
        field = number;
}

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
        readNumber(value, out.uiMode);
    else if (key == "rotationSpeed")
        readNumber(value, out.rotationSpeed);
    else if (key == "aiLevel")
        readNumber(value, out.aiLevel);
    else if (key == "reproductionTimeMin")
        readNumber(value, out.reproductionTimeMin);
    else if (key == "reproductionTimeMax")
        readNumber(value, out.reproductionTimeMax);
    else if (key == "time")
        readNumber(value, out.time);
    else if (key == "index")
        readNumber(value, out.index);
    else if (key == "chanceOfFruit")
        readNumber(value, out.chanceOfFruit);
    else if (key == "chanceOfPit")
        readNumber(value, out.chanceOfPit);
    else if (key == "pitMask")
        readNumber(value, out.pitMask);
    else if (key == "holeMaskDiameter")
        readNumber(value, out.holeMaskDiameter);
    else if (key == "pitMaskDiameter")
        readNumber(value, out.pitMaskDiameter);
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
    std::string lookup = name;
    DATAFILE* object = nullptr;
    const void* bytes = data.get(lookup, &object);
    if (!bytes || !object)
        return;
    std::istringstream in(std::string(static_cast<const char*>(bytes), object->size));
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
