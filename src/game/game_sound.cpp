#include "game/game_sound.hpp"

#include "media/sound.hpp"

namespace {

std::function<void(const std::string&)>& listener() {
    static std::function<void(const std::string&)> current;
    return current;
}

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
