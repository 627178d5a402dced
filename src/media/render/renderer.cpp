#include "media/render/renderer.hpp"

#include "core/log_channel.hpp"
#include "media/render/direct3d/direct3d_renderer.hpp"
#include "media/render/opengl/opengl_renderer.hpp"
#include "media/render/software/software_renderer.hpp"
#include "platform/lost_display.hpp"

#include <chrono>
#include <thread>

Renderer* detail::renderer = nullptr;

bool Renderer::changeResolution(int, int, int, int, bool) {
    // The mode of this renderer stays as it was set up.
    return true;
}

std::unique_ptr<Renderer> makeRenderer(DriverKind kind) {
    switch (kind) {
    case DRIVER_OPENGL:
        return std::make_unique<OpenGlRenderer>();
    case DRIVER_SOFTWARE:
        return std::make_unique<SoftwareRenderer>();
    case DRIVER_DIRECT3D:
        return std::make_unique<Direct3DRenderer>();
    }
    return nullptr;
}

namespace {

// Whether a frame was begun and not yet presented, and whether a frame begun inside it was
// told of since the renderer was set.
bool frameOpen = false;
bool nestingTold = false;

} // namespace

void setCurrentRenderer(Renderer* renderer) {
    detail::renderer = renderer;
    frameOpen = false;
    nestingTold = false;
}

int currentDriverKind() {
    return detail::renderer ? detail::renderer->kind() : 0;
}

namespace {

std::chrono::milliseconds retracePeriod{0};

// What a present does after the renderer's own: the wait set by setSimulatedRetrace, if any.
void waitForSimulatedRetrace() {
    if (retracePeriod.count() <= 0)
        return;
    // Retraces come at fixed times whatever the frame took; a present waits for the next one.
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point origin = Clock::now();
    const auto since = Clock::now() - origin;
    std::this_thread::sleep_until(origin + (since / retracePeriod + 1) * retracePeriod);
}

} // namespace

void setSimulatedRetrace(std::chrono::milliseconds period) {
    retracePeriod = period;
}

void beginFrame() {
    Renderer* renderer = currentRenderer();
    if (!renderer)
        return;
    // The Direct3D device refuses it and ends the game; the others draw on unseen, so every
    // renderer tells of it.
    if (frameOpen && !nestingTold) {
        nestingTold = true;
        errorLog << "Error: a frame was begun inside a frame not yet presented.\n";
    }
    frameOpen = true;
    renderer->beginFrame();
}

void clearFrame() {
    if (Renderer* renderer = currentRenderer())
        renderer->clearFrame();
}

void presentFrame() {
    if (Renderer* renderer = currentRenderer()) {
        // Between frames is where the main thread ends the game for a display that went away.
        const platform::DisplayCall call;
        frameOpen = false;
        renderer->present();
    }
    waitForSimulatedRetrace();
}
