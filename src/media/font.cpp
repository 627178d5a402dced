/*
 * Loads bitmap glyphs from a datafile folder into a map from character code to picture, then
 * measures and draws text with them. beginLoad empties the font and sets a cursor on the folder's
 * first object. Each loadNext reads one object and returns -1 until the folder ends, then the
 * glyph count, so loading can be spread over frames; loadAll runs it to the end. clear and the
 * destructor delete the pictures.
 */
#include "media/font.hpp"

#include "core/log_channel.hpp"
#include "media/bitmap.hpp"
#include "media/color.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"

#include <allegro.h>

#include <cstdlib>

namespace {

// Text is bytes; bytes 128 to 255 stand for the negative codes.
int glyphCode(char c) {
    // Through signed char, byte 200 becomes code -56, which is the code a glyph named -56 is
    // stored under.
    return static_cast<signed char>(c);
}

} // namespace

Font::~Font() {
    clear();
}

void Font::beginLoad(const std::string& folder, DataFile& file) {
    clear();
    cursor = nullptr;
    std::string name = folder;
    DATAFILE* object = nullptr;
    void* found = file.get(name, &object);
    // Anything but a folder would be read past its end as an array of objects.
    if (found && object && object->type == DAT_FILE)
        cursor = static_cast<DATAFILE*>(found);
    else
        gameLog << "Unable to load font \"" << folder << "\".\n";
}

int Font::loadNext() {
    // Clearing the cursor makes every later call return the count again without reading anything.
    if (!cursor || !cursor->dat || cursor->type == DAT_END) {
        cursor = nullptr;
        return glyphCount();
    }
    DATAFILE* object = cursor++;
    const std::string property = objectProperty(object, "NAME");
    // atoi gives 0 for a name that is not a number, so a name 65 loads glyph 65 while a name A is
    // skipped.
    const int code = std::atoi(property.c_str());
    if (code == 0 || object->type != DAT_BITMAP) {
        gameLog << "Font loader warning \"" << property
                << "\" skipped due to being invalid glyph number.\n";
        // A skipped object still returns -1, so loading goes on with the next one.
        return -1;
    }
    auto* picture = new Bitmap(static_cast<BITMAP*>(object->dat), std::string());
    // A later glyph with the same code replaces the earlier one; a new slot starts null, so the
    // delete does nothing there.
    auto& slot = glyphs[code];
    delete slot;
    slot = picture;
    return -1;
}

int Font::loadAll(const std::string& folder, DataFile& file) {
    beginLoad(folder, file);
    int result;
    while ((result = loadNext()) == -1) {
    }
    return result;
}

void Font::clear() {
    for (auto& entry : glyphs)
        delete entry.second;
    glyphs.clear();
}

const Bitmap* Font::glyph(int code) const {
    const auto found = glyphs.find(code);
    return found == glyphs.end() ? nullptr : found->second;
}

int Font::lineHeight() const {
    // The map is sorted, so this is the lowest code, which may be negative.
    return glyphs.empty() ? 0 : glyphs.begin()->second->h;
}

int Font::advance(char c) const {
    const Bitmap* picture = glyph(glyphCode(c));
    return picture ? picture->w : 0;
}

int Font::textWidth(const std::string& s) const {
    int width = 0;
    for (char c : s)
        width += advance(c);
    return width;
}

void Font::drawGlyph(int code, int x, int y, const Color& c) const {
    if (const Bitmap* picture = glyph(code))
        drawSprite(picture, x, y, c, false);
}

void Font::drawText(const std::string& s, int x, int y, const Color& c, int align) const {
    // For text 30 wide at x 100, align 2 starts at 70 and align 1 starts at 85.
    if (align == 2)
        x -= textWidth(s);
    else if (align == 1)
        x -= textWidth(s) / 2;
    for (char byte : s) {
        drawGlyph(glyphCode(byte), x, y, c);
        // A byte without a glyph draws nothing and takes no width.
        x += advance(byte);
    }
}

Font* defaultFont() {
    // Built on first use, so it goes before the texture caches its glyphs refer to.
    static Font font;
    return &font;
}

void beginDefaultFont() {
    defaultFont()->beginLoad("fonts/font1", gameData);
}

bool loadDefaultFontStep() {
    return defaultFont()->loadNext() == -1;
}

int loadDefaultFont() {
    return defaultFont()->loadAll("fonts/font1", gameData);
}

void clearDefaultFont() {
    defaultFont()->clear();
}
