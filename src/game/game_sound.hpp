// The sound effects and music of play, by name; effects centred and at full volume. A listener
// lets tests hear them, and set the music volume, without a sound card.
#pragma once

#include <functional>
#include <string>

void playGameSound(const std::string& name);

// While set, sounds go to the listener instead of the mixer; an empty one restores the mixer.
void setGameSoundListener(std::function<void(const std::string&)> listener);

// What play asks of the music. While a music listener is set, the calls go to it and the
// master volume is kept here instead of in the mixer.
struct GameMusicListener {
    std::function<void(const std::string& name, float step)> play;
    std::function<void(float step)> fadeOut;
    float masterVolume = 1.0f;
};

void playGameMusic(const std::string& name, float step);
void fadeOutGameMusic(float step);
float getGameMusicVolume();
void setGameMusicVolume(float volume);

// Null restores the mixer. The listener is the caller's and must outlive its installation.
void setGameMusicListener(GameMusicListener* listener);
