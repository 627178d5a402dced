#include "core/settings.hpp"

#include "core/attribute_list.hpp"
#include "core/log_channel.hpp"
#include "core/text_number.hpp"
#include "media/sound.hpp"
#include "platform/file_replace.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

Settings settings;

Settings::Settings() {
    std::srand(unsigned(std::time(nullptr)));
    guid = std::rand() % 32768;
}

void Settings::save() {
    std::ostringstream text;
    text << "mute=" << mute << "\n"
         << "sfxVolume=" << sfxVolume << "\n"
         << "musicVolume=" << musicVolume << "\n"
         << "screenWidth=" << screenWidth << "\n"
         << "screenHeight=" << screenHeight << "\n"
         << "colorDepth=" << colorDepth << "\n"
         << "fullscreen=" << fullscreen << "\n"
         << "fpsDisplay=" << fpsDisplay << "\n"
         << "averageFps=" << averageFps << "\n"
         << "particleEffects=" << particleEffects << "\n"
         << "debugFlag1=" << debugFlag1 << "\n"
         << "debugFlag2=" << debugFlag2 << "\n"
         << "debugFlag3=" << debugFlag3 << "\n"
         << "contentLogging=" << contentLogging << "\n"
         << "disableQuestionaire=" << disableQuestionaire << "\n"
         << "disableUpdater=" << disableUpdater << "\n"
         << "shouldCache=" << shouldCache << "\n"
         << "shouldCacheBigStuff=" << shouldCacheBigStuff << "\n"
         << "guid=" << guid
         << "\n"
         // The frame loop knows only these three ways of resting.
         << "yieldCPU=" << (yieldCPU >= 0 && yieldCPU <= 2 ? yieldCPU : 1) << "\n";
    if (!platform::replaceFileContent(path, text.str()))
        errorLog << "Warning, unable to write settings to " << path << ": " << std::strerror(errno)
                 << "\n";
}

void Settings::load() {
    gameLog << "LoadING settings(" << path << "). " << debugFlag1 << ", " << debugFlag2 << ", "
            << debugFlag3 << "\n";
    AttributeMap values;
    {
        std::ifstream file(path);
        readAttributeList(file, values);
    }
    numberFromEntry(values, "mute", mute);
    numberFromEntry(values, "sfxVolume", sfxVolume);
    numberFromEntry(values, "musicVolume", musicVolume);
    numberFromEntry(values, "screenWidth", screenWidth);
    numberFromEntry(values, "screenHeight", screenHeight);
    numberFromEntry(values, "colorDepth", colorDepth);
    numberFromEntry(values, "fullscreen", fullscreen);
    numberFromEntry(values, "fpsDisplay", fpsDisplay);
    numberFromEntry(values, "averageFps", averageFps);
    numberFromEntry(values, "particleEffects", particleEffects);
    numberFromEntry(values, "debugFlag1", debugFlag1);
    numberFromEntry(values, "debugFlag2", debugFlag2);
    numberFromEntry(values, "debugFlag3", debugFlag3);
    numberFromEntry(values, "disableQuestionaire", disableQuestionaire);
    numberFromEntry(values, "disableUpdater", disableUpdater);
    numberFromEntry(values, "shouldCache", shouldCache);
    numberFromEntry(values, "shouldCacheBigStuff", shouldCacheBigStuff);
    numberFromEntry(values, "contentLogging", contentLogging);
    numberFromEntry(values, "guid", guid);
    numberFromEntry(values, "yieldCPU", yieldCPU);
    gameLog << "Loaded settings. " << debugFlag1 << ", " << debugFlag2 << ", " << debugFlag3
            << "\n";
}

void Settings::applyVolumes() {
    if (mute) {
        setMusicMasterVolume(0);
        setSfxVolume(0);
    } else {
        setMusicMasterVolume(musicVolume);
        setSfxVolume(sfxVolume);
    }
}
