// The pictures of the built datafile against the rules the game's readers and drawing code
// impose: names, frame counts, sizes, TIME, 32-bit alpha, the mask colour, tiles and pie
// textures. The generator's staging folder only serves the check that it is reproducible.

#include "game/level_score.hpp"
#include "support/built_datafile.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Staging folder of the art generator; the trailing slash lets file names and "manifest" be
// appended directly, and AnotherGenerationGivesTheSameBytes strips exactly this prefix back off.
const std::string artFolder = QUORBEL_ART_DIR "/";

// A staged picture: its file and the properties the assembler gives it.
struct Object {
    // The staging folder joined with the manifest's third field.
    std::string file;
    // Each field after the third, split at its first '='. A field with no '=' gets its whole text
    // as both key and value, because find returns npos and substr(npos + 1) wraps to substr(0).
    std::map<std::string, std::string> properties;
};

// Splits a manifest line as the shell would: blanks separate fields, single quotes group.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::string field;
    // inField records that a field has started, so blanks between fields add nothing and a run of
    // blanks never makes an empty field. Example: a  'b c' d gives a, b c and d.
    bool inField = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '\'')
                quoted = false;
            else
                field += c;
        } else if (c == '\'') {
            // An opening quote starts a field even before any character, so '' yields an empty
            // field. Quotes inside a word join it, so ab'c d' gives abc d.
            quoted = inField = true;
        } else if (c == ' ') {
            if (inField)
                result.push_back(field);
            field.clear();
            inField = false;
        } else {
            field += c;
            inField = true;
        }
    }
    // The last field has no blank after it and is only flushed here.
    if (inField)
        result.push_back(field);
    return result;
}

// Reads folder + "manifest"; a missing file reads as no lines and gives an empty map.
std::map<std::string, Object> readManifest(const std::string& folder) {
    std::map<std::string, Object> objects;
    std::ifstream in(folder + "manifest");
    std::string line;
    while (std::getline(in, line)) {
        auto f = fields(line);
        // Lines with fewer than three fields are skipped; the second field is never used.
        if (f.size() < 3)
            continue;
        Object object{folder + f[2], {}};
        for (std::size_t i = 3; i < f.size(); ++i) {
            auto equals = f[i].find('=');
            object.properties[f[i].substr(0, equals)] = f[i].substr(equals + 1);
        }
        // Keyed by the first field, so a repeated name keeps its last line.
        objects[f[0]] = object;
    }
    return objects;
}

const std::map<std::string, Object>& stagedManifest() {
    // Read once per process, on first use, and only by the reproducibility test.
    static const std::map<std::string, Object> objects = readManifest(artFolder);
    return objects;
}

// A picture of the built datafile with its properties.
struct Built {
    // Points into the loaded game datafile; load copies it before a test reads or changes pixels.
    const BITMAP* picture;
    // Holds TIME only, and only when it is non-empty.
    std::map<std::string, std::string> properties;
};

// Every picture of the built datafile but the font's glyphs (the font rules check those), by
// its path in lower case, as the game looks names up.
const std::map<std::string, Built>& pictures() {
    // Built once on first call from the game datafile; the map holds pointers into that datafile's
    // objects.
    static const std::map<std::string, Built> pictures = [] {
        std::map<std::string, Built> found;
        for (const auto& object : BuiltDatafile::game().ofType(DAT_BITMAP)) {
            const std::string path = lowerCase(object.path);
            // rfind with position 0 can only match at the start, so this is a starts-with test.
            if (path.rfind("fonts/", 0) == 0)
                continue;
            Built built{static_cast<const BITMAP*>(object.object->dat), {}};
            // Only TIME is carried over; an empty value is treated as no property.
            const std::string time = datafileProperty(object.object, "TIME");
            if (!time.empty())
                built.properties["TIME"] = time;
            // Two objects whose paths differ only in case collapse into one entry, and the later
            // one wins.
            found[path] = built;
        }
        return found;
    }();
    return pictures;
}

struct BitmapDeleter {
    // unique_ptr calls this only for non-null pointers, so a failed copy needs no special case.
    void operator()(BITMAP* b) const { destroy_bitmap(b); }
};
using BitmapPtr = std::unique_ptr<BITMAP, BitmapDeleter>;

class ArtAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Both checks run once, before any test; the second names the datafile when it holds no
        // pictures outside fonts/.
        ASSERT_TRUE(BuiltDatafile::game().loaded()) << QUORBEL_DATAFILE;
        ASSERT_FALSE(pictures().empty()) << "no pictures in " << QUORBEL_DATAFILE;
    }

    // A copy of the built picture, which the test may keep or change.
    static BitmapPtr load(const std::string& name) {
        auto it = pictures().find(lowerCase(name));
        if (it == pictures().end())
            return nullptr;
        // const_cast only because Allegro's functions take a non-const BITMAP*; the source is read
        // and never written.
        BITMAP* source = const_cast<BITMAP*>(it->second.picture);
        // The copy keeps the source's colour depth, so the pixel values read from it match the
        // built picture. If creation fails, the pointer is null and the callers' ASSERT_TRUE stops
        // the test.
        BITMAP* copy = create_bitmap_ex(bitmap_color_depth(source), source->w, source->h);
        if (copy)
            blit(source, copy, 0, 0, 0, 0, source->w, source->h);
        return BitmapPtr(copy);
    }

    // The frames "prefix0", "prefix1", ... that exist, up to the first gap.
    static std::vector<std::string> frames(const std::string& prefix) {
        std::vector<std::string> names;
        const std::string lower = lowerCase(prefix);
        // names.size() is the next index to look for. With prefix0, prefix1 and prefix3 present,
        // the loop stops at 2 and returns two names.
        while (pictures().count(lower + std::to_string(names.size())))
            names.push_back(lower + std::to_string(names.size()));
        return names;
    }
};

bool powerOfTwo(int n) {
    // n & (n - 1) clears the lowest set bit and leaves 0 only when a single bit was set: 64 & 63
    // is 0, while 48 & 47 is 32. Zero and negatives are rejected first.
    return n > 0 && (n & (n - 1)) == 0;
}

// Div48 accepts any frame count that divides 48: 1, 2, 3, 4, 6, 8, 12, 16, 24 or 48.
enum class Count { One, Div48, Exactly, AtLeast, Any };

struct FolderRule {
    // Folder path with a trailing slash; it is looked up in lower case, so the table's mixed case
    // does not matter.
    const char* prefix;
    Count count;
    int frames; // for Exactly and AtLeast
    int width;  // 0: any; negative: at most -width
    int height; // the same
    bool timed; // every frame has a TIME above 0
};

// Encodes an upper bound as a negative size for sizeFits: atMost(47) is -47, which accepts any
// side up to 47.
constexpr int atMost(int n) {
    return -n;
}

// Every folder the game draws, with what the drawing code needs of it.
const FolderRule folderRules[] = {
    {"BALLS/BLACK/", Count::Div48, 0, 32, 32, false},
    {"BALLS/BLUE/", Count::Div48, 0, 32, 32, false},
    {"BALLS/CYAN/", Count::Div48, 0, 32, 32, false},
    {"BALLS/GREEN/", Count::Div48, 0, 32, 32, false},
    {"BALLS/PURPLE/", Count::Div48, 0, 32, 32, false},
    {"BALLS/RED/", Count::Div48, 0, 32, 32, false},
    {"BALLS/WHITE/", Count::Div48, 0, 32, 32, false},
    {"BALLS/YELLOW/", Count::Div48, 0, 32, 32, false},
    {"BALLS/CENTER/", Count::Div48, 0, 32, 32, false},
    {"BALLS/ERASE/", Count::Div48, 0, 32, 32, false},
    {"BALLS/SELECTED/", Count::Div48, 0, 32, 32, false},
    {"BALLS/LIGHTING/", Count::Div48, 0, 32, 32, false},
    {"BONUS/BANANAS/", Count::Div48, 0, 32, 32, false},
    {"BONUS/CHEESE/", Count::Div48, 0, 32, 32, false},
    {"BONUS/COIN1/", Count::Div48, 0, 32, 32, false},
    {"BONUS/COIN5/", Count::Div48, 0, 32, 32, false},
    {"BONUS/GRAPES/", Count::Div48, 0, 32, 32, false},
    {"BONUS/PAWICON/", Count::Div48, 0, 32, 32, false},
    {"BONUS/STRAWBERRY/", Count::Div48, 0, 32, 32, false},
    {"MISC/RESERVED/", Count::Div48, 0, 32, 32, false},
    {"BONUS/PIT/", Count::Exactly, 7, atMost(32), atMost(32), false},
    {"GAMEPLAY/MOUSE_RUNNING/", Count::Exactly, 8, atMost(47), atMost(47), true},
    {"GAMEPLAY/MOUSE_STANDING/", Count::AtLeast, 1, atMost(47), atMost(47), true},
    {"GAMEPLAY/MOUSE_FLYING/", Count::AtLeast, 1, atMost(47), atMost(47), false},
    {"GAMEPLAY/MOUSE_FALLING/", Count::AtLeast, 1, atMost(47), atMost(47), false},
    {"GAMEPLAY/MOUSE_KILLED/", Count::AtLeast, 1, atMost(47), atMost(47), false},
    {"GAMEPLAY/MOUSE_HOLE/", Count::AtLeast, 2, 0, 0, true},
    {"GAMEPLAY/BONUS/TALLYCROSS/", Count::AtLeast, 1, atMost(47), atMost(47), false},
    {"bg/01_slice/", Count::One, 0, 112, 67, false},
    {"bg/02_slice/", Count::One, 0, 112, 67, false},
    {"bg/03_slice/", Count::One, 0, 112, 67, false},
    {"bg/04_slice/", Count::One, 0, 112, 67, false},
    {"bg/05_slice/", Count::One, 0, 112, 67, false},
    {"bg/06_slice/", Count::One, 0, 112, 67, false},
    {"CANNON/ROTO/", Count::AtLeast, 1, 88, 88, false},
    {"CANNON/BASE/", Count::AtLeast, 1, 100, 100, false},
    {"CANNON/TARGET/", Count::AtLeast, 1, 28, 0, false},
    {"HUD/BACKGROUND/", Count::AtLeast, 1, 640, 177, false},
    {"HUD/SLOT/BACKGROUNDL/", Count::AtLeast, 1, 0, 0, false},
    {"HUD/SLOT/BACKGROUNDR/", Count::AtLeast, 1, 0, 0, false},
    {"HUD/SLOT/LIGHT/", Count::AtLeast, 1, 0, 0, false},
    {"HUD/SLOT/TIMER/", Count::AtLeast, 1, 64, 64, false},
    {"HUD/SCORE/", Count::AtLeast, 1, 0, 0, false},
    {"HUD/COMBO/", Count::AtLeast, 1, 0, 0, false},
    {"HUD/READY/", Count::AtLeast, 1, 256, 0, false},
    {"HUD/GO/", Count::AtLeast, 1, 256, 0, false},
    {"misc/paused/", Count::AtLeast, 1, 250, 0, false},
    {"GAMEPLAY/TIME_UP/", Count::AtLeast, 1, 0, 0, false},
    {"GAMEPLAY/TARGETTING/", Count::AtLeast, 1, 0, 0, false},
    {"SMILEYS/DUMB/", Count::AtLeast, 1, 0, 0, false},
    {"SMILEYS/AVERAGE_OFFENSE/", Count::AtLeast, 1, 0, 0, false},
    {"SMILEYS/AVERAGE_DEFENSE/", Count::AtLeast, 1, 0, 0, false},
    {"SMILEYS/SMART_OFFENSE/", Count::AtLeast, 1, 0, 0, false},
    {"SMILEYS/SMART_DEFENSE/", Count::AtLeast, 1, 0, 0, false},
    {"MISC/MOUSE/", Count::AtLeast, 1, 32, 0, false},
    {"MISC/MOUSE/LMB/", Count::AtLeast, 1, 32, 0, false},
    {"MISC/MOUSE/RMB/", Count::AtLeast, 1, 32, 0, false},
    {"MISC/ARROW/LEFT/", Count::AtLeast, 1, 0, 0, false},
    {"MISC/ARROW/RIGHT/", Count::AtLeast, 1, 0, 0, false},
    {"HUD/PRESS/", Count::AtLeast, 1, atMost(64), 0, false},
    {"HUD/SLIDE/", Count::AtLeast, 1, atMost(64), 0, false},
    {"MISC/GOOD/", Count::AtLeast, 1, 0, 0, false},
    {"MISC/SWAPARROW/", Count::AtLeast, 1, 0, 0, false},
    {"MISC/TAB/LIT/", Count::AtLeast, 1, 0, 0, false},
    {"MISC/TAB/UNLIT/", Count::AtLeast, 1, 0, 0, false},
    {"misc/level complete/", Count::AtLeast, 1, 512, 0, false},
    {"misc/star/lit/", Count::AtLeast, 1, 24, 24, false},
    {"misc/star/dim/", Count::AtLeast, 1, 24, 24, false},
    {"misc/highscore/local/", Count::AtLeast, 1, 0, atMost(30), false},
    {"gui/background/", Count::AtLeast, 1, 0, 0, false},
    {"gui/borders/hwall/", Count::AtLeast, 1, 0, 16, false},
    {"gui/borders/vwall/", Count::AtLeast, 1, 16, 0, false},
    {"gui/borders/corner/", Count::AtLeast, 1, 64, 64, false},
    {"gui/titlebar/left/", Count::AtLeast, 1, 32, 36, false},
    {"gui/titlebar/center/", Count::AtLeast, 1, 32, 36, false},
    {"gui/titlebar/right/", Count::AtLeast, 1, 32, 36, false},
    {"GUI/BUTTON/INACTIVE/LEFT/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/BUTTON/INACTIVE/CENTER/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/BUTTON/INACTIVE/RIGHT/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/BUTTON/HOVER/LEFT/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/BUTTON/HOVER/CENTER/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/BUTTON/HOVER/RIGHT/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/BUTTON/ACTIVE/LEFT/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/BUTTON/ACTIVE/CENTER/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/BUTTON/ACTIVE/RIGHT/", Count::AtLeast, 1, 0, 64, false},
    {"GUI/MINIBUTTON/INACTIVE/", Count::AtLeast, 1, 32, 32, false},
    {"GUI/MINIBUTTON/HOVER/", Count::AtLeast, 1, 32, 32, false},
    {"GUI/MINIBUTTON/ACTIVE/", Count::AtLeast, 1, 32, 32, false},
    {"GUI/CHECKBOX/ON/", Count::AtLeast, 1, 32, 32, false},
    {"GUI/CHECKBOX/OFF/", Count::AtLeast, 1, 32, 32, false},
    {"GUI/SLIDER/LEFT/", Count::AtLeast, 1, 16, 0, false},
    {"GUI/SLIDER/CENTER/", Count::AtLeast, 1, 16, 0, false},
    {"GUI/SLIDER/METER/", Count::AtLeast, 1, 16, 0, false},
    {"GUI/SLIDER/RIGHT/", Count::AtLeast, 1, atMost(19), 0, false},
    {"GUI/INPUTBOX/LEFT/", Count::AtLeast, 1, 32, 32, false},
    {"GUI/INPUTBOX/CENTER/", Count::AtLeast, 1, 32, 32, false},
    {"GUI/INPUTBOX/RIGHT/", Count::AtLeast, 1, 32, 32, false},
    {"GUI/INPUTBOX/CARET/", Count::AtLeast, 1, 0, 0, false},
    {"GUI/INPUTBOX/ARROW/LEFT/", Count::AtLeast, 1, 32, 0, false},
    {"GUI/INPUTBOX/ARROW/RIGHT/", Count::AtLeast, 1, 32, 0, false},
    {"GUI/LEVEL/ACTIVE/", Count::AtLeast, 1, 276, 83, false},
    {"GUI/LEVEL/INACTIVE/", Count::AtLeast, 1, 276, 83, false},
    {"GUI/LEVEL/THUMBNAIL/BG/", Count::AtLeast, 1, 204, 154, false},
    {"GUI/PROFILE/ACTIVE/", Count::AtLeast, 1, 276, 97, false},
    {"GUI/PROFILE/INACTIVE/", Count::AtLeast, 1, 276, 97, false},
    {"GUI/PROFILE/LOCKED/", Count::AtLeast, 1, 0, 0, false},
    {"GUI/BONUS/ACTIVE/", Count::AtLeast, 1, 276, 83, false},
    {"GUI/BONUS/INACTIVE/", Count::AtLeast, 1, 276, 83, false},
    {"gui/scrollbar/", Count::AtLeast, 1, 0, 0, false},
    {"gui/scrollpoint/", Count::AtLeast, 1, 0, 0, false},
    {"GUI/CURSOR/", Count::AtLeast, 1, atMost(32), atMost(32), true},
    {"GUI/CURSOR/ROLLOVER/", Count::AtLeast, 1, atMost(32), atMost(32), true},
    {"GUI/CURSOR/TEXT/", Count::AtLeast, 1, atMost(32), atMost(32), true},
    {"GUI/CURSOR/HOURGLASS/", Count::AtLeast, 1, atMost(32), atMost(32), true},
    {"gui/logo/", Count::AtLeast, 1, 0, 0, false},
    {"particles/blue/", Count::One, 0, 0, 0, false},
    {"particles/shardcloud/", Count::One, 0, 0, 0, false},
    {"particles/rainbow1/", Count::One, 0, 0, 0, false},
    {"particles/rainbow2/", Count::One, 0, 0, 0, false},
    {"particles/rainbow3/", Count::One, 0, 0, 0, false},
    {"particles/rainbow4/", Count::One, 0, 0, 0, false},
    {"particles/rainbow5/", Count::One, 0, 0, 0, false},
    {"particles/rainbow6/", Count::One, 0, 0, 0, false},
    {"particles/rainbow7/", Count::One, 0, 0, 0, false},
    {"particles/rainbow8/", Count::One, 0, 0, 0, false},
    {"particles/wave/", Count::One, 0, 0, 0, false},
    {"particles/star/", Count::One, 0, 0, 0, false},
    {"particles/newpuff/", Count::One, 0, 0, 0, false},
    {"bg/01/", Count::One, 0, 0, 0, false},
    {"bg/02/", Count::One, 0, 0, 0, false},
    {"bg/03/", Count::One, 0, 0, 0, false},
    {"bg/04/", Count::One, 0, 0, 0, false},
    {"bg/05/", Count::One, 0, 0, 0, false},
    {"bg/06/", Count::One, 0, 0, 0, false},
};

// Reads FolderRule's size encoding: 0 passes anything, a positive rule must match exactly, and a
// negative one is a maximum. With rule -32 a 30-pixel side passes; with rule 32 it fails.
bool sizeFits(int rule, int actual) {
    if (rule == 0)
        return true;
    return rule > 0 ? actual == rule : actual <= -rule;
}

TEST_F(ArtAssets, EveryFolderHasItsFramesSizesAndTimes) {
    for (const FolderRule& rule : folderRules) {
        SCOPED_TRACE(rule.prefix);
        // Frames are found from prefix0 upward, so a missing first frame gives n = 0.
        auto names = frames(rule.prefix);
        int n = int(names.size());
        // This ASSERT ends the whole test at the first folder with no frames, so the folders after
        // it go unchecked.
        ASSERT_GE(n, 1);
        switch (rule.count) {
        case Count::One:
            EXPECT_EQ(n, 1);
            break;
        case Count::Div48:
            // Five frames fail, since 48 % 5 is 3; six frames pass.
            EXPECT_EQ(48 % n, 0) << n << " frames";
            break;
        case Count::Exactly:
            EXPECT_EQ(n, rule.frames);
            break;
        case Count::AtLeast:
            EXPECT_GE(n, rule.frames);
            break;
        case Count::Any:
            break;
        }
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            BitmapPtr picture = load(name);
            ASSERT_TRUE(picture);
            EXPECT_TRUE(sizeFits(rule.width, picture->w)) << "width " << picture->w;
            EXPECT_TRUE(sizeFits(rule.height, picture->h)) << "height " << picture->h;
            // frames returns lower-case names, which are exactly the keys of pictures(), so at
            // cannot miss.
            const auto& properties = pictures().at(name).properties;
            if (rule.timed) {
                ASSERT_TRUE(properties.count("TIME"));
                // atoi gives 0 for text that is not a number, so such a TIME fails like a zero
                // one.
                EXPECT_GT(std::atoi(properties.at("TIME").c_str()), 0);
            }
        }
    }
}

TEST_F(ArtAssets, FoldersHaveNoGapsAndNoStrayNames) {
    std::set<std::string> known;
    // Prefixes are lower-cased to compare with the keys of pictures().
    for (const FolderRule& rule : folderRules)
        known.insert(lowerCase(rule.prefix));
    for (const auto& [name, object] : pictures()) {
        // A name such as gui/borders/hwall/0 splits into prefix gui/borders/hwall/ and number 0. A
        // name without any slash gets an empty prefix, since npos + 1 wraps to 0.
        auto slash = name.rfind('/');
        std::string prefix = name.substr(0, slash + 1);
        std::string number = name.substr(slash + 1);
        EXPECT_TRUE(known.count(prefix)) << name << " is not a folder the game draws";
        // The part after the last slash must be a non-empty run of digits.
        EXPECT_FALSE(number.empty() || number.find_first_not_of("0123456789") != number.npos)
            << name;
        // frames counts only the unbroken run from 0. With x/0, x/1 and x/3 present it is 2, so
        // x/3 fails.
        EXPECT_LT(std::stoul(number), frames(prefix).size()) << name << " follows a gap";
    }
    // Left out on purpose: the appended datafile holds every picture, the quit button draws
    // the mini button, and the sliding page's cursor must draw nothing.
    for (const char* absent : {"PRELOAD/LIST", "MISC/QUITBUTTON/0", "GUI/CURSOR/NONE/0"})
        EXPECT_EQ(BuiltDatafile::game().find(absent), nullptr) << absent;
}

TEST_F(ArtAssets, PicturesAre32BitWithTheMaskColourWhereTransparent) {
    // The mask colour with alpha 0; any other pixel with alpha 0 counts against the picture.
    const int mask = makeacol32(255, 0, 255, 0);
    for (const auto& [name, object] : pictures()) {
        SCOPED_TRACE(name);
        BitmapPtr picture = load(name);
        ASSERT_TRUE(picture);
        // ASSERT stops the whole test at the first picture that is not 32-bit, since alpha is only
        // read from 32-bit pixels here.
        ASSERT_EQ(bitmap_color_depth(picture.get()), 32);
        int transparentButNotMask = 0;
        for (int y = 0; y < picture->h; ++y)
            for (int x = 0; x < picture->w; ++x) {
                int c = getpixel(picture.get(), x, y);
                // Counting instead of asserting per pixel keeps the failure to one message per
                // picture.
                if (geta32(c) == 0 && c != mask)
                    ++transparentButNotMask;
            }
        EXPECT_EQ(transparentButNotMask, 0);
    }
}

// Fraction of fully transparent pixels in a rectangle.
double clearShare(BITMAP* b, int x0, int y0, int w, int h) {
    int clear = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            clear += geta32(getpixel(b, x, y)) == 0;
    return double(clear) / (w * h);
}

TEST_F(ArtAssets, OpaquePicturesHaveNoTransparentPixel) {
    std::vector<std::string> opaque = {"gui/background/0"};
    // bg/0 plus a single digit: six worlds, each with a full background and a slice, so the list
    // holds 13 names.
    for (int w = 1; w <= 6; ++w) {
        opaque.push_back("bg/0" + std::to_string(w) + "/0");
        opaque.push_back("bg/0" + std::to_string(w) + "_slice/0");
    }
    for (const auto& name : opaque) {
        SCOPED_TRACE(name);
        BitmapPtr picture = load(name);
        ASSERT_TRUE(picture);
        int translucent = 0;
        for (int y = 0; y < picture->h; ++y)
            for (int x = 0; x < picture->w; ++x)
                translucent += geta32(getpixel(picture.get(), x, y)) != 255;
        EXPECT_EQ(translucent, 0);
    }
    // Backgrounds turn about the screen point (320, 60): a square reaching the far corners.
    for (int w = 1; w <= 6; ++w) {
        BitmapPtr picture = load("bg/0" + std::to_string(w) + "/0");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->w, picture->h);
        // The farthest screen corners, (0, 479) and (639, 479), lie about 528 px from (320, 60). A
        // square turned about its centre always covers the disc of half its side, so a side of
        // 1060 leaves a radius of 530.
        EXPECT_GE(picture->w, 1060);
    }
}

TEST_F(ArtAssets, TilesAndPieTexturesFitTheirDrawing) {
    struct Case {
        const char* name;
        bool squareTile; // tiled both ways: both sides a power of two
        bool longSide;   // a wall: the long side a power of two
        bool pie;        // drawn as a pie: square power of two, the same upside down
    };
    const Case cases[] = {
        {"gui/background/0", true, false, false},    {"gui/borders/hwall/0", false, true, false},
        {"gui/borders/vwall/0", false, true, false}, {"HUD/SLOT/TIMER/0", false, false, true},
        {"BONUS/PIT/6", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapPtr b = load(c.name);
        ASSERT_TRUE(b);
        // Pies are checked here for power-of-two sides, and for being square further down.
        if (c.squareTile || c.pie) {
            EXPECT_TRUE(powerOfTwo(b->w));
            EXPECT_TRUE(powerOfTwo(b->h));
        }
        if (c.longSide) {
            // Walls only need their long side to be a power of two; the short side may be any
            // size.
            EXPECT_TRUE(powerOfTwo(std::max(b->w, b->h)));
        }
        if (c.pie) {
            EXPECT_EQ(b->w, b->h);
            int differing = 0;
            // Row y is compared with its mirror, row h - 1 - y, over the top half; power-of-two
            // heights above 1 are even, so every row is paired once.
            for (int y = 0; y < b->h / 2; ++y)
                for (int x = 0; x < b->w; ++x)
                    differing += getpixel(b.get(), x, y) != getpixel(b.get(), x, b->h - 1 - y);
            EXPECT_EQ(differing, 0);
        }
    }
    for (const FolderRule& rule : folderRules) {
        // Every particles/ folder of the table is checked through its frame 0.
        if (std::string(rule.prefix).rfind("particles/", 0) != 0)
            continue;
        SCOPED_TRACE(rule.prefix);
        BitmapPtr b = load(std::string(rule.prefix) + "0");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->w, b->h);
        EXPECT_TRUE(powerOfTwo(b->w));
    }
}

TEST_F(ArtAssets, PiecesLeaveRoomWhereOthersAreDrawn) {
    // The level entry's slice is drawn under it, right-aligned 10 pixels from the row's end.
    for (const char* name : {"GUI/LEVEL/ACTIVE/0", "GUI/LEVEL/INACTIVE/0"}) {
        SCOPED_TRACE(name);
        BitmapPtr b = load(name);
        ASSERT_TRUE(b);
        // The 112 × 67 rectangle has the size of the bg slice pictures and must be wholly clear;
        // the 130-pixel-wide area to its left must be almost wholly drawn, under 5% clear.
        EXPECT_EQ(clearShare(b.get(), 150, 8, 112, 67), 1.0);
        EXPECT_LT(clearShare(b.get(), 8, 8, 130, 67), 0.05);
    }
    // The glint over the marbles is drawn by a renderer that ignores per-pixel alpha.
    BitmapPtr glint = load("BALLS/LIGHTING/0");
    ASSERT_TRUE(glint);
    int partial = 0, opaque = 0;
    for (int y = 0; y < glint->h; ++y)
        for (int x = 0; x < glint->w; ++x) {
            int a = geta32(getpixel(glint.get(), x, y));
            // Alpha strictly between 0 and 255 counts as partial.
            partial += a != 0 && a != 255;
            opaque += a == 255;
        }
    EXPECT_EQ(partial, 0);
    // Requiring at least one opaque pixel keeps an empty picture from passing.
    EXPECT_GT(opaque, 0);
    // Button faces are centred on row 32, where the label is centred.
    for (const char* look : {"INACTIVE", "HOVER", "ACTIVE"}) {
        SCOPED_TRACE(look);
        BitmapPtr b = load(std::string("GUI/BUTTON/") + look + "/CENTER/0");
        ASSERT_TRUE(b);
        int top = -1, bottom = -1;
        for (int y = 0; y < b->h; ++y)
            if (geta32(getpixel(b.get(), b->w / 2, y)) > 0) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        // Midpoint of the drawn span: rows 4 to 59 give 31.5. If nothing is drawn, both stay -1,
        // the midpoint is -1, and the check fails.
        EXPECT_NEAR((top + bottom) / 2.0, 32.0, 3.0);
    }
    // Cursors are drawn with their top-left pixel at the pointer: the pointing tip is there.
    for (const char* name : {"GUI/CURSOR/0", "GUI/CURSOR/ROLLOVER/0", "GUI/CURSOR/TEXT/0"}) {
        SCOPED_TRACE(name);
        BitmapPtr b = load(name);
        ASSERT_TRUE(b);
        // The 3 × 3 corner must hold at least one pixel that is not fully clear.
        EXPECT_LT(clearShare(b.get(), 0, 0, 3, 3), 1.0);
    }
}

// Colours as the eye and the colour-vision simulations see them --------------------------------

using Rgb = std::array<double, 3>;

// Euclidean distance in 0–255 RGB, so black to white is about 441.7.
double distance(const Rgb& a, const Rgb& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

Rgb colourAt(BITMAP* b, int x, int y) {
    // Alpha is ignored; callers choose which pixels count.
    const int c = getpixel(b, x, y);
    return {double(getr32(c)), double(getg32(c)), double(getb32(c))};
}

// The mean colour of the opaque pixels of a picture whose centre lies between two radii.
Rgb meanColour(BITMAP* b, double inner, double outer) {
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) {
            // Measured from pixel centres: in a 32 × 32 picture the corner pixel lies about 21.9
            // from the middle at (16, 16).
            const double d = std::hypot(x + 0.5 - b->w / 2.0, y + 0.5 - b->h / 2.0);
            if (d < inner || d > outer || geta32(getpixel(b, x, y)) != 255)
                continue;
            const Rgb c = colourAt(b, x, y);
            for (int k = 0; k < 3; ++k)
                sum[k] += c[k];
            ++n;
        }
    for (double& v : sum)
        v /= std::max(n, 1);
    return sum;
}

enum class Vision { Greyscale, Protanopia, Deuteranopia, Tritanopia };

double toLinear(double c) {
    // Maps 0–255 to 0–1 and undoes the sRGB curve: 128 becomes about 0.216.
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double c) {
    // The matrices can push a channel below 0 or above 1, so it is clamped before the curve is
    // reapplied.
    c = std::clamp(c, 0.0, 1.0);
    return 255.0 * (c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055);
}

// The colour as seen in greyscale or with a full dichromacy (the simulation matrices of
// Machado, Oliveira and Fernandes, 2009, applied to linear RGB).
Rgb seenWith(Vision vision, const Rgb& c) {
    if (vision == Vision::Greyscale) {
        // Greyscale is luma weighted on the encoded 0–255 values, without linearising.
        const double grey = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        return {grey, grey, grey};
    }
    static const double protan[3][3] = {{0.152286, 1.052583, -0.204868},
                                        {0.114503, 0.786281, 0.099216},
                                        {-0.003882, -0.048116, 1.051998}};
    static const double deutan[3][3] = {{0.367322, 0.860646, -0.227968},
                                        {0.280085, 0.672501, 0.047413},
                                        {-0.011820, 0.042940, 0.968881}};
    static const double tritan[3][3] = {{1.255528, -0.076749, -0.178779},
                                        {-0.078411, 0.930809, 0.147602},
                                        {0.004733, 0.691367, 0.303900}};
    // Greyscale has already returned, so the last branch is reached only for Tritanopia.
    const auto& m = vision == Vision::Protanopia     ? protan
                    : vision == Vision::Deuteranopia ? deutan
                                                     : tritan;
    const Rgb l{toLinear(c[0]), toLinear(c[1]), toLinear(c[2])};
    Rgb out{};
    for (int i = 0; i < 3; ++i)
        out[i] = fromLinear(m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2]);
    return out;
}

TEST_F(ArtAssets, EveryPairOfBallColoursStaysApartForColourBlindPlayersAndInGreyscale) {
    // The glass between the outline and the symbol is what tells a ball's colour.
    const char* colours[] = {"BLACK", "BLUE", "CYAN", "GREEN", "PURPLE", "RED", "WHITE", "YELLOW"};
    std::map<std::string, Rgb> glass;
    for (const char* colour : colours) {
        BitmapPtr b = load(std::string("BALLS/") + colour + "/0");
        ASSERT_TRUE(b) << colour;
        // The ring from 9.5 to 13 px about the picture's middle.
        glass[colour] = meanColour(b.get(), 9.5, 13.0);
    }
    const std::pair<Vision, const char*> visions[] = {{Vision::Greyscale, "greyscale"},
                                                      {Vision::Protanopia, "protanopia"},
                                                      {Vision::Deuteranopia, "deuteranopia"},
                                                      {Vision::Tritanopia, "tritanopia"}};
    // Eight colours make 28 pairs, checked under four visions: 112 distances, each at least 20 on
    // the 0–255 RGB scale.
    for (const auto& [vision, label] : visions)
        for (auto a = glass.begin(); a != glass.end(); ++a)
            for (auto b = std::next(a); b != glass.end(); ++b)
                EXPECT_GE(distance(seenWith(vision, a->second), seenWith(vision, b->second)), 20.0)
                    << a->first << " and " << b->first << " in " << label;
}

// CIE L*a*b* (D65) of an sRGB colour.
Rgb labOf(const Rgb& c) {
    const double r = toLinear(c[0]), g = toLinear(c[1]), b = toLinear(c[2]);
    // Linear sRGB to XYZ, with X and Z divided by the D65 white's X and Z. White then gives 1 in
    // all three, and so L* 100 with a* and b* 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) {
        // Cube root above 216/24389 (about 0.008856) and a straight line below, so very dark
        // colours keep a finite slope.
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double degrees(double radians) {
    return radians * 180.0 / M_PI;
}

double radians(double degrees) {
    return degrees * M_PI / 180.0;
}

// The CIEDE2000 colour difference of two sRGB colours.
double ciede2000(const Rgb& first, const Rgb& second) {
    const Rgb one = labOf(first), two = labOf(second);
    // Mean chroma of the two colours, taken before the a* correction.
    const double cMean = (std::hypot(one[1], one[2]) + std::hypot(two[1], two[2])) / 2;
    const double g =
        0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + std::pow(25, 7))));
    const double a1 = one[1] * (1 + g), a2 = two[1] * (1 + g);
    const double c1 = std::hypot(a1, one[2]), c2 = std::hypot(a2, two[2]);
    auto hue = [](double b, double a) {
        const double h = degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    // Hue is taken as 0 when chroma is 0, where atan2 would give a meaningless angle.
    const double h1 = c1 ? hue(one[2], a1) : 0, h2 = c2 ? hue(two[2], a2) : 0;
    double dh = 0;
    // The hue step is wrapped into -180..180, so hues 350 and 10 give 20, not -340; with either
    // chroma 0 it stays 0.
    if (c1 * c2 != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dL = two[0] - one[0], dC = c2 - c1;
    const double dH = 2 * std::sqrt(c1 * c2) * std::sin(radians(dh) / 2);
    const double l = (one[0] + two[0]) / 2, c = (c1 + c2) / 2;
    // Mean hue is the plain mean when the hues lie within 180 of each other, otherwise a mean
    // taken across 0/360: 350 and 10 sum to 360 and give 0. With a zero chroma the sum is kept
    // unhalved.
    double h = h1 + h2;
    if (c1 * c2 != 0) {
        if (std::abs(h1 - h2) <= 180)
            h /= 2;
        else
            h = h < 360 ? (h + 360) / 2 : (h - 360) / 2;
    }
    // Hue-dependent weight for the hue difference.
    const double t = 1 - 0.17 * std::cos(radians(h - 30)) + 0.24 * std::cos(radians(2 * h)) +
                     0.32 * std::cos(radians(3 * h + 6)) - 0.20 * std::cos(radians(4 * h - 63));
    // Lightness weight: 1 at L* 50 and growing towards both ends.
    const double sL = 1 + 0.015 * (l - 50) * (l - 50) / std::sqrt(20 + (l - 50) * (l - 50));
    const double sC = 1 + 0.045 * c, sH = 1 + 0.015 * c * t;
    // Rotation term, largest for hues near 275 and high chroma; it couples the chroma and hue
    // differences.
    const double rT = -2 * std::sqrt(std::pow(c, 7) / (std::pow(c, 7) + std::pow(25, 7))) *
                      std::sin(radians(60 * std::exp(-std::pow((h - 275) / 25, 2))));
    return std::sqrt((dL / sL) * (dL / sL) + (dC / sC) * (dC / sC) + (dH / sH) * (dH / sH) +
                     rT * (dC / sC) * (dH / sH));
}

const char* const ballColours[] = {"BLACK",  "BLUE", "CYAN",  "GREEN",
                                   "PURPLE", "RED",  "WHITE", "YELLOW"};

// The glass between the outline and the symbol: what tells a ball's colour.
std::map<std::string, Rgb> ballBodies() {
    std::map<std::string, Rgb> glass;
    for (const char* colour : ballColours) {
        // Reads the cached picture directly, without a copy. A missing colour is left out, so
        // callers compare the map's size with the eight names.
        auto it = pictures().find(lowerCase(std::string("BALLS/") + colour + "/0"));
        if (it == pictures().end())
            continue;
        // const_cast only to fit getpixel's signature; meanColour only reads.
        glass[colour] = meanColour(const_cast<BITMAP*>(it->second.picture), 9.5, 13.0);
    }
    return glass;
}

TEST_F(ArtAssets, CiedeTwoThousandGivesThePublishedDifferences) {
    // Pairs from Sharma, Wu and Dalal's test data, given here as sRGB through their Lab: the
    // figure must come out whatever the hue wraps.
    EXPECT_NEAR(ciede2000({255, 255, 255}, {255, 255, 255}), 0.0, 1e-9);
    // Black and white differ only in L*, from 0 to 100.
    EXPECT_NEAR(ciede2000({0, 0, 0}, {255, 255, 255}), 100.0, 0.01);
    // Red and blue lie more than 180° apart in hue, so they take the wrapping branches; red and
    // green do not.
    EXPECT_NEAR(ciede2000({255, 0, 0}, {0, 0, 255}), 52.88, 0.05);
    EXPECT_NEAR(ciede2000({255, 0, 0}, {0, 255, 0}), 86.61, 0.05);
}

TEST_F(ArtAssets, EveryPairOfBallBodiesIsTwelveApartInCiedeTwoThousandForEveryVision) {
    const auto glass = ballBodies();
    // ASSERT_EQ stops the test if any ball picture is missing, so the pairs below cover all eight
    // colours.
    ASSERT_EQ(glass.size(), std::size(ballColours));
    const std::pair<const char*, std::optional<Vision>> visions[] = {
        {"normal vision", std::nullopt},
        {"protanopia", Vision::Protanopia},
        {"deuteranopia", Vision::Deuteranopia},
        {"tritanopia", Vision::Tritanopia}};
    for (const auto& [label, vision] : visions)
        for (auto a = glass.begin(); a != glass.end(); ++a)
            for (auto b = std::next(a); b != glass.end(); ++b) {
                // Normal vision compares the colours unchanged.
                const Rgb x = vision ? seenWith(*vision, a->second) : a->second;
                const Rgb y = vision ? seenWith(*vision, b->second) : b->second;
                EXPECT_GE(ciede2000(x, y), 12.0)
                    << a->first << " and " << b->first << " in " << label;
            }
}

TEST_F(ArtAssets, EveryBallStandsApartFromTheColoursThatCoverEachWorldsPlate) {
    // The board can lie anywhere within about 410 px of the background's turning point; the
    // colours that cover at least 2% of that disc (taken in steps of 16 levels a channel) are
    // the plate a ball is seen on.
    const auto glass = ballBodies();
    ASSERT_EQ(glass.size(), std::size(ballColours));
    for (int w = 1; w <= 6; ++w) {
        SCOPED_TRACE("world " + std::to_string(w));
        BitmapPtr b = load("bg/0" + std::to_string(w) + "/0");
        ASSERT_TRUE(b);
        // Per bin: the number of samples and the sum of their colours.
        std::map<int, std::pair<int, Rgb>> bins;
        int all = 0;
        // Every third pixel each way, within 410 px of the picture's middle.
        for (int y = 0; y < b->h; y += 3)
            for (int x = 0; x < b->w; x += 3) {
                if (std::hypot(x - b->w / 2.0, y - b->h / 2.0) > 410)
                    continue;
                const Rgb c = colourAt(b.get(), x, y);
                auto& [count, sum] =
                    bins[int(c[0]) / 16 * 256 + int(c[1]) / 16 * 16 + int(c[2]) / 16];
                ++count;
                for (int k = 0; k < 3; ++k)
                    sum[k] += c[k];
                ++all;
            }
        for (const auto& [bin, entry] : bins) {
            const auto& [count, sum] = entry;
            // A bin with under 2% of all samples is too small to count as a plate.
            if (count < 0.02 * all)
                continue;
            // The plate colour is the bin's mean, not the bin's corner value.
            const Rgb plate{sum[0] / count, sum[1] / count, sum[2] / count};
            for (const auto& [colour, body] : glass)
                EXPECT_GE(ciede2000(body, plate), 15.0)
                    << colour << " on a plate colour (" << plate[0] << ", " << plate[1] << ", "
                    << plate[2] << ") covering " << 100.0 * count / all << "%";
        }
    }
}

TEST_F(ArtAssets, PiecesTheBoardTurnsHaveNoHalfClearPixelOnTheirRim) {
    // Turned and sampled nearest, a rim pixel that is neither clear nor opaque becomes a
    // speckled fringe (and the software renderer draws it fully opaque).
    std::vector<std::string> names;
    for (const char* prefix : {"BALLS/BLACK/",
                               "BALLS/BLUE/",
                               "BALLS/CYAN/",
                               "BALLS/GREEN/",
                               "BALLS/PURPLE/",
                               "BALLS/RED/",
                               "BALLS/WHITE/",
                               "BALLS/YELLOW/",
                               "BALLS/CENTER/",
                               "BALLS/ERASE/",
                               "BONUS/BANANAS/",
                               "BONUS/CHEESE/",
                               "BONUS/COIN1/",
                               "BONUS/COIN5/",
                               "BONUS/GRAPES/",
                               "BONUS/PAWICON/",
                               "BONUS/STRAWBERRY/",
                               "MISC/RESERVED/",
                               "GAMEPLAY/MOUSE_RUNNING/",
                               "GAMEPLAY/MOUSE_STANDING/",
                               "GAMEPLAY/MOUSE_FLYING/",
                               "GAMEPLAY/MOUSE_FALLING/",
                               "GAMEPLAY/MOUSE_KILLED/",
                               "GAMEPLAY/MOUSE_HOLE/"})
        for (const auto& name : frames(prefix))
            names.push_back(name);
    // Frames 0 to 5 of bonus/pit; its frame 6 is the pie checked in
    // TilesAndPieTexturesFitTheirDrawing.
    for (int theme = 0; theme < 6; ++theme)
        names.push_back("bonus/pit/" + std::to_string(theme));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        BitmapPtr b = load(name);
        ASSERT_TRUE(b);
        auto alpha = [&](int x, int y) {
            // Pixels outside the picture read as clear, so an edge pixel always counts as rim.
            return x < 0 || y < 0 || x >= b->w || y >= b->h ? 0 : geta32(getpixel(b.get(), x, y));
        };
        int fringe = 0;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) {
                const int a = alpha(x, y);
                // A rim pixel has at least one clear pixel among its four neighbours.
                const bool rim =
                    !alpha(x - 1, y) || !alpha(x + 1, y) || !alpha(x, y - 1) || !alpha(x, y + 1);
                fringe += a != 0 && a != 255 && rim;
            }
        EXPECT_EQ(fringe, 0) << "half-clear rim pixels";
    }
}

TEST_F(ArtAssets, PiecesThatShareTheBoardDoNotLookAlike) {
    // Different base colours, or clearly different outlines.
    const std::pair<const char*, const char*> pairs[] = {
        {"BALLS/CENTER/0", "BALLS/YELLOW/0"}, {"BONUS/COIN1/0", "BALLS/YELLOW/0"},
        {"BONUS/COIN1/0", "BALLS/CENTER/0"},  {"BONUS/COIN5/0", "BONUS/COIN1/0"},
        {"BONUS/PAWICON/0", "BALLS/BLUE/0"},  {"BONUS/PAWICON/0", "BALLS/PURPLE/0"},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first) + " and " + second);
        BitmapPtr a = load(first), b = load(second);
        // Both pictures must exist; the checks below read their first 32 rows and columns.
        ASSERT_TRUE(a && b);
        int shapeDiffers = 0;
        // Compares the 32 × 32 coverage masks, with alpha 128 as the threshold; 80 of the 1024
        // pixels differing is enough.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                shapeDiffers += (geta32(getpixel(a.get(), x, y)) >= 128) !=
                                (geta32(getpixel(b.get(), x, y)) >= 128);
        // Radius 99 takes in the whole 32-pixel picture, so this is the mean of all its opaque
        // pixels.
        const double colour = distance(meanColour(a.get(), 0, 99), meanColour(b.get(), 0, 99));
        EXPECT_TRUE(colour >= 45.0 || shapeDiffers >= 80)
            << "mean colours " << colour << " apart, outlines differ in " << shapeDiffers;
    }
}

TEST_F(ArtAssets, EachWorldShowsItsDetailWhereThePlayerSeesItAndLooksItsOwn) {
    // In play the background turns about its middle and the screen above the HUD shows it
    // out to about 420 px; the board covers the middle, so detail belongs in between.
    std::vector<Rgb> seen;
    for (int w = 1; w <= 6; ++w) {
        SCOPED_TRACE("world " + std::to_string(w));
        BitmapPtr b = load("bg/0" + std::to_string(w) + "/0");
        ASSERT_TRUE(b);
        // Mean colour of the 250–410 px ring, with every pixel counted.
        const Rgb ring = meanColour(b.get(), 250, 410);
        int standOut = 0, all = 0;
        for (int y = 0; y < b->h; y += 2)
            for (int x = 0; x < b->w; x += 2) {
                const double d = std::hypot(x - b->w / 2.0, y - b->h / 2.0);
                if (d < 250 || d > 410)
                    continue;
                ++all;
                // A sample stands out when it is more than 100 from the ring's mean in RGB.
                standOut += distance(colourAt(b.get(), x, y), ring) > 100;
            }
        EXPECT_GE(double(standOut) / all, 0.025) << "a plain texture where it shows";
        // Each world's mean within 420 px; six worlds give 15 pairs, each of which must be 45
        // apart or more.
        seen.push_back(meanColour(b.get(), 0, 420));
    }
    for (std::size_t a = 0; a < seen.size(); ++a)
        for (std::size_t b = a + 1; b < seen.size(); ++b)
            EXPECT_GE(distance(seen[a], seen[b]), 45.0)
                << "worlds " << a + 1 << " and " << b + 1 << " look alike";
}

TEST_F(ArtAssets, TheScoreScreenHeadingIsWhollyOnScreenWithItsSparklesClearOfTheLettering) {
    BitmapPtr heading = load("misc/level complete/0");
    ASSERT_TRUE(heading);
    int offScreen = 0;
    for (int y = 0; y < heading->h; ++y)
        for (int x = 0; x < heading->w; ++x) {
            // The heading pixel's position on a 640 × 480 screen; every pixel with any alpha must
            // land on it.
            const int sx = LevelScore::headingX + x, sy = LevelScore::headingY + y;
            offScreen += geta32(getpixel(heading.get(), x, y)) != 0 &&
                         (sx < 0 || sy < 0 || sx >= 640 || sy >= 480);
        }
    EXPECT_EQ(offScreen, 0);
    // The sparkles are 32 px stars scattered 16 px about their origin; the lettering is the
    // pale yellow of the heading's text, between its end stars.
    const int reach = LevelScore::titleStarsY + 16 + 16 - LevelScore::headingY;
    int lettering = 0;
    // min keeps the scan inside the picture, and a negative reach scans no rows. The 64 columns at
    // each end, where the end stars lie, are skipped.
    for (int y = 0; y < std::min(reach, heading->h); ++y)
        for (int x = 64; x < heading->w - 64; ++x) {
            const Rgb c = colourAt(heading.get(), x, y);
            // Lettering is an opaque pixel with red above 240, green above 200 and blue above 60.
            lettering += geta32(getpixel(heading.get(), x, y)) == 255 && c[0] > 240 && c[1] > 200 &&
                         c[2] > 60;
        }
    EXPECT_EQ(lettering, 0) << "sparkles reach down to row " << reach << " of the heading";
}

TEST_F(ArtAssets, AnotherGenerationGivesTheSameBytes) {
    TempFolder fresh;
    // Generates into a fresh temporary folder without the generator's cache, sending all its
    // output to a log that is printed if the command fails.
    std::string command = "python3 '" QUORBEL_SOURCE_DIR "/tools/art/make_art.py' '" +
                          fresh.path() + "' --no-cache > '" + fresh.path() + "log' 2>&1";
    // std::system returns 0 only when the shell command reports success.
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(fresh / "log");
    // The manifests must match byte for byte before the pictures are compared one by one.
    EXPECT_EQ(readFile(fresh / "manifest"), readFile(artFolder + "manifest"));
    ASSERT_FALSE(stagedManifest().empty()) << "no pictures staged in " << artFolder;
    for (const auto& [name, object] : stagedManifest()) {
        // Dropping the artFolder prefix gives the path relative to the staging folder, which names
        // the same file in the fresh folder.
        std::string relative = object.file.substr(artFolder.size());
        // Compared as whole file contents, reporting the manifest name of each file that differs.
        EXPECT_TRUE(readFile(fresh / relative) == readFile(object.file)) << name;
    }
}

} // namespace
