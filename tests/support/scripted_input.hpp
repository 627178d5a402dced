// Input a test scripts: the pointer, buttons, wheel, mode size and a key buffer, installed as
// the screen seam for the fixture's lifetime, with a hook after each look at the pointer.
#pragma once

#include "core/input.hpp"

#include <deque>
#include <functional>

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
    int mouseX() override { return looked(x); }
    int mouseY() override { return looked(y); }
    int mouseButtons() override { return looked(buttons); }
    int mouseWheel() override { return looked(wheel); }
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
    // Runs right after each look at the pointer, its buttons or wheel.
    std::function<void()> afterLook;

protected:
    int nextKey() override {
        if (keys.empty())
            return 0;
        const int key = keys.front();
        keys.pop_front();
        return key;
    }

private:
    int looked(int value) {
        if (afterLook)
            afterLook();
        return value;
    }
};
