#include "app/conf.hpp"

#include "build_settings.hpp"
#include "media/corner_close_button.hpp"
#include "app/loading_screen.hpp"
#include "core/log_channel.hpp"
#include "app/music_thread.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "media/screen_buffer.hpp"
#include "media/sound.hpp"
#include "platform/allegro_gl.hpp"
#include "platform/clock.hpp"
#include "platform/d3d9/d3d9.hpp"

#include <allegro.h>
#include <aldumb.h>

Conf* currentConf = nullptr;
std::atomic<bool> closeButtonPressed{false};
std::atomic<bool> switchedAwayLatch{false};
std::atomic<bool> switchedInLatch{false};
std::atomic<bool> programActive{true};

namespace {

std::atomic<bool> allegroReady{false};

void installSound() {
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0)
        return;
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

bool fullScreenWanted() {
    return settings.fullscreen;
}

Conf::Conf(int windowFlags, DriverKind kind) : kind(kind) {
    if (currentConf)
        throw "Multiple Conf instances are not allowed.";

    three_finger_flag = FALSE;
    currentConf = this;
    set_window_title("Quorbel");
    set_close_button_callback(onCloseButton);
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
    if (install_keyboard() != 0)
        throw "Unable to access keyboard.";
    if (install_mouse() < 0)
        throw "Unable to access mouse.";
    installSound();
    dumb_register_packfiles();
    dumb_register_dat_it(DAT_ID('I', 'T', ' ', ' '));

    switch (kind) {
    case DRIVER_OPENGL:
        initOpenGL(*this, windowFlags);
        break;
    case DRIVER_SOFTWARE:
        initSoftware(*this, windowFlags);
        break;
    case DRIVER_DIRECT3D:
        initDirect3D(*this, windowFlags);
        break;
    }

    packfile_password(buildSettings::datafilePassword);
    runLoadingScreen(*this);

    mutex.lock();
    mutexHeld = true;
    musicThread = std::make_unique<Thread>(pollMusicThread, &mutex);

    if (windowFlags & 2)
        quitButton = std::make_unique<CornerCloseButton>("MISC/QUITBUTTON/");
}

Conf::~Conf() {
    release();
}

void Conf::release() {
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
    // The ball sprites are freed here too once they exist.
    shutdownSound();
    clearDefaultFont();
    packfile_password(nullptr);
    releaseTextureCaches();
    gameData.unloadAll();

    switch (kind) {
    case DRIVER_OPENGL:
        if (allegroGlInstalled)
            remove_allegro_gl();
        allegroGlInstalled = false;
        break;
    case DRIVER_SOFTWARE:
        screenBuffer.release();
        break;
    case DRIVER_DIRECT3D:
        releaseDirect3D(*this);
        break;
    }
    driverData.reset();

    allegro_exit();
    // Allegro keeps the colour depth across a restart, and a depth it refused (a bad
    // "colorDepth" setting) would break installing the mouse on the retry.
    set_color_depth(8);
    currentConf = nullptr;
    allegroReady = false;
}

void Conf::beginFrame() {
    if (kind != DRIVER_DIRECT3D)
        return;
    D3D_INFO* d3d = currentDirect3D();
    if (!d3d || FAILED(d3d->device->BeginScene()))
        throw "Unable to begin scene.";
}

void Conf::clearFrame() {
    if (kind == DRIVER_OPENGL) {
        glFlush();
        glClear(GL_COLOR_BUFFER_BIT);
    } else if (kind == DRIVER_SOFTWARE) {
        if (drawTarget)
            clear_bitmap(drawTarget);
    } else if (D3D_INFO* d3d = currentDirect3D()) {
        d3d->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                           D3DCOLOR_ARGB(0xFF, 0, 0, 0), 1.0f, 0);
    }
}

void Conf::present() {
    if (kind == DRIVER_OPENGL)
        allegro_gl_flip();
    else if (kind == DRIVER_SOFTWARE)
        screenBuffer.present();
    else if (D3D_INFO* d3d = currentDirect3D()) {
        d3d->device->EndScene();
        d3d->device->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

bool Conf::quitRequested() {
    if (closeButtonPressed)
        return true;
    return currentConf && currentConf->quitButton && currentConf->quitButton->clicked();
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

void reportFatalError(const std::string& message) {
    const std::string text = message + "\n" + allegro_error + "\n";
    if (allegroReady) {
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        allegro_message("%s", text.c_str());
    }
    errorLog << text;
}
