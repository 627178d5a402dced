// The screen as play sees it, with no window behind it: a mode size the test picks, the
// pointer moved through Allegro's globals and written down, a switch-away latch the test
// sets, and a hook after each look at the pointer.
#pragma once

#include "core/input.hpp"

#include <allegro.h>

#include <functional>
#include <utility>
#include <vector>

class FakeScreen : public ScreenSeam {
public:
    FakeScreen() = default;
    FakeScreen(int width, int height) : width(width), height(height) {}

    void setMousePosition(int x, int y) override {
        moves.emplace_back(x, y);
        mouse_x = x;
        mouse_y = y;
    }
    int modeWidth() override { return width; }
    int modeHeight() override { return height; }
    bool switchedAway() override { return std::exchange(switched, false); }
    int mouseX() override { return looked(ScreenSeam::mouseX()); }
    int mouseY() override { return looked(ScreenSeam::mouseY()); }
    int mouseButtons() override { return looked(ScreenSeam::mouseButtons()); }
    int mouseWheel() override { return looked(ScreenSeam::mouseWheel()); }

    // Becomes the screen seam, with no key held, no button down and the pointer mid-screen.
    void install() {
        setScreenSeam(this);
        for (int i = 0; i < KEY_MAX; ++i)
            ::key[i] = 0;
        mouse_x = width / 2;
        mouse_y = height / 2;
        mouse_b = 0;
    }

    int width = 640;
    int height = 480;
    // Read once by the next switch-away check.
    bool switched = false;
    std::vector<std::pair<int, int>> moves;
    // Runs right after each look at the pointer, its buttons or wheel.
    std::function<void()> afterLook;

private:
    int looked(int value) {
        if (afterLook)
            afterLook();
        return value;
    }
};
