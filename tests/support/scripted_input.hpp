// Input a test scripts: the pointer, buttons, wheel, mode size and a key buffer, installed as
// the screen seam for the fixture's lifetime.
#pragma once

#include "core/input.hpp"

#include <deque>

class ScriptedInput : public ScreenSeam {
public:
    ScriptedInput() { setScreenSeam(this); }
    ~ScriptedInput() override { setScreenSeam(nullptr); }
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    void setMousePosition(int px, int py) override {
        x = px;
        y = py;
    }
    int modeWidth() override { return width; }
    int modeHeight() override { return height; }
    int mouseX() override { return x; }
    int mouseY() override { return y; }
    int mouseButtons() override { return buttons; }
    int mouseWheel() override { return wheel; }
    bool keyPressed() override { return !keys.empty(); }
    void clearKeys() override {
        keys.clear();
        ++clears;
    }

    // A key as Allegro's buffer holds it: the scancode above the character.
    void type(int character, int scancode = 0) { keys.push_back((scancode << 8) | character); }
    void typeText(const char* text) {
        for (; *text; ++text)
            type(static_cast<unsigned char>(*text));
    }

    int x = 0;
    int y = 0;
    int buttons = 0;
    int wheel = 0;
    int width = 640;
    int height = 480;
    int clears = 0;
    std::deque<int> keys;

protected:
    int nextKey() override {
        if (keys.empty())
            return 0;
        const int key = keys.front();
        keys.pop_front();
        return key;
    }
};
