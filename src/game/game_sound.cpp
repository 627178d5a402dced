#include "game/game_sound.hpp"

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
    // Stub until sound lands: the mixer gets nothing yet.
}

void setGameSoundListener(std::function<void(const std::string&)> newListener) {
    listener() = std::move(newListener);
}
