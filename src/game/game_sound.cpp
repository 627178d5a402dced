/*
 * Sends play's sound effects and music either to the mixer or to listeners installed in its place.
 * An effect goes to the function listener when one is set, or else to playSample with pitch from
 * shotPitch. Music calls and the master volume go to the GameMusicListener when one is set, or
 * else to the mixer's music functions.
 */
#include "game/game_sound.hpp"

#include "core/game_random.hpp"
#include "media/sound.hpp"

namespace {

std::function<void(const std::string&)>& listener() {
    // A function-local static, so a listener can be set before any other static here is built.
    static std::function<void(const std::string&)> current;
    return current;
}

GameMusicListener* musicListener = nullptr;

// The sounds of every shot: heard hundreds of times a level, so each play is tuned a little
// off the last to keep them from sounding machine-made.
float shotPitch(const std::string& name) {
    if (name != "gameplay::ball collision" && name != "gameplay::ball destroyed")
        return 1.0f;
    // rand() % 81 gives 0 to 80, so the pitch runs from 0.96 to 1.04; a draw of 40 gives 1.0.
    return 0.96f + static_cast<float>(gameRandom().looks.rand() % 81) / 1000.0f;
}

} // namespace

void playGameSound(const std::string& name) {
    if (listener()) {
        listener()(name);
        return;
    }
    playSample(name, SoundParams{0.5f, 1.0f, shotPitch(name)});
}

void setGameSoundListener(std::function<void(const std::string&)> newListener) {
    listener() = std::move(newListener);
}

void playGameMusic(const std::string& name, float step) {
    if (musicListener) {
        // A set listener with no play function swallows the call; it does not fall back to the
        // mixer.
        if (musicListener->play)
            musicListener->play(name, step);
        return;
    }
    playMusic(name, step);
}

void fadeOutGameMusic(float step) {
    if (musicListener) {
        if (musicListener->fadeOut)
            musicListener->fadeOut(step);
        return;
    }
    fadeOutMusic(step);
}

float getGameMusicVolume() {
    return musicListener ? musicListener->masterVolume : getMusicMasterVolume();
}

void setGameMusicVolume(float volume) {
    // While a listener is set, the mixer's own volume is left untouched.
    if (musicListener)
        musicListener->masterVolume = volume;
    else
        setMusicMasterVolume(volume);
}

void setGameMusicListener(GameMusicListener* listener) {
    musicListener = listener;
}
