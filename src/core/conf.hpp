// The one platform object: window, input, sound and renderer, frame operations, quit requests.
#pragma once

#include "platform/threads.hpp"

#include <atomic>
#include <string>

enum DriverKind { DRIVER_SOFTWARE = 1, DRIVER_OPENGL = 2, DRIVER_DIRECT3D = 3 };

class Conf {
public:
    // windowFlags: 2 full screen, 1 window. Failures throw C strings.
    Conf(int windowFlags, DriverKind kind);
    ~Conf();
    Conf(const Conf&) = delete;
    Conf& operator=(const Conf&) = delete;

    DriverKind driverKind() const { return kind; }

    void beginFrame();
    void clearFrame();
    void present();

    // True once the window's close button was pressed (and ever after), or once per click
    // of the corner quit button. Without a Conf only the close button counts.
    static bool quitRequested();
    bool switchedAway();
    bool switchedIn();
    bool isActive() const;

private:
    void release();

    Mutex mutex;
    DriverKind kind;
};

extern Conf* currentConf;
// Set by Allegro's window thread when the player closes the window; never cleared.
extern std::atomic<bool> closeButtonPressed;

void onCloseButton();
// Writes the failure and Allegro's last error to errorLog, and shows it while a window is up.
void reportFatalError(const std::string& message);
