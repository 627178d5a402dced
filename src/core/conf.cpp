/*
 * Sets up Allegro's keyboard, mouse, sound and window for the single Conf, and undoes all of it on
 * failure or destruction. Atomic flags carry the close button and focus changes from Allegro's
 * window thread to the game. reportFatalError uses allegroReady to decide whether a message box
 * can still be shown.
 */
#include "core/conf.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"

#include <allegro.h>

Conf* currentConf = nullptr;
std::atomic<bool> closeButtonPressed{false};

namespace {

// True only between a successful start of set-up and release, while Allegro can show a message
// box.
std::atomic<bool> allegroReady{false};
std::atomic<bool> switchedAwayLatch{false};
std::atomic<bool> switchedInLatch{false};
std::atomic<bool> programActive{true};

// Stand-in renderer until the real ones land: always an Allegro window.
void openStandInScreen() {
    set_color_depth(settings.colorDepth);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, settings.screenWidth, settings.screenHeight, 0,
                     0) != 0)
        throw "Unable to set software graphics mode.";
}

void installSound() {
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0)
        return;
    // Copied before the next attempt, which may overwrite Allegro's error text; the MIDI warning
    // then reports why the full attempt failed.
    const std::string firstError = allegro_error;
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) == 0) {
        errorLog << "Warning: Unable to install MIDI sound drivers.  " << firstError << "\n";
        return;
    }
    if (install_sound(DIGI_NONE, MIDI_AUTODETECT, nullptr) == 0) {
        errorLog << "Warning: Unable to install DIGI sound drivers.  " << allegro_error << "\n";
        return;
    }
    errorLog << "Warning: Unable to install any sound drivers.  " << allegro_error << "\n";
}

} // namespace

void onCloseButton() { closeButtonPressed = true; }

Conf::Conf(int windowFlags, DriverKind kind) : kind(kind) {
    (void)windowFlags;
    // Only one Conf may exist at a time, and currentConf is cleared again only by release.
    if (currentConf)
        throw "Multiple Conf instances are not allowed.";

    // Turns off Allegro's Ctrl+Alt+End exit, so the game ends only through its own quit paths.
    three_finger_flag = FALSE;
    currentConf = this;
    set_window_title("Quorbel");
    set_close_button_callback(onCloseButton);
    allegroReady = true;
    try {
        if (install_keyboard() != 0)
            throw "Unable to access keyboard.";
        if (install_mouse() < 0)
            throw "Unable to access mouse.";
        installSound();
        openStandInScreen();
    } catch (...) {
        // A failed set-up leaves nothing behind, so the retry of the start-up starts afresh.
        release();
        throw;
    }
    // Held for the whole life of the Conf and released in the destructor before Allegro is shut
    // down.
    mutex.lock();
}

Conf::~Conf() {
    mutex.unlock();
    release();
}

void Conf::release() {
    allegro_exit();
    // Allegro keeps the colour depth across a restart, and a depth it refused (a bad
    // "colorDepth" setting) would break installing the mouse on the retry.
    set_color_depth(8);
    currentConf = nullptr;
    allegroReady = false;
}

void Conf::beginFrame() {}

void Conf::clearFrame() {
    if (screen)
        clear_bitmap(screen);
}

void Conf::present() {}

// Reads only the close-button flag, which is never cleared.
bool Conf::quitRequested() { return closeButtonPressed; }

// exchange returns the latch and clears it, so each switch is reported to exactly one caller.
bool Conf::switchedAway() { return switchedAwayLatch.exchange(false); }

bool Conf::switchedIn() { return switchedInLatch.exchange(false); }

bool Conf::isActive() const { return programActive; }

void reportFatalError(const std::string& message) {
    const std::string text = message + "\n" + allegro_error + "\n";
    if (allegroReady) {
        // Leaves graphics mode first, so the message box is not hidden behind the game screen.
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        allegro_message("%s", text.c_str());
    }
    errorLog << text;
}
