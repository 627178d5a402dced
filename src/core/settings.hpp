// Settings shared by every player of the machine, kept in "settings.txt".
#pragma once

#include <cstddef>
#include <string>

// The game writes twenty lines of at most a 19-letter key and a 13-character number, under
// 700 bytes: a larger "settings.txt" is no file of the game's and is not read.
constexpr std::size_t settingsFileLimit = 64 * 1024;

class Settings {
public:
    // The defaults below; also seeds the C random generator and draws the guid.
    Settings();

    // Writes the twenty key=value lines to path, replacing the old file only once the new
    // one is complete; where there is no room for that, a record no longer than the file is
    // written over it. A failure is logged, keeps the old file and returns false.
    bool save();
    // Reads path; every key that is missing or does not parse keeps its value. A screen size
    // or colour depth no renderer can set up is replaced by its default, with a warning, and
    // the file saved so.
    void load();
    // Hands mute and the two volumes to the sound layer.
    void applyVolumes();

    std::string path = "settings";
    bool mute = false;
    float sfxVolume = 1.0f;
    float musicVolume = 1.0f;
    int screenWidth = 640;
    int screenHeight = 480;
    int colorDepth = 32;
    bool fullscreen = true;
    bool fpsDisplay = false;
    bool averageFps = true;
    bool particleEffects = true;
    bool debugFlag1 = false;
    bool debugFlag2 = false;
    bool debugFlag3 = false;
    bool disableQuestionaire = true;
    bool disableUpdater = true;
    bool shouldCache = true;
    bool shouldCacheBigStuff = true;
    bool contentLogging = false;
    int guid = 0;
    int yieldCPU = 1;

private:
    void keepUsableScreen();
};

extern Settings settings;

// The volumes a player chose, as the mixer takes them.
struct ChosenVolumes {
    bool mute = false;
    float sfxVolume = 1.0f;
    float musicVolume = 1.0f;
};

// The floor cannot call the mixer: the sound layer registers the one function that hands the
// chosen volumes to it. Until then, applying them changes nothing.
using VolumeSink = void (*)(const ChosenVolumes&);
// Returns the sink it replaces, so a test can put it back.
VolumeSink setVolumeSink(VolumeSink sink);
void applyChosenVolumes(const ChosenVolumes& volumes);
