// The one platform object: window, input, sound and renderer, frame operations, quit requests.
#pragma once

#include "platform/threads.hpp"

#include <atomic>
#include <memory>
#include <string>

class CornerCloseButton;
class IDirect3D9;
class IDirect3DDevice9;
class IDirect3DVertexBuffer9;

enum DriverKind { DRIVER_SOFTWARE = 1, DRIVER_OPENGL = 2, DRIVER_DIRECT3D = 3 };

class Conf {
public:
    // Per-renderer data owned by Conf.
    struct DriverData {
        virtual ~DriverData() = default;
    };
    // The Direct3D device and the four-vertex buffer every Direct3D draw shares.
    struct D3D_INFO : DriverData {
        IDirect3D9* d3d = nullptr;
        IDirect3DDevice9* device = nullptr;
        IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    };

    // windowFlags: 2 full screen (adds the corner quit button), 1 window. Failures throw C
    // strings after releasing whatever the construction had set up.
    Conf(int windowFlags, DriverKind kind);
    ~Conf();
    Conf(const Conf&) = delete;
    Conf& operator=(const Conf&) = delete;

    DriverKind driverKind() const { return kind; }
    DriverData* rendererData() const { return driverData.get(); }
    // The corner quit button of a full screen, which the menus draw; null in a window.
    CornerCloseButton* cornerCloseButton() const { return quitButton.get(); }

    void beginFrame();
    void clearFrame();
    void present();

    // True once the window's close button was pressed (and ever after), or once per click
    // of the corner quit button. Without a Conf only the close button counts.
    static bool quitRequested();
    bool switchedAway();
    bool switchedIn();
    bool isActive() const;

    // Sets the OpenGL mode again from the settings; true under software and Direct3D.
    bool changeResolution(int reason, int width, int height, int depth);

    // The renderer set-ups; each throws a C string when its renderer cannot be had.
    static void initOpenGL(Conf& conf, int windowFlags);
    static void initSoftware(Conf& conf, int windowFlags);
    static void initDirect3D(Conf& conf, int windowFlags);
    // Releases the vertex buffer, the device and the Direct3D object, before Allegro goes.
    static void releaseDirect3D(Conf& conf);

private:
    void construct(int windowFlags);
    // Takes down everything set up so far, in the reverse order.
    void release();

    std::unique_ptr<DriverData> driverData;
    std::unique_ptr<CornerCloseButton> quitButton;
    std::unique_ptr<Thread> musicThread;
    Mutex mutex;
    bool mutexHeld = false;
    bool allegroGlInstalled = false;
    DriverKind kind;
};

extern Conf* currentConf;
// Set by Allegro's window thread when the player closes the window; never cleared.
extern std::atomic<bool> closeButtonPressed;
// Set by the display-switch callbacks on Allegro's window thread.
extern std::atomic<bool> switchedAwayLatch;
extern std::atomic<bool> switchedInLatch;
extern std::atomic<bool> programActive;

// The renderer in use; 0 while there is no Conf.
inline int currentDriverKind() {
    return currentConf ? currentConf->driverKind() : 0;
}

// The Direct3D device and shared vertex buffer of the current Conf once its device exists;
// null under the other renderers.
Conf::D3D_INFO* currentDirect3D();

void onCloseButton();
void onSwitchIn();
void onSwitchOut();
// Keeps the game running in the background and latches switches in and out.
void setupDisplaySwitching();
// Full screen or a window: the signed-in player's choice once profiles carry one, else the
// setting.
bool fullScreenWanted();

// Writes the failure and Allegro's last error to errorLog, and shows it while a window is up.
void reportFatalError(const std::string& message);
