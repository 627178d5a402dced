#include "media/render/renderer.hpp"

#include "media/render/direct3d/direct3d_renderer.hpp"
#include "media/render/opengl/opengl_renderer.hpp"
#include "media/render/software/software_renderer.hpp"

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

void beginFrame() {
    if (Renderer* renderer = currentRenderer())
        renderer->beginFrame();
}

void clearFrame() {
    if (Renderer* renderer = currentRenderer())
        renderer->clearFrame();
}

void presentFrame() {
    if (Renderer* renderer = currentRenderer())
        renderer->present();
}
