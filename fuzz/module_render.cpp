#include "module_render.hpp"

#include <dumb.h>

void renderModule(DUH* module) {
    // The player's stream: stereo at 44100 Hz, from the start of the module.
    DUH_SIGRENDERER* renderer = duh_start_sigrenderer(module, 0, 2, 0);
    if (!renderer)
        return;
    static short samples[2 * 4096];
    // A few quarter-seconds: enough for the patterns and samples the start reaches.
    for (int part = 0; part < 4; ++part) {
        if (duh_render(renderer, 16, 0, 1.0f, 65536.0f / 44100.0f, 4096, samples) < 4096)
            break;
    }
    duh_end_sigrenderer(renderer);
}
