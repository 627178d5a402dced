// The Direct3D renderer: an Allegro mode for the window, then the Direct3D device that
// presents into it, with the fixed state every Direct3D draw expects.
#include "app/conf.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/draw_d3d.hpp"
#include "platform/d3d9/d3d9.hpp"
#include "platform/x11_window.hpp"

#include <allegro.h>

namespace {

bool setMode(int card) {
    return set_gfx_mode(card, settings.screenWidth, settings.screenHeight, 0, 0) == 0;
}

// Some X11 full-screen drivers report success while the window they show is smaller.
bool setFullScreenMode() {
    if (!setMode(GFX_AUTODETECT_FULLSCREEN))
        return false;
    if (gfx_driver->w != settings.screenWidth || gfx_driver->h != settings.screenHeight)
        return false;
    int shownW = 0;
    int shownH = 0;
    if (!platform::shownWindowSize("Quorbel", shownW, shownH))
        return true;
    return shownW >= settings.screenWidth && shownH >= settings.screenHeight;
}

// Full screen when the setting asks for it and the machine gives it, else a window. Returns
// whether the mode is a window.
bool openScreen() {
    if (settings.fullscreen) {
        if (setFullScreenMode())
            return false;
        errorLog << "Warning: Unable to set full screen D3D mode, trying a window.  "
                 << allegro_error << "\n";
    }
    if (!setMode(GFX_AUTODETECT_WINDOWED))
        throw "Unable to setup allegro to work with Direct-X.";
    return true;
}

} // namespace

Conf::D3D_INFO* currentDirect3D() {
    if (!currentConf || currentConf->driverKind() != DRIVER_DIRECT3D)
        return nullptr;
    auto* info = static_cast<Conf::D3D_INFO*>(currentConf->rendererData());
    return info && info->device ? info : nullptr;
}

void Conf::initDirect3D(Conf& conf, int windowFlags) {
    (void)windowFlags;
    gameLog << "Trying to load D3D renderer.\n";
    set_color_depth(32);
    const bool windowed = openScreen();

    conf.driverData = std::make_unique<D3D_INFO>();
    D3D_INFO& info = static_cast<D3D_INFO&>(*conf.driverData);
    info.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!info.d3d)
        throw "Error creating Direct3D Object.";

    // The device presents into the Allegro screen, at the mode's own pixels.
    const HWND window = d3d9::windowFromBitmap(screen);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = UINT(settings.screenWidth);
    parameters.BackBufferHeight = UINT(settings.screenHeight);
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    parameters.BackBufferCount = 0;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = windowed ? 1 : 0;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (FAILED(info.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                      &info.device))) {
        info.device = nullptr;
        throw "Error Creating Direct3D Device.";
    }

    setupDisplaySwitching();

    info.vertexBuffer = prepareDrawingDevice(info.device);

    gameLog << "D3D Renderer loaded successfully.\n";
}

void Conf::releaseDirect3D(Conf& conf) {
    auto* info = static_cast<D3D_INFO*>(conf.driverData.get());
    if (!info)
        return;
    // The device keeps its own hold on the buffer while it is bound; this is the set-up's.
    if (info->vertexBuffer)
        info->vertexBuffer->Release();
    info->vertexBuffer = nullptr;
    if (info->device)
        info->device->Release();
    info->device = nullptr;
    if (info->d3d)
        info->d3d->Release();
    info->d3d = nullptr;
    conf.driverData.reset();
}
