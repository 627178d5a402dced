/*
 * Holds the software renderer's screen. It sets an Allegro graphics mode, picks how a frame
 * reaches the screen, and points the global drawTarget at the bitmap to draw into. The options are
 * page flipping over two or three video bitmaps, a memory back buffer, or drawing on the screen
 * itself, tried in that order as the flags allow. Any mode but 640x480 draws into a design-size
 * bitmap that present stretches onto the screen or the next page. init starts with release, which
 * frees every bitmap.
 */
#include "media/render/software/screen_buffer.hpp"

#include "platform/stretch_map.hpp"

#include <allegro.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The screen every page and level is laid out on.
constexpr int designW = 640;
constexpr int designH = 480;

// `from` stretched over the whole of `to`, two memory bitmaps of pixels of this type.
template <typename Pixel> void stretchRows(BITMAP* from, BITMAP* to) {
    const std::vector<int> columns = platform::nearestSources(from->w, to->w);
    // The first callback builds output row y from source row row. The second copies output row y-1
    // into y, which gives the right picture only where both rows come from the same source row.
    platform::forEachStretchedRow(
        from->h, to->h,
        [&](int y, int row) {
            auto* out = reinterpret_cast<Pixel*>(to->line[y]);
            const auto* in = reinterpret_cast<const Pixel*>(from->line[row]);
            for (int x = 0; x < to->w; ++x)
                out[x] = in[columns[std::size_t(x)]];
        },
        [&](int y) {
            std::memcpy(to->line[y], to->line[y - 1], std::size_t(to->w) * sizeof(Pixel));
        });
}

// Only a pair of memory bitmaps that are both 32-bit, or both 15-bit or both 16-bit, takes the row
// copy above. Any other pair, such as 8 or 24 bits or a video target, goes to Allegro's
// stretch_blit.
void stretchFrame(BITMAP* from, BITMAP* to) {
    const int depth = bitmap_color_depth(from);
    const bool memory = is_memory_bitmap(from) && is_memory_bitmap(to);
    if (memory && depth == bitmap_color_depth(to) && depth == 32)
        stretchRows<std::uint32_t>(from, to);
    else if (memory && depth == bitmap_color_depth(to) && (depth == 15 || depth == 16))
        stretchRows<std::uint16_t>(from, to);
    else
        stretch_blit(from, to, 0, 0, from->w, from->h, 0, 0, to->w, to->h);
}

} // namespace

int screenBufferCount = 0;
BITMAP* drawTarget = nullptr;
ScreenBuffer screenBuffer;

ScreenBuffer::ScreenBuffer() : card(GFX_AUTODETECT_FULLSCREEN) {
    if (++screenBufferCount != 1)
        throw "Multiple conf instances are not allowed.";
}

// On failure this returns Allegro's non-zero result and leaves card, size and drawTarget
// untouched, so a caller can retry with the previous mode; on success the size is read back from
// the driver.
int ScreenBuffer::setMode(int newCard, int newW, int newH) {
    const int result = set_gfx_mode(newCard, newW, newH, 0, 0);
    if (result != 0)
        return result;
    card = newCard;
    drawTarget = screen;
    w = gfx_driver ? gfx_driver->w : 0;
    h = gfx_driver ? gfx_driver->h : 0;
    if (screen)
        clear_to_color(screen, makecol(0, 0, 0));
    return result;
}

int ScreenBuffer::init(int newCard, int newW, int newH, int flags) {
    release();
    // The requested mode is tried first, then the card and size of the mode last set; the result
    // is -1 only when both fail. The bitmaps of the old mode are already freed by then.
    if (setMode(newCard, newW, newH) != 0 && setMode(card, w, h) != 0)
        return -1;
    if (newCard != GFX_TEXT) {
        if ((flags & BUFFER_PAGES) && createPages()) {
            if (createScaledFrame()) {
                mode_ = BUFFER_PAGES;
                return 0;
            }
            // The pages were made but the design frame was not. release frees the pages and clears
            // drawTarget, so drawTarget is pointed back at the screen before the back buffer is
            // tried.
            release();
            drawTarget = screen;
        }
        if ((flags & BUFFER_DOUBLE) && createBackBuffer()) {
            mode_ = BUFFER_DOUBLE;
            return 0;
        }
    }
    if ((flags & BUFFER_DIRECT) && createScaledFrame()) {
        mode_ = BUFFER_DIRECT;
        return 0;
    }
    return -1;
}

bool ScreenBuffer::scales() const {
    return w != designW || h != designH;
}

bool ScreenBuffer::createPages() {
    // Triple buffering is enabled only when not yet reported. The capability is read again
    // afterwards, giving three pages if it took and two otherwise.
    if (!(gfx_capabilities & GFX_CAN_TRIPLE_BUFFER))
        enable_triple_buffer();
    pageCount_ = (gfx_capabilities & GFX_CAN_TRIPLE_BUFFER) ? 3 : 2;
    for (int i = 0; i < pageCount_; ++i) {
        pages[i] = create_video_bitmap(w, h);
        if (!pages[i]) {
            for (int j = 0; j < pageCount_; ++j) {
                if (pages[j])
                    destroy_bitmap(pages[j]);
                pages[j] = nullptr;
            }
            return false;
        }
    }
    page = 0;
    drawTarget = pages[0];
    return true;
}

// A scaled mode has the pages or the screen filled from a design screen of its own.
bool ScreenBuffer::createScaledFrame() {
    if (!scales())
        return true;
    scaledFrame = create_bitmap(designW, designH);
    if (!scaledFrame)
        return false;
    drawTarget = scaledFrame;
    clear_to_color(scaledFrame, makecol(0, 0, 0));
    return true;
}

// A scaled mode's back buffer is the design screen itself, stretched straight onto the
// screen: one copy a frame either way.
bool ScreenBuffer::createBackBuffer() {
    if (backBuffer)
        destroy_bitmap(backBuffer);
    backBuffer = scales() ? create_bitmap(designW, designH) : create_bitmap(w, h);
    if (!backBuffer)
        return false;
    drawTarget = backBuffer;
    clear_to_color(backBuffer, makecol(0, 0, 0));
    return true;
}

void ScreenBuffer::copyFrameTo(BITMAP* target) {
    // The picture to copy is the design frame when scaling, otherwise the bitmap drawn into; there
    // is nothing to copy when that picture is the target itself.
    BITMAP* drawn = scaledFrame ? scaledFrame : drawTarget;
    if (!drawn || !target || drawn == target)
        return;
    if (drawn->w == target->w && drawn->h == target->h) {
        blit(drawn, target, 0, 0, 0, 0, drawn->w, drawn->h);
        return;
    }
    if (is_memory_bitmap(target)) {
        stretchFrame(drawn, target);
        return;
    }
    // The screen takes a whole blit at once far faster than a stretch, which updates the window
    // a line at a time: the stretch goes to memory first.
    const int depth = bitmap_color_depth(target);
    // The memory copy is kept between frames and made again only when the target's size or depth
    // changes.
    if (!stretched || stretched->w != target->w || stretched->h != target->h ||
        bitmap_color_depth(stretched) != depth) {
        if (stretched)
            destroy_bitmap(stretched);
        stretched = create_bitmap_ex(depth, target->w, target->h);
    }
    if (!stretched) {
        stretchFrame(drawn, target);
        return;
    }
    stretchFrame(drawn, stretched);
    blit(stretched, target, 0, 0, 0, 0, target->w, target->h);
}

void ScreenBuffer::present() {
    if (!drawTarget)
        return;
    // Direct unscaled drawing already lands on the screen, so only a design frame needs copying;
    // double buffering always copies.
    switch (mode_) {
    case BUFFER_DIRECT:
        if (scaledFrame)
            copyFrameTo(screen);
        break;
    case BUFFER_DOUBLE:
        copyFrameTo(screen);
        break;
    case BUFFER_PAGES:
        if (scaledFrame)
            copyFrameTo(pages[(page + 1) % pageCount_]);
        if (pageCount_ == 3)
            requestPage();
        else if (pageCount_ == 2)
            flipPage();
        else
            throw "Invalid pagecount value for page flipping.";
        break;
    default:
        break;
    }
}

void ScreenBuffer::flipPage() {
    // Advances page and shows it; unscaled drawing then moves to the page after it. With two
    // pages, page 0 becomes 1 and drawing goes to page 0.
    page = (page + 1) % pageCount_;
    if (show_video_bitmap(pages[page]) != 0)
        throw "request_video_bitmap() failed.";
    drawTarget = scaledFrame ? scaledFrame : pages[(page + 1) % pageCount_];
}

void ScreenBuffer::requestPage() {
    // Waits, yielding the processor, while an earlier request is still pending, so at most one
    // page request is outstanding.
    while (poll_scroll())
        rest(0);
    page = (page + 1) % pageCount_;
    if (request_video_bitmap(pages[page]) != 0)
        throw "request_video_bitmap() failed.";
    drawTarget = scaledFrame ? scaledFrame : pages[(page + 1) % pageCount_];
}

void ScreenBuffer::release() {
    if (backBuffer)
        destroy_bitmap(backBuffer);
    backBuffer = nullptr;
    if (scaledFrame)
        destroy_bitmap(scaledFrame);
    scaledFrame = nullptr;
    if (stretched)
        destroy_bitmap(stretched);
    stretched = nullptr;
    for (int i = 0; i < pageCount_ && i < 3; ++i) {
        if (pages[i])
            destroy_bitmap(pages[i]);
        pages[i] = nullptr;
    }
    pageCount_ = 0;
    // Nothing may draw into the freed bitmaps.
    drawTarget = nullptr;
}

const char* ScreenBuffer::modeName() const {
    // Page mode names itself by its page count; every other case is reported as direct drawing.
    if (mode_ == BUFFER_PAGES) {
        if (pageCount_ == 2)
            return "Using mode 'Page Flipping'";
        if (pageCount_ == 3)
            return "Using mode 'Triple Buffer'";
        return "Using mode 'Direct Drawing'";
    }
    if (mode_ == BUFFER_DOUBLE)
        return "Using mode 'Double Buffer'";
    return "Using mode 'Direct Drawing'";
}
