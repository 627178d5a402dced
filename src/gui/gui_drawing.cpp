// Drawing a page and choosing its pointer image.
#include "gui/gui.hpp"

#include "core/input.hpp"
#include "core/text_number.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"

// The first line draws last, so it ends on top; each widget starts white, its own r, g, b and a
// attributes replace single components (only a=0.5 draws it half transparent), and the result is
// multiplied by the page tint.
void Gui::draw(const Color& tint, bool drawCursor) {
    const int ox = originX();
    const int oy = originY();
    // The first line draws last, on top, as it is the first the pointer finds.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        Widget& widget = **it;
        Color own(1.0f, 1.0f, 1.0f, 1.0f);
        const std::pair<const char*, float*> components[] = {
            {"r", &own.r}, {"g", &own.g}, {"b", &own.b}, {"a", &own.a}};
        for (const auto& [key, field] : components) {
            const auto found = widget.attributes.find(key);
            if (found != widget.attributes.end())
                (void)numberFromText(found->second, *field);
        }
        widget.draw(ox, oy, own * tint);
    }
    if (!drawCursor)
        return;
    // cursor is dereferenced here, so setCursor must have run before any draw that asks for the
    // pointer.
    if (Bitmap* frame = cursor->currentFrame()) {
        ScreenSeam& input = screenSeam();
        drawSprite(frame, input.designMouseX(), input.designMouseY(), tint, false);
    }
}

void Gui::setCursor(const std::string& cursorName) {
    if (cursorName.empty()) {
        cursor = &defaultCursor;
        return;
    }
    // The first use of a name inserts an empty entry and fills it, so each name loads once and the
    // pointer stays valid while the page keeps its cache.
    std::unique_ptr<Animation>& entry = cursorCache[cursorName];
    if (!entry)
        entry = std::make_unique<Animation>(cursorName, gameData, true);
    cursor = entry.get();
}
