// Allegro's input thread writes the pointer, its buttons and the keys at any moment, also
// between two of the game's looks at them. Seams that tell of each look let a test land a
// change right after any one of them; only the looks a seam tells of can be landed after, so a
// key read twice needs a seam that tells of its looks at the keys too.
#pragma once

#include <functional>

// Runs `pass` with `change` landing right after its n-th look through `seam` (each call of its
// `afterLook`), or just after the pass when it looked fewer times; true when it landed
// inside. Counting n up from 1 until it returns false tries every moment between two looks
// and the one after the last.
template <typename Seam>
bool landAfterLook(Seam& seam, int n, const std::function<void()>& change,
                   const std::function<void()>& pass) {
    int looks = 0;
    bool inside = false;
    seam.afterLook = [&] {
        if (++looks == n) {
            inside = true;
            change();
        }
    };
    pass();
    seam.afterLook = nullptr;
    if (!inside)
        change();
    return inside;
}
