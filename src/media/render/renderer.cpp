#include "media/render/renderer.hpp"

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

void setCurrentRenderer(Renderer* renderer) {
    detail::renderer = renderer;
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
    if (Renderer* renderer = currentRenderer())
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
        renderer->present();
    }
    waitForSimulatedRetrace();
}
