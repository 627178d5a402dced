#include "core/settings.hpp"

#include "core/attribute_list.hpp"
#include "core/field_table.hpp"
#include "core/file_reading.hpp"
#include "core/log_channel.hpp"
#include "platform/file_replace.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <ctime>
#include <sstream>

Settings settings;

namespace {

// Constant-initialised, so a sink registered while other globals are built is kept.
VolumeSink volumeSink = nullptr;

// "settings.txt" in file order.
const FieldTable<Settings> settingsFields{
    {"mute", &Settings::mute},
    {"sfxVolume", &Settings::sfxVolume},
    {"musicVolume", &Settings::musicVolume},
    {"screenWidth", &Settings::screenWidth},
    {"screenHeight", &Settings::screenHeight},
    {"colorDepth", &Settings::colorDepth},
    {"fullscreen", &Settings::fullscreen},
    {"fpsDisplay", &Settings::fpsDisplay},
    {"averageFps", &Settings::averageFps},
    {"particleEffects", &Settings::particleEffects},
    {"debugFlag1", &Settings::debugFlag1},
    {"debugFlag2", &Settings::debugFlag2},
    {"debugFlag3", &Settings::debugFlag3},
    {"contentLogging", &Settings::contentLogging},
    {"disableQuestionaire", &Settings::disableQuestionaire},
    {"disableUpdater", &Settings::disableUpdater},
    {"shouldCache", &Settings::shouldCache},
    {"shouldCacheBigStuff", &Settings::shouldCacheBigStuff},
    {"guid", &Settings::guid},
    // The frame loop knows only these three ways of resting; memory keeps the value.
    {"yieldCPU", &Settings::yieldCPU,
     [](std::ostream& out, int yield) { out << (yield >= 0 && yield <= 2 ? yield : 1); }},
};

} // namespace

Settings::Settings() {
    std::srand(unsigned(std::time(nullptr)));
    guid = std::rand() % 32768;
}

bool Settings::save() {
    std::ostringstream text;
    settingsFields.writeLines(text, *this);
    if (platform::replaceFileContent(path, text.str()))
        return true;
    // A full disk must not keep the start-up guard set: clearing it changes one byte of a file
    // that already has its blocks.
    const int error = errno;
    if (platform::rewriteFileInPlace(path, text.str()))
        return true;
    errno = error;
    errorLog << "Warning, unable to write settings to " << path << ": " << std::strerror(errno)
             << "\n";
    return false;
}

void Settings::load() {
    gameLog << "LoadING settings(" << path << "). " << debugFlag1 << ", " << debugFlag2 << ", "
            << debugFlag3 << "\n";
    AttributeMap values;
    if (const auto text = readPlayerFile(path, settingsFileLimit)) {
        std::istringstream file(*text);
        readAttributeList(file, values);
    }
    settingsFields.read(*this, values);
    keepUsableScreen();
    gameLog << "Loaded settings. " << debugFlag1 << ", " << debugFlag2 << ", " << debugFlag3
            << "\n";
}

void Settings::keepUsableScreen() {
    std::ostringstream refused;
    // Smaller than the oldest modes, no page is readable; larger than 8192 pixels, no
    // Direct3D back buffer is made and X11 and the software set-up fail or crash.
    const auto keep = [&](const char* key, int& value, int fallback, bool usable) {
        if (usable)
            return;
        refused << (refused.tellp() > 0 ? " " : "") << key << "=" << value;
        value = fallback;
    };
    keep("screenWidth", screenWidth, 640, screenWidth >= 320 && screenWidth <= 8192);
    keep("screenHeight", screenHeight, 480, screenHeight >= 200 && screenHeight <= 8192);
    keep("colorDepth", colorDepth, 32,
         colorDepth == 15 || colorDepth == 16 || colorDepth == 24 || colorDepth == 32);
    if (refused.tellp() <= 0)
        return;
    errorLog << "Warning, " << refused.str() << " in " << path
             << " cannot be used; the default replaces it.\n";
    save();
}

void Settings::applyVolumes() {
    applyChosenVolumes({mute, sfxVolume, musicVolume});
}

VolumeSink setVolumeSink(VolumeSink sink) {
    return std::exchange(volumeSink, sink);
}

void applyChosenVolumes(const ChosenVolumes& volumes) {
    if (volumeSink)
        volumeSink(volumes);
}
