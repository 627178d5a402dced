#include "game/game_sound.hpp"

#include "media/sound.hpp"

namespace {

std::function<void(const std::string&)>& listener() {
    static std::function<void(const std::string&)> current;
    return current;
}

GameMusicListener* musicListener = nullptr;

} // namespace

void playGameSound(const std::string& name) {
    if (listener()) {
        listener()(name);
        return;
    }
    playSample(name, SoundParams{0.5f, 1.0f, 1.0f});
}

void setGameSoundListener(std::function<void(const std::string&)> newListener) {
    listener() = std::move(newListener);
}

void playGameMusic(const std::string& name, float step) {
    if (musicListener) {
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
    if (musicListener)
        musicListener->masterVolume = volume;
    else
        setMusicMasterVolume(volume);
}

void setGameMusicListener(GameMusicListener* listener) {
    musicListener = listener;
}
