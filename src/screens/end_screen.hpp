// The screen after the last level of a set: a drifting gradient, a bobbing "GAME OVER" and
// lines of thanks, credits and the player's totals passing one after the other.
#pragma once

#include "media/color.hpp"

#include <string>
#include <vector>

class Profile;

// Raises the player's difficulty by one, up to 3; the text that announces it, or empty.
std::string raiseDifficulty(Profile& player);

class EndScreen {
public:
    // Without a player the totals line stays empty.
    EndScreen(const std::string& announcement, const Profile* player);

    // Clears the key buffer, then shows frames until a key waits or the player asks to quit.
    // The key stays in the buffer for the menus.
    void run();
    // Draws the next frame and counts it.
    void drawFrame();

    // Corner k (0 to 2) of the gradient at frame n.
    static Color backgroundColour(int k, int n);
    struct Point {
        int x;
        int y;
    };
    // Where a line starts m frames after it appeared.
    static Point linePosition(int m);

    // Frames each line stays.
    static const int lineFrames = 255;

    std::vector<std::string> lines;
    int frame = 0;
    // The line shown; -1 before the first frame.
    int line = -1;
};
