// Where software drawing lands and how a finished frame reaches the screen: two or three
// video pages, a memory back buffer, or the screen itself. A mode of another size than the
// 640x480 design screen is drawn at 640x480 and stretched over the whole mode at present.
#pragma once

struct BITMAP;

enum { BUFFER_DIRECT = 1, BUFFER_DOUBLE = 2, BUFFER_PAGES = 4 };

class ScreenBuffer {
public:
    // Throws "Multiple conf instances are not allowed." for any but the first.
    ScreenBuffer();
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    // Sets the mode and the first kind of buffering that `flags` allows (4 pages, 2 back
    // buffer, 1 straight to the screen). 0 on success, -1 on failure.
    int init(int card, int w, int h, int flags);
    void present();
    // Copies the frame being drawn onto `target`, stretched over the whole of it, as present
    // shows it on the screen. Nothing while no mode is set.
    void copyFrameTo(BITMAP* target);
    // Frees the back buffer and the pages; nothing is drawn until the next init.
    void release();
    const char* modeName() const;
    int mode() const { return mode_; }
    int pageCount() const { return pageCount_; }
    int width() const { return w; }
    int height() const { return h; }

private:
    int setMode(int card, int w, int h);
    bool createPages();
    bool createBackBuffer();
    void flipPage();
    void requestPage();
    bool scales() const;
    bool createScaledFrame();

    // The memory bitmap of double buffering: of the design size when the mode is scaled.
    BITMAP* backBuffer = nullptr;
    // The design screen drawn into over pages or the screen itself when the mode is scaled.
    BITMAP* scaledFrame = nullptr;
    // The stretched frame on its way to a screen of another size.
    BITMAP* stretched = nullptr;
    BITMAP* pages[3] = {nullptr, nullptr, nullptr};
    int page = 0;
    int pageCount_ = 0;
    int card;
    int w = 640;
    int h = 480;
    int mode_ = 0;
};

extern ScreenBuffer screenBuffer;
// The bitmap every software draw and clear goes to; null while no mode is set.
extern BITMAP* drawTarget;
extern int screenBufferCount;
