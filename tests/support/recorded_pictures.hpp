// Finding recorded drawing by the picture it drew.
#pragma once

#include "media/render/recording/recording_renderer.hpp"

#include <string>
#include <vector>

// The recorded calls whose picture names contain `part`, in order.
inline std::vector<RecordedCall> picturesNamed(const RecordingRenderer& recorder,
                                               const std::string& part) {
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : recorder.calls)
        if (call.picture.find(part) != std::string::npos)
            found.push_back(call);
    return found;
}
