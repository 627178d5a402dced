// What a close keeps, and what the game's end keeps when its display goes away.
#pragma once

#include <string>

// What the run lets its end do, learnt as it starts.
struct ExitRun {
    // Settings never read must not overwrite the player's file with defaults.
    bool settingsRead = false;
    // Where errorLog writes to the terminal itself, a line for the player is not repeated there.
    bool errorsOnTerminal = true;
};

// Saves what a close keeps: a board open in the editor, the current player's profile and, once
// read, the settings.
void saveForExit(const ExitRun& run);

// What saveForExit has begun and not yet put in place, as a phrase ("the player's profile and
// the settings"); empty when nothing. A file whose new content is in place counts as saved
// while the flush of its folder is still under way.
std::string notSavedYet();

// While one lives, the X server's end ends the game with exit code 1, keeping what a close
// keeps wherever saving cannot race the game's own work, and saying so in errorLog and on the
// terminal. The run must outlive it.
class EndOnLostDisplay {
public:
    explicit EndOnLostDisplay(const ExitRun& run);
    ~EndOnLostDisplay();
    EndOnLostDisplay(const EndOnLostDisplay&) = delete;
    EndOnLostDisplay& operator=(const EndOnLostDisplay&) = delete;
};
