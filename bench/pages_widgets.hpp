// The page of every widget type that bench_pages builds, and what each of its words shows:
// the pictures its widget constructs and the data it reads, for the direct yardstick.
#pragma once

#include <string>
#include <vector>

namespace pagesBench {

// What one element word needs besides its line: pictures of its own, and for lists the
// pictures of each entry with the number of entries.
struct WordPictures {
    // Matched exactly against a line's first word by DirectPage::draw; any word not in the table
    // builds no pictures from it.
    const char* word;
    // Animation name prefixes built once per line; every one of them is drawn.
    std::vector<std::string> own;
    // Built once for each entry, but drawn only for the rows that fit the widget's height.
    std::vector<std::string> perEntry;
    // A fixed count when zero or more. At -1, DirectPage takes the count from the data: the set's
    // levels for LevelSelector and the profile files for ProfileSelector.
    int entries;
};

// Both tables are function-local statics built on the first call and returned by reference after
// that. The five list pictures are shared by ListBox and the three selectors as their own
// pictures.
inline const std::vector<WordPictures>& wordPictures() {
    static const std::vector<std::string> listPictures = {
        "gui/scrollbar/", "gui/scrollpoint/", "gui/minibutton/active/", "gui/minibutton/inactive/",
        "gui/minibutton/hover/"};
    // Window, Logic, OnLoad, Text, Image, Primitive and Timer have no entry here. Image pictures
    // are built in DirectPage::draw, and the other words build no pictures at all on the direct
    // side.
    static const std::vector<WordPictures> table = {
        {"Button",
         {"GUI/BUTTON/INACTIVE/LEFT/", "GUI/BUTTON/INACTIVE/CENTER/", "GUI/BUTTON/INACTIVE/RIGHT/",
          "GUI/BUTTON/ACTIVE/LEFT/", "GUI/BUTTON/ACTIVE/CENTER/", "GUI/BUTTON/ACTIVE/RIGHT/",
          "GUI/BUTTON/HOVER/LEFT/", "GUI/BUTTON/HOVER/CENTER/", "GUI/BUTTON/HOVER/RIGHT/"},
         {},
         0},
        {"MiniButton",
         {"GUI/MINIBUTTON/INACTIVE/", "GUI/MINIBUTTON/ACTIVE/", "GUI/MINIBUTTON/HOVER/"},
         {},
         0},
        {"CheckBox",
         {"GUI/MINIBUTTON/INACTIVE/", "GUI/MINIBUTTON/ACTIVE/", "GUI/MINIBUTTON/HOVER/",
          "GUI/CHECKBOX/ON/", "GUI/CHECKBOX/OFF/"},
         {},
         0},
        {"Input",
         {"GUI/INPUTBOX/ARROW/LEFT/", "GUI/INPUTBOX/ARROW/RIGHT/", "GUI/INPUTBOX/LEFT/",
          "GUI/INPUTBOX/CENTER/", "GUI/INPUTBOX/RIGHT/", "GUI/INPUTBOX/CARET/"},
         {},
         0},
        {"Slider",
         {"GUI/SLIDER/LEFT/", "GUI/SLIDER/RIGHT/", "GUI/SLIDER/CENTER/", "GUI/SLIDER/METER/",
          "GUI/MINIBUTTON/ACTIVE/", "GUI/MINIBUTTON/INACTIVE/", "GUI/MINIBUTTON/HOVER/"},
         {},
         0},
        {"ListBox", listPictures, {}, 0},
        {"LevelSelector",
         listPictures,
         {"misc/star/lit/", "misc/star/dim/", "GUI/LEVEL/ACTIVE/", "GUI/LEVEL/INACTIVE/",
          "misc/highscore/local/"},
         -1},
        {"ProfileSelector",
         listPictures,
         {"misc/star/lit/", "GUI/PROFILE/ACTIVE/", "GUI/PROFILE/INACTIVE/", "GUI/PROFILE/LOCKED/"},
         -1},
        {"BonusSelector", listPictures, {"GUI/BONUS/ACTIVE/", "GUI/BONUS/INACTIVE/"}, 15},
        {"LocalHighscore", {"misc/star/lit/"}, {}, 0},
        {"Thumbnail", {"GUI/LEVEL/THUMBNAIL/BG/"}, {}, 0},
    };
    return table;
}

// About forty lines, every element word at least once; "LEVEL" stands for a level name and
// "SET" for the level set.
inline std::string widgetPageText() {
    // Forty lines. Each has a word, its attributes, then x y w h, with a few attributes after the
    // numbers. SET and LEVEL each appear once as placeholders before any other uppercase LEVEL.
    return "Window title=Widgets w=440 h=280\n"
           "Logic name=pick activationAction=none 0 0 0 0\n"
           "OnLoad activationAction=none 0 0 0 0\n"
           "Text \"text=Every widget\" align=center 220 4 0 0\n"
           "Text \"text=Options\" 10 20 0 0\n"
           "Text \"text=Players\" 300 20 0 0\n"
           "Button \"text=Play\" 10 40 120 64 releaseAction=none\n"
           "Button \"text=Back\" 10 300 120 64\n"
           "Button \"text=Next\" 150 300 120 64\n"
           "MiniButton \"text=?\" 140 40 32 32\n"
           "MiniButton \"text=+\" 180 40 32 32\n"
           "CheckBox checked=1 radioGroup=g 10 110 32 32\n"
           "CheckBox checked=0 radioGroup=g 50 110 32 32\n"
           "CheckBox checked=0 90 110 32 32\n"
           "Input name=player value=ann 10 150 150 32\n"
           "Input name=secret password value=bob 170 150 150 32\n"
           "Slider value=0.5 10 190 230 32\n"
           "Slider value=0.25 10 230 230 32\n"
           "Slider value=1 250 230 118 32\n"
           "ListBox 460 10 150 120\n"
           "LevelSelector levelset=SET 300 40 200 160\n"
           "ProfileSelector onProfileSelect=pick 520 40 200 160\n"
           "BonusSelector 300 210 300 160\n"
           "Thumbnail level=LEVEL 10 380 120 90\n"
           "LocalHighscore 150 380 400 260\n"
           "Image src=GUI/BONUS/ACTIVE/ 200 10 0 0\n"
           "Image src=misc/star/lit/ bounce=10 bounceTime=1000 240 10 0 0\n"
           "Image src=misc/star/dim/ rotation=0.5 260 10 32 32\n"
           "Primitive type=rect r1=1 g1=0 b1=0 x1=0 y1=0 width=40 height=40 0 0 0 0\n"
           "Primitive type=line r1=0 g1=1 b1=0 x1=0 y1=0 x2=400 y2=20 0 0 0 0\n"
           "Primitive type=gradient r1=1 r3=0 x1=10 y1=10 width=90 height=50 0 0 0 0\n"
           "Timer time=1000 action=none 0 0 0 0\n"
           "Text \"text=Volume\" 250 190 0 0\n"
           "Text \"text=Music\" 250 270 0 0\n"
           "CheckBox checked=1 400 110 32 32\n"
           "Input name=other value=cid 330 150 100 32\n"
           "Button \"text=Quit\" 290 300 120 64\n"
           "MiniButton \"text=-\" 220 40 32 32\n"
           "Image src=GUI/LEVEL/ACTIVE/ 400 400 100 40\n"
           "Timer time=0 action=none 0 0 0 0\n";
}

} // namespace pagesBench
