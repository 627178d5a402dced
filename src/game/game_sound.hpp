// The sound effects of play, by name, centred and at full volume. A listener lets tests hear
// them without a sound card.
#pragma once

#include <functional>
#include <string>

void playGameSound(const std::string& name);

// While set, sounds go to the listener instead of the mixer; an empty one restores the mixer.
void setGameSoundListener(std::function<void(const std::string&)> listener);
