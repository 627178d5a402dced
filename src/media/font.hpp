// The game's bitmap font: one picture per character code, loaded from a datafile folder.
#pragma once

#include <map>
#include <string>

struct Color;
struct DATAFILE;
class Bitmap;
class DataFile;

class Font {
public:
    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Empties the font and stands on the first object of the folder; logs when the folder
    // is missing or is not a folder.
    void beginLoad(const std::string& folder, DataFile& file);
    // Loads one glyph: -1 while objects may remain, then the number of glyphs.
    int loadNext();
    int loadAll(const std::string& folder, DataFile& file);
    void clear();

    // The height of the glyph with the lowest code; 0 for an empty font.
    int lineHeight() const;
    // The width of the character's glyph; 0 without one.
    int advance(char c) const;
    int textWidth(const std::string& s) const;
    int glyphCount() const { return int(glyphs.size()); }

    void drawGlyph(int code, int x, int y, const Color& c) const;
    // align: 1 centred on x, 2 ending at x, anything else starting at x. Every byte is a
    // glyph, newlines included.
    void drawText(const std::string& s, int x, int y, const Color& c, int align) const;

private:
    const Bitmap* glyph(int code) const;

    std::map<int, Bitmap*> glyphs;
    DATAFILE* cursor = nullptr;
};

Font* defaultFont();
void beginDefaultFont();
// True while glyphs may remain.
bool loadDefaultFontStep();
int loadDefaultFont();
void clearDefaultFont();
