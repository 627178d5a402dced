#include "app/conf.hpp"

#include "app/loading_screen.hpp"
#include "app/music_thread.hpp"
#include "core/input.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "media/bitmap.hpp"
#include "media/corner_close_button.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "media/module_object.hpp"
#include "media/sound.hpp"
#include "platform/clock.hpp"
#include "platform/lost_display.hpp"
#include "platform/quit_signals.hpp"
#include "platform/sound_library.hpp"
#include "platform/x11_window.hpp"

#include <allegro.h>

#include <iostream>
#include <stdexcept>
#include <string>

Conf* currentConf = nullptr;
std::atomic<bool> switchedAwayLatch{false};
std::atomic<bool> switchedInLatch{false};
std::atomic<bool> programActive{true};

namespace {

std::atomic<bool> allegroReady{false};
bool quitSignalsOverAllegro = false;

// Play asks the screen through core's seam; the switch-away latch lives here.
class ConfScreenSeam : public ScreenSeam {
public:
    bool switchedAway() override { return switchedAwayLatch.exchange(false); }
};

ConfScreenSeam confScreenSeam;

// A start that falls back from OpenGL sets the platform up twice on the same machine: what
// its sound lacks is said the first time only.
bool soundWarned = false;

void warnAboutSound(const std::string& line) {
    if (soundWarned)
        return;
    soundWarned = true;
    errorLog << line << "\n";
}

void installSound() {
    platform::quietSoundLibrary();
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0) {
        // Detection settles for the silent driver when no device answers.
        if (digi_card == DIGI_NONE)
            warnAboutSound("Warning: no sound device; playing without sound.");
        return;
    }
    const std::string firstError = allegro_error;
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) == 0) {
        warnAboutSound("Warning: Unable to install MIDI sound drivers.  " + firstError);
        return;
    }
    if (install_sound(DIGI_NONE, MIDI_AUTODETECT, nullptr) == 0) {
        warnAboutSound("Warning: Unable to install DIGI sound drivers.  " +
                       std::string(allegro_error));
        return;
    }
    warnAboutSound("Warning: Unable to install any sound drivers.  " + std::string(allegro_error));
}

} // namespace

void onCloseButton() {
    closeButtonPressed = true;
}

void onSwitchIn() {
    programActive = true;
    switchedInLatch = true;
}

void onSwitchOut() {
    programActive = false;
    switchedAwayLatch = true;
}

void setupDisplaySwitching() {
    if (set_display_switch_mode(SWITCH_BACKGROUND) != 0 &&
        set_display_switch_mode(SWITCH_BACKAMNESIA) != 0)
        errorLog << "Warning: Unable to set backgrounding switching mode.\n";
    if (set_display_switch_callback(SWITCH_IN, onSwitchIn) != 0)
        errorLog << "Warning: Unable to detect switching into program.\n";
    if (set_display_switch_callback(SWITCH_OUT, onSwitchOut) != 0)
        errorLog << "Warning: Unable to detect switching away from program.\n";
}

namespace {

// Allegro leaves its error text empty when the X display turns it away, so the display is
// asked again to name itself and say what is wrong; Allegro's own text follows the report.
std::string allegroStartFailure() {
    std::string display = platform::displayProblem();
    if (display.empty())
        display = "The X display \"" + platform::displayName() +
                  "\" dropped the game's connection twice but answers now: its X server was "
                  "busy or starting over.";
    return "Unable to init Allegro.\n" + display;
}

} // namespace

void startAllegro() {
    const platform::DisplayCall call;
    if (allegro_init() != 0) {
        // An X server started without -noreset starts over whenever its last client leaves
        // and drops the connections that arrive meanwhile. A failed allegro_init leaves
        // nothing behind, so it may be tried once more.
        platform::rest(200);
        if (allegro_init() != 0)
            throw std::runtime_error(allegroStartFailure());
        errorLog << "Warning: the X display \"" << platform::displayName()
                 << "\" dropped the first connection; the second try got through.\n";
    }
    // Allegro's own handlers end the program from whatever the main thread is doing, even
    // inside a frame; ours only ask the loops to end, as the close button does.
    platform::catchQuitSignals(closeButtonPressed);
    quitSignalsOverAllegro = true;
}

void stopAllegro() {
    // Allegro's own handler calls allegro_exit, which hangs when a signal lands inside this
    // one (the second Ctrl+C or kill of a slow quit): ours stay until Allegro puts back the
    // handlers it found, which are ours from before it started.
    {
        const platform::DisplayCall call;
        allegro_exit();
    }
    if (quitSignalsOverAllegro) {
        platform::forgetQuitSignals();
        quitSignalsOverAllegro = false;
    }
}

bool fullScreenWanted() {
    return currentProfile ? currentProfile->fullscreen : settings.fullscreen;
}

Conf::Conf(int windowFlags, DriverKind kind) : kind(kind) {
    if (currentConf)
        throw "Multiple Conf instances are not allowed.";

    three_finger_flag = FALSE;
    currentConf = this;
    setScreenSeam(&confScreenSeam);
    {
        const platform::DisplayCall call;
        set_window_title("Quorbel");
        set_close_button_callback(onCloseButton);
    }
    allegroReady = true;
    try {
        construct(windowFlags);
    } catch (...) {
        // A failed set-up leaves nothing behind, so the retry of the start-up starts afresh.
        release();
        throw;
    }
}

void Conf::construct(int windowFlags) {
    renderer_ = makeRenderer(kind);
    if (!renderer_)
        throw "Unknown renderer.";
    setCurrentRenderer(renderer_.get());
    {
        // Input and sound join Allegro's own thread, which may be the one that found the
        // display gone.
        const platform::DisplayCall call;
        if (install_keyboard() != 0)
            throw "Unable to access keyboard.";
        if (install_mouse() < 0)
            throw "Unable to access mouse.";
        installSound();
    }
    registerModuleObjects();

    ScreenRequest request;
    request.fullScreen = (windowFlags & 2) != 0;
    request.modeSet = setupDisplaySwitching;
    {
        const platform::DisplayCall call;
        renderer_->setUp(request);
    }

    runLoadingScreen();

    mutex.lock();
    mutexHeld = true;
    musicThread = std::make_unique<Thread>(pollMusicThread, &mutex);

    // Asked for full screen, the game may still run in a window (the machine refused the
    // mode): the button belongs only to a screen that really is full.
    if ((windowFlags & 2) && !is_windowed_mode()) {
        quitButton = std::make_unique<CornerCloseButton>("MISC/QUITBUTTON/");
        setCornerCloseButton(quitButton.get());
    }
}

Conf::~Conf() {
    release();
}

void Conf::release() {
    // Nothing here changes what the display's end saves or reads to save it (the profile file
    // applies its own password, never Allegro's); the music thread and Allegro's own may be
    // held by the display.
    const platform::DisplayCall call;
    setScreenSeam(nullptr);
    setCornerCloseButton(nullptr);
    quitButton.reset();
    if (mutexHeld) {
        mutex.unlock();
        mutexHeld = false;
    }
    if (musicThread) {
        while (!musicThread->isDone())
            platform::rest(0);
        musicThread.reset();
    }
    freeBallSprites();
    shutdownSound();
    clearDefaultFont();
    releaseTextureCaches();
    gameData.unloadAll();

    if (renderer_)
        renderer_->release();

    stopAllegro();
    // Allegro keeps the colour depth across a restart, and a depth it refused (a bad
    // "colorDepth" setting) would break installing the mouse on the retry.
    set_color_depth(8);
    setCurrentRenderer(nullptr);
    renderer_.reset();
    currentConf = nullptr;
    allegroReady = false;
}

void Conf::beginFrame() {
    ::beginFrame();
}

void Conf::clearFrame() {
    ::clearFrame();
}

void Conf::present() {
    presentFrame();
}

bool Conf::changeResolution(int reason, int width, int height, int depth) {
    const platform::DisplayCall call;
    return renderer_->changeResolution(reason, width, height, depth, fullScreenWanted());
}

bool Conf::switchedAway() {
    return switchedAwayLatch.exchange(false);
}

bool Conf::switchedIn() {
    return switchedInLatch.exchange(false);
}

bool Conf::isActive() const {
    return programActive;
}

void reportFatalError(const std::string& message, bool toTerminal) {
    std::string text = message + "\n";
    if (*allegro_error)
        text += std::string(allegro_error) + "\n";
    if (allegroReady) {
        const platform::DisplayCall call;
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        allegro_message("%s", text.c_str());
    }
    errorLog << text;
    if (toTerminal)
        std::cerr << text << std::flush;
}
