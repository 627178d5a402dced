/*
 * Records every frame operation and primitive as a RecordedCall appended to calls, then hands the
 * same call to the inner renderer when there is one. Each drawing method records before
 * forwarding, so the entry is kept even if the inner call throws. Pictures show by the name given
 * through name(), else by their entry's own name, else as "picture". Without an inner renderer
 * nothing touches a display: setup only runs the mode callback, and a texture only takes its size.
 */
#include "media/render/recording/recording_renderer.hpp"

#include "media/bitmap.hpp"

#include <allegro.h>

#include <sstream>

namespace {

// Formats with the stream's defaults, six significant digits: 0.5 gives "0.5", 20.0 gives "20",
// 1234567 gives "1.23457e+06".
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

// Parts always come in the same order: picture, numbers, colours, the opaque flag, then text. Any
// empty part is left out, so a bare frame operation reads "present()".
std::string RecordedCall::describe() const {
    std::string line = primitive + "(";
    std::string separator;
    auto add = [&](const std::string& part) {
        line += separator + part;
        separator = ", ";
    };
    if (!picture.empty())
        add(picture);
    for (double value : numbers)
        add(number(value));
    for (const Color& c : colours)
        add("[" + number(c.r) + " " + number(c.g) + " " + number(c.b) + " " + number(c.a) +
            (c.additive ? " additive]" : "]"));
    if (opaque)
        add("opaque");
    if (!text.empty())
        add(text);
    return line + ")";
}

RecordingRenderer::RecordingRenderer(DriverKind kind, Renderer* inner)
    : kind_(kind), inner(inner) {}

// Keyed by the TextureEntry pointer, so every Bitmap sharing that texture shows under this name;
// naming it again replaces the name.
void RecordingRenderer::name(const Bitmap& bmp, const std::string& name) {
    names[bmp.texture()] = name;
}

std::vector<RecordedCall> RecordingRenderer::callsTo(const std::string& primitive) const {
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : calls)
        if (call.primitive == primitive)
            found.push_back(call);
    return found;
}

std::string RecordingRenderer::pictureName(const Bitmap* bmp) const {
    // Lookup order: a name set through name(), then the entry's own name, then "picture", which
    // also covers a null bitmap or one without a texture.
    const TextureEntry* entry = bmp ? bmp->texture() : nullptr;
    const auto found = names.find(entry);
    if (entry && found != names.end())
        return found->second;
    if (entry && !entry->name.empty())
        return entry->name;
    return "picture";
}

void RecordingRenderer::record(const char* primitive, const Bitmap* bmp,
                               std::vector<double> numbers, std::vector<Color> colours,
                               bool opaque) {
    RecordedCall call;
    call.primitive = primitive;
    // Only a call given a bitmap gets a picture name; frame operations, gradients, lines and clips
    // keep it empty.
    if (bmp)
        call.picture = pictureName(bmp);
    call.numbers = std::move(numbers);
    call.colours = std::move(colours);
    call.opaque = opaque;
    calls.push_back(std::move(call));
}

// With no inner renderer no mode is set, yet the callback still runs, so whatever it installs is
// in place as after a real setup.
void RecordingRenderer::setUp(const ScreenRequest& request) {
    if (inner)
        inner->setUp(request);
    else if (request.modeSet)
        request.modeSet();
}

void RecordingRenderer::release() {
    if (inner)
        inner->release();
}

bool RecordingRenderer::changeResolution(int reason, int width, int height, int depth,
                                         bool fullScreen) {
    return inner ? inner->changeResolution(reason, width, height, depth, fullScreen) : true;
}

void RecordingRenderer::beginFrame() {
    record("beginFrame", nullptr, {}, {});
    if (inner)
        inner->beginFrame();
}

void RecordingRenderer::clearFrame() {
    record("clearFrame", nullptr, {}, {});
    if (inner)
        inner->clearFrame();
}

void RecordingRenderer::present() {
    record("present", nullptr, {}, {});
    if (inner)
        inner->present();
}

bool RecordingRenderer::usesTextures() const {
    // With no inner renderer it answers true, so callers go through createTexture instead of
    // keeping the source pictures loaded.
    return inner ? inner->usesTextures() : true;
}

// Without an inner renderer, picture must not be null, because its size is read directly.
void RecordingRenderer::createTexture(TextureEntry& entry, BITMAP* picture) {
    if (inner) {
        inner->createTexture(entry, picture);
        return;
    }
    // Nothing is drawn, so the size is all a texture needs.
    entry.w = picture->w;
    entry.h = picture->h;
}

void RecordingRenderer::rebuildTexture(TextureEntry& entry) {
    if (inner)
        inner->rebuildTexture(entry);
}

void RecordingRenderer::releaseTexture(TextureEntry& entry) {
    if (inner)
        inner->releaseTexture(entry);
}

void RecordingRenderer::drawSprite(const Bitmap* bmp, double x, double y, const Color& c,
                                   bool opaque) {
    record("drawSprite", bmp, {x, y}, {c}, opaque);
    if (inner)
        inner->drawSprite(bmp, x, y, c, opaque);
}

void RecordingRenderer::drawRotated(const Bitmap* bmp, double x, double y, float scaleX,
                                    float scaleY, float rotation, const Color& c, bool opaque) {
    record("drawRotated", bmp, {x, y, scaleX, scaleY, rotation}, {c}, opaque);
    if (inner)
        inner->drawRotated(bmp, x, y, scaleX, scaleY, rotation, c, opaque);
}

void RecordingRenderer::drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY,
                                          float scaleX, float scaleY, float rotation,
                                          const Color& c, bool opaque) {
    // Int arguments are widened to double so that every primitive's numbers share one vector, kept
    // in parameter order.
    record("drawPivotedScaled", bmp,
           {double(x), double(y), double(pivotX), double(pivotY), scaleX, scaleY, rotation}, {c},
           opaque);
    if (inner)
        inner->drawPivotedScaled(bmp, x, y, pivotX, pivotY, scaleX, scaleY, rotation, c, opaque);
}

void RecordingRenderer::drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u,
                                  float v, const Color& c, bool opaque) {
    record("drawTiled", bmp, {double(x), double(y), w, h, u, v}, {c}, opaque);
    if (inner)
        inner->drawTiled(bmp, x, y, w, h, u, v, c, opaque);
}

void RecordingRenderer::drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle,
                                float endAngle, const Color& c, bool opaque) {
    record("drawPie", bmp, {double(x), double(y), double(radius), startAngle, endAngle}, {c},
           opaque);
    if (inner)
        inner->drawPie(bmp, x, y, radius, startAngle, endAngle, c, opaque);
}

void RecordingRenderer::drawGradientRect(int x, int y, int w, int h, const Color& topLeft,
                                         const Color& topRight, const Color& bottomRight,
                                         const Color& bottomLeft) {
    // The corners are kept in parameter order (top left, top right, bottom right, bottom left),
    // which runs round the rectangle.
    record("drawGradientRect", nullptr, {double(x), double(y), double(w), double(h)},
           {topLeft, topRight, bottomRight, bottomLeft});
    if (inner)
        inner->drawGradientRect(x, y, w, h, topLeft, topRight, bottomRight, bottomLeft);
}

void RecordingRenderer::drawLine(int x1, int y1, int x2, int y2, int width, const Color& from,
                                 const Color& to) {
    record("drawLine", nullptr, {double(x1), double(y1), double(x2), double(y2), double(width)},
           {from, to});
    if (inner)
        inner->drawLine(x1, y1, x2, y2, width, from, to);
}

void RecordingRenderer::setClipRect(int x, int y, int w, int h) {
    record("setClipRect", nullptr, {double(x), double(y), double(w), double(h)}, {});
    if (inner)
        inner->setClipRect(x, y, w, h);
}

void RecordingRenderer::clearClipRect() {
    record("clearClipRect", nullptr, {}, {});
    if (inner)
        inner->clearClipRect();
}

void RecordingRenderer::saveScreenshot(const std::string& fileName) {
    record("saveScreenshot", nullptr, {}, {});
    // record has just appended this call, so back() is that call; the file name goes in text,
    // which no other call sets.
    calls.back().text = fileName;
    if (inner)
        inner->saveScreenshot(fileName);
}

bool RecordingRenderer::exchangesRedAndBlue() const {
    // Reports no exchange unless an inner renderer does.
    return inner && inner->exchangesRedAndBlue();
}
