// A menu page as the game builds it: the input is the page's text, parsed with every widget
// word known, over a small datafile holding the widgets' pictures and a font. Each widget is
// then pointed at, pressed and released, keys are typed, the page is drawn into a renderer
// that only records, and its queued actions are taken.
#include "build_settings.hpp"
#include "core/input.hpp"
#include "core/profile.hpp"
#include "fuzz_support.hpp"
#include "gui/gui.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "media/render/renderer.hpp"
#include "platform/files.hpp"
#include "support/scripted_input.hpp"
#include "support/test_datafile.hpp"
#include "widgets/elements.hpp"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The pictures the widgets look for, a picture for Image's "src=pic/", and a font.
void writeMenuData(const std::string& path) {
    std::vector<DatafileObject> objects;
    for (const char* look : {"INACTIVE", "ACTIVE", "HOVER"}) {
        for (const char* piece : {"LEFT", "CENTER", "RIGHT"})
            addPicture(objects, std::string("GUI/BUTTON/") + look + "/" + piece + "/", 8, 24);
        addPicture(objects, std::string("GUI/MINIBUTTON/") + look + "/", 16, 16);
    }
    for (const char* path : {"GUI/CHECKBOX/ON/",         "GUI/CHECKBOX/OFF/",
                             "GUI/INPUTBOX/ARROW/LEFT/", "GUI/INPUTBOX/ARROW/RIGHT/",
                             "GUI/INPUTBOX/LEFT/",       "GUI/INPUTBOX/CENTER/",
                             "GUI/INPUTBOX/RIGHT/",      "GUI/INPUTBOX/CARET/",
                             "GUI/SLIDER/LEFT/",         "GUI/SLIDER/RIGHT/",
                             "GUI/SLIDER/CENTER/",       "GUI/SLIDER/METER/",
                             "GUI/LEVEL/ACTIVE/",        "GUI/LEVEL/INACTIVE/",
                             "GUI/LEVEL/THUMBNAIL/BG/",  "GUI/PROFILE/ACTIVE/",
                             "GUI/PROFILE/INACTIVE/",    "GUI/PROFILE/LOCKED/",
                             "GUI/SCROLLBAR/",           "GUI/SCROLLPOINT/",
                             "MISC/STAR/LIT/",           "MISC/STAR/DIM/",
                             "MISC/HIGHSCORE/LOCAL/",    "PIC/"})
        addPicture(objects, path, 12, 12);
    std::vector<DatafileObject> glyphs;
    for (int c = 32; c < 127; ++c)
        glyphs.push_back(pictureObject(std::to_string(c), 6 + c % 5, 16, 255, 255, 255));
    objects.push_back(fontFolder(glyphs));
    writeDatafile(path, objects, buildSettings::datafilePassword);
}

// The profile lists and high scores read every file of the profiles folder for each page
// that shows them: one player's records and one file that is no profile, in a folder of
// their own.
void writeProfiles() {
    profilesFolder = scratchFolder() + "profiles/";
    if (!platform::createFolders(profilesFolder))
        std::abort();
    Profile player;
    player.setDefaults();
    player.name = "Ann";
    player.setStars(3, 1);
    player.setHighscore(1, 1200);
    player.setHighscore(2, 300);
    const std::optional<std::string> path = profileFilePath(player.name);
    if (!path || !player.save(*path))
        std::abort();
    const std::uint8_t foreign[] = "no profile";
    writeBytes(profilesFolder + "Bob", foreign, sizeof foreign - 1);
}

struct Setting {
    ScriptedInput input;
    RecordingRenderer recorder;
};

Setting& setUpOnce() {
    static Setting* setting = [] {
        installAllegroQuietly();
        widgets::registerWidgetElements();
        auto* made = new Setting;
        setScreenSeam(&made->input);
        setCurrentRenderer(&made->recorder);
        writeProfiles();
        const std::string data = scratchFolder() + "menu.dat";
        writeMenuData(data);
        gameData.setFileName(data);
        packfile_password(buildSettings::datafilePassword);
        if (!gameData.load())
            std::abort();
        packfile_password(nullptr);
        loadDefaultFont();
        return made;
    }();
    return *setting;
}

// Page coordinates come from the input and may be anywhere an int reaches; the pointer never
// leaves the screen.
void pass(Gui& page, ScriptedInput& input, long long x, long long y, int buttons) {
    input.x = int(std::clamp<long long>(x + page.originX(), 0, 639));
    input.y = int(std::clamp<long long>(y + page.originY(), 0, 479));
    input.buttons = buttons;
    page.logic();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setting& setting = setUpOnce();
    ScriptedInput& input = setting.input;
    input.keys.clear();
    input.wheel = 0;
    {
        Gui page;
        std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
        page.parse(text, {{"$name", "Ann"}, {"$level", "3"}});

        // Each widget pointed at, pressed and released, and typed at while it has the focus.
        std::vector<Widget::Rect> targets;
        for (const auto& widget : page.widgets)
            targets.push_back(widget->hitRect);
        if (targets.size() > 32)
            targets.resize(32);
        for (const Widget::Rect& target : targets) {
            const long long x = target.x + target.w / 2LL;
            const long long y = target.y + target.h / 2LL;
            pass(page, input, x, y, 0);
            pass(page, input, x, y, 1);
            pass(page, input, x + 3, y, 1);
            pass(page, input, x, y, 0);
            for (int key : {int('a'), int(' '), 8, KEY_LEFT << 8, KEY_RIGHT << 8, KEY_DEL << 8, 13})
                input.keys.push_back(key);
            ++input.wheel;
            pass(page, input, x, y, 0);
        }
        pass(page, input, -5, -5, 0);

        page.draw(Color(), true);
        for (int taken = 0; taken < 256 && page.pollActions(); ++taken) {
            Widget* source = nullptr;
            static_cast<void>(page.popAction(&source));
        }
    }
    activeGui = nullptr;
    setting.recorder.clear();
    return 0;
}
