// Whether the player asked to quit: the window's close button, or a quit button on screen.
#pragma once

#include <atomic>

// Set by Allegro's window thread when the player closes the window; never cleared.
extern std::atomic<bool> closeButtonPressed;

// An on-screen control that asks to quit when clicked.
class QuitSource {
public:
    virtual ~QuitSource() = default;
    // True once for each click that asks to quit.
    virtual bool clicked() = 0;
};

// The on-screen quit control polled by quitRequested; null for none.
void setQuitSource(QuitSource* source);

// True once the window's close button was pressed (and ever after), or once per click of
// the quit source.
bool quitRequested();

// True once the window's close button was pressed or a quit signal came, and ever after. For a
// wait of its own inside a state (a prompt): it leaves the quit source's clicks to the state's
// loop, which a click ends alone.
bool closeRequested();
