// The Direct3D renderer's set-up; it needs the Direct3D layer, which is not there yet.
#include "core/conf.hpp"

#include "core/log_channel.hpp"

void Conf::initDirect3D(Conf& conf, int windowFlags) {
    (void)conf;
    (void)windowFlags;
    gameLog << "Trying to load D3D renderer.\n";
    throw "Error creating Direct3D Object.";
}
