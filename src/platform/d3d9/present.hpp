// Copies an R5G6B5 colour buffer into an Allegro bitmap of any colour depth and size.
#pragma once

#include "platform/d3d9/rasterizer.hpp"

struct BITMAP;

namespace d3d9 {

// Keeps the memory bitmap through which bitmaps other than memory bitmaps (the screen) are
// filled. Must be destroyed while Allegro is still up.
class Presenter {
public:
    Presenter() = default;
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Copies the source converted to the target's depth, stretched over the whole target
    // when their sizes differ. False when the staging bitmap cannot be made.
    bool present(const ColorBuffer& source, BITMAP* target);

private:
    BITMAP* staging = nullptr;
};

} // namespace d3d9
