// The one platform object: window, input, sound and renderer, frame operations, quit requests.
#pragma once

#include "core/quit_request.hpp"
#include "media/render/renderer.hpp"
#include "platform/threads.hpp"

#include <atomic>
#include <memory>
#include <string>

class CornerCloseButton;

class Conf {
public:
    // windowFlags: 2 full screen (adds the corner quit button once the screen is full), 1
    // window. Failures throw C strings after releasing whatever the construction had set up.
    Conf(int windowFlags, DriverKind kind);
    ~Conf();
    Conf(const Conf&) = delete;
    Conf& operator=(const Conf&) = delete;

    DriverKind driverKind() const { return kind; }
    // The renderer asked for by the settings; it is also the current renderer.
    Renderer& renderer() const { return *renderer_; }
    // The corner quit button of a full screen, which the menus draw; null in a window.
    CornerCloseButton* cornerCloseButton() const { return quitButton.get(); }

    void beginFrame();
    void clearFrame();
    void present();

    // True once the window's close button was pressed (and ever after), or once per click
    // of the corner quit button. Without a Conf only the close button counts.
    static bool quitRequested() { return ::quitRequested(); }
    bool switchedAway();
    bool switchedIn();
    bool isActive() const;

    // Sets the OpenGL mode again from the settings; true under software and Direct3D.
    bool changeResolution(int reason, int width, int height, int depth);

private:
    void construct(int windowFlags);
    // Takes down everything set up so far, in the reverse order.
    void release();

    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<CornerCloseButton> quitButton;
    std::unique_ptr<Thread> musicThread;
    Mutex mutex;
    bool mutexHeld = false;
    DriverKind kind;
};

extern Conf* currentConf;
// Set by the display-switch callbacks on Allegro's window thread.
extern std::atomic<bool> switchedAwayLatch;
extern std::atomic<bool> switchedInLatch;
extern std::atomic<bool> programActive;

void onCloseButton();
void onSwitchIn();
void onSwitchOut();
// Keeps the game running in the background and latches switches in and out.
void setupDisplaySwitching();
// allegro_init with the quit signals routed to the quit request; throws when it fails,
// naming the display that could not be opened.
void startAllegro();
// allegro_exit, after putting back the signal handlers Allegro expects to find.
void stopAllegro();
// Full screen or a window: the current player's choice, else the setting.
bool fullScreenWanted();

// Writes the failure and Allegro's last error to errorLog, and shows it while a window is up.
// `toTerminal`: errorLog writes to a file only, so standard error gets the text as well.
void reportFatalError(const std::string& message, bool toTerminal = false);
