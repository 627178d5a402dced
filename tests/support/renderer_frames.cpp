#include "support/renderer_frames.hpp"

#include "app/conf.hpp"
#include "core/frame_loop.hpp"
#include "core/game_random.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "game/particles.hpp"
#include "game/score_display.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "screens/gameplay.hpp"
#include "screens/gui_manager.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_screen.hpp"
#include "support/manual_clock.hpp"
#include "support/screen_pixels.hpp"
#include "support/scripted_input.hpp"
#include "support/temp_folder.hpp"
#include "widgets/bonus_selector.hpp"
#include "widgets/level_selector.hpp"
#include "widgets/text.hpp"

#include <allegro.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::uint32_t tickMillis = 20;
constexpr std::uint32_t seed = 20240;
// A cellar level with pits, past the first levels' aim line, which only OpenGL draws
// additively; the frame of the aim line has a level of its own.
const char* const level = "levels/1/23";
const char* const aimLevel = "levels/1/01";

FramePicture takeFrame() {
    FramePicture picture;
    picture.pixels = framePixels(picture.width, picture.height);
    return picture;
}

// The pages as a new player goes through them: make a player, then every page the main menu
// leads to. The frames wanted are drawn at their stops; the walk ends with the last of them.
class MenuWalk {
public:
    MenuWalk(ManualClock& clock, std::vector<std::string> wanted,
             std::map<std::string, FramePicture>& drawn)
        : clock(clock), wanted(std::move(wanted)), drawn(drawn) {}

    void run() {
        GuiManager menus;
        this->menus = &menus;
        // The first page sends a machine without players to make one.
        settle();
        expectPage("gui/newprofile", "the first start");
        input.typeText("Pip");
        ticks(4);
        if (stop("newprofile"))
            return;
        input.type('\r', KEY_ENTER);
        settle();
        expectPage("gui/entry", "making the player");
        if (stop("entry"))
            return;
        click("text", "Play", "gui/main");
        if (stop("main"))
            return;

        click("text", "Levels", "gui/levels");
        clickFirstLevel();
        if (stop("levels"))
            return;
        // A new player is shown the quick help before the level starts.
        click("text", "Play", "gui/quickhelp");
        if (stop("quickhelp"))
            return;
        click("text", "Back", "gui/levels");
        // Told after a level that the progress could not be kept.
        menus.showForward(std::make_unique<Gui>("gui/notsaved", &gameData, AttributeMap()));
        settle();
        expectPage("gui/notsaved", "opening it over the levels");
        if (stop("notsaved"))
            return;
        click("text", "OK", "gui/levels");
        click("text", "Back", "gui/main");

        click("text", "Options", "gui/options");
        if (stop("options"))
            return;
        click("text", "Cancel", "gui/main");
        click("text", "Profile", "gui/player");
        if (stop("player"))
            return;
        click("text", "Back", "gui/main");
        click("text", "Highscores", "gui/highscores");
        if (stop("highscores"))
            return;
        click("text", "Back", "gui/main");
        click("text", "Help", "gui/help");
        scrollDown();
        if (stop("help"))
            return;
        click("text", "Back", "gui/main");
        click("text", "Editor", "gui/editor");
        if (stop("editor"))
            return;
        click("text", "Back", "gui/main");
        click("text", "Quit", "gui/quit");
        if (stop("quit"))
            return;
        click("text", "No", "gui/main");

        // A player with a password signs in before the main menu.
        click("text", "Back", "gui/entry");
        if (!currentProfile || !currentProfile->setPassword("secret"))
            throw std::runtime_error("the new player took no password");
        click("text", "Play", "gui/login");
        input.typeText("sec");
        ticks(4);
        stop("login");
    }

private:
    void tick() {
        clock.advance(tickMillis);
        menus->logic(runner);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }
    bool atRest() const {
        return menus->slideDirection == 0 && !menus->slidingOut && menus->mainTint.r >= 1.0f &&
               menus->gameFade <= 0.0f;
    }
    // Until the pages stop sliding and fading, then a little longer. A slide starts in the
    // tick that takes the action.
    void settle() {
        ticks(3);
        for (int i = 0; i < 500 && !atRest(); ++i)
            tick();
        ticks(5);
        // Lists learn where they are on the screen as they are drawn.
        menus->draw();
    }
    void expectPage(const std::string& name, const std::string& step) {
        Gui* page = menus->currentPage();
        if (!page || page->name != name)
            throw std::runtime_error(step + " led to \"" + (page ? page->name : "no page") +
                                     "\", not \"" + name + "\"");
    }

    // The middle of the widget in design pixels.
    void pointAt(Gui& page, const Widget& widget, int dx, int dy) {
        input.x = page.originX() + widget.drawRect.x + dx;
        input.y = page.originY() + widget.drawRect.y + dy;
    }
    void press() {
        ticks(2);
        input.buttons = 1;
        ticks(2);
        input.buttons = 0;
        ticks(2);
    }
    void click(const std::string& key, const std::string& value, const std::string& leadsTo) {
        Gui* page = menus->currentPage();
        Widget* widget = page ? page->findWidget(key, value) : nullptr;
        if (!widget)
            throw std::runtime_error("no " + key + "=" + value + " on \"" +
                                     (page ? page->name : "no page") + "\"");
        // The page may be gone once the click is taken.
        const std::string step = "clicking " + value + " on " + page->name;
        pointAt(*page, *widget, widget->drawRect.w / 2, widget->drawRect.h / 2);
        press();
        settle();
        expectPage(leadsTo, step);
    }
    template <typename Kind> Widget* first(const char* kind) {
        Gui* page = menus->currentPage();
        for (const auto& widget : page->widgets) {
            if (dynamic_cast<Kind*>(widget.get()))
                return widget.get();
        }
        throw std::runtime_error(std::string("no ") + kind + " on \"" + page->name + "\"");
    }
    // One click on the first row selects it and shows its board in the thumbnail.
    void clickFirstLevel() {
        Widget* list = first<widgets::LevelSelector>("level list");
        pointAt(*menus->currentPage(), *list, (list->drawRect.w - 32) / 2, 37);
        press();
        settle();
        expectPage("gui/levels", "selecting the first level");
    }
    // Two clicks on the list's lower arrow.
    void scrollDown() {
        Widget* list = first<widgets::BonusSelector>("bonus list");
        pointAt(*menus->currentPage(), *list, list->drawRect.w - 14, list->drawRect.h - 14);
        press();
        press();
        settle();
    }
    // Draws the frame when it is wanted; true once every wanted frame is drawn.
    bool stop(const std::string& name) {
        if (name == "main")
            drawFaults();
        const auto found = std::find(wanted.begin(), wanted.end(), name);
        if (found == wanted.end())
            return wanted.empty();
        menus->draw();
        drawn[name] = takeFrame();
        wanted.erase(found);
        return wanted.empty();
    }
    // The wanted faulty frames of the main menu, each fault undone once it is drawn.
    void drawFaults() {
        Gui& page = *menus->currentPage();
        const auto widget = [&](const std::string& text) {
            Widget* found = page.findWidget("text", text);
            if (!found)
                throw std::runtime_error("no text=" + text + " on \"" + page.name + "\"");
            return found;
        };
        for (const FrameCase& fault : faultyFrameCases()) {
            const auto found = std::find(wanted.begin(), wanted.end(), fault.name);
            if (found == wanted.end())
                continue;
            wanted.erase(found);
            if (fault.name == "main-without-back") {
                Widget* back = widget("Back");
                back->attributes["text"] = "";
                menus->draw();
                back->attributes["text"] = "Back";
            } else if (fault.name == "main-options-shifted") {
                Widget* options = widget("Options");
                options->drawRect.x += 3;
                menus->draw();
                options->drawRect.x -= 3;
            } else if (fault.name == "main-score-twice") {
                // The total score is the label after its caption.
                const Widget* caption = widget("Total score");
                auto score = std::find_if(page.widgets.begin(), page.widgets.end(),
                                          [&](const auto& w) { return w.get() == caption; });
                if (score == page.widgets.end() || ++score == page.widgets.end())
                    throw std::runtime_error("no total score on \"" + page.name + "\"");
                auto twin = std::make_unique<widgets::Text>();
                twin->attributes = (*score)->attributes;
                twin->drawRect = (*score)->drawRect;
                twin->refresh();
                // Right after itself: "0" reads "00".
                if (const Font* font = defaultFont())
                    twin->drawRect.x += font->textWidth(twin->attributes["text"]);
                page.widgets.push_back(std::move(twin));
                menus->draw();
                page.widgets.pop_back();
            }
            drawn[fault.name] = takeFrame();
        }
    }

    ManualClock& clock;
    std::vector<std::string> wanted;
    std::map<std::string, FramePicture>& drawn;
    ScriptedInput input;
    StateRunner runner;
    GuiManager* menus = nullptr;
};

// A level in play, driven as gameplay's own tests drive it: Allegro's pointer and keys set
// between ticks.
class PlayWalk {
public:
    PlayWalk(ManualClock& clock, const std::string& levelName) : clock(clock) {
        screen.install();
        gameRandom().play.seed(seed);
        gameRandom().looks.seed(seed);
        board.loadLevelFromDataFile(levelName, gameData);
    }
    ~PlayWalk() { setScreenSeam(nullptr); }
    PlayWalk(const PlayWalk&) = delete;
    PlayWalk& operator=(const PlayWalk&) = delete;

    FramePicture moment(const std::string& name) {
        if (name == "score")
            emptyButOpenLane(board);
        Gameplay play(&board);
        this->play = &play;
        while (!play.goDone && ticks < 400)
            tick();
        if (!play.goDone)
            throw std::runtime_error("the level never said GO");
        // Past the GO and the opponent's face fading in.
        for (int i = 0; i < 60; ++i)
            tick();
        if (name == "turned") {
            board.rotation = 0.125f;
            tick();
        } else if (name == "popping") {
            popGroup();
            for (int i = 0; i < 18; ++i)
                tick();
        } else if (name == "pop") {
            const int popped = popGroup();
            for (int i = 0; i < 28; ++i)
                tick();
            addPopupAt(play.shooter.popups, board, popped, "15");
            for (int i = 0; i < 2; ++i)
                tick();
        } else if (name == "pause") {
            key[KEY_SPACE] = 1;
            tick();
            key[KEY_SPACE] = 0;
            tick();
            if (!play.paused)
                throw std::runtime_error("space did not pause the level");
        } else if (name == "timer") {
            // Nine tenths of the level's time gone: a thin sector left, the slot blinking.
            clock.advance(std::uint32_t(board.settings.time / 10 * 9));
            tick();
        } else if (name == "score") {
            win();
        } else if (name == "aim") {
            // Straight up, where the comparison lets OpenGL's glow be.
            play.cannon.setAim(0.5f);
        }
        play.draw();
        FramePicture picture = takeFrame();
        this->play = nullptr;
        return picture;
    }

private:
    void tick() {
        clock.advance(tickMillis);
        play->logic(runner);
        ++ticks;
    }
    int popGroup() {
        const int popped = popOutermostGroup(board);
        if (popped < 0)
            throw std::runtime_error("no colour ball to pop");
        return popped;
    }
    // A shot into the centre, then the fall and the tally.
    void win() {
        play->shooter.pickBalls(board);
        play->cannon.setAim(0.5f);
        mouse_b = 1;
        for (int i = 0; i < 100 && !play->centreWasHit; ++i)
            tick();
        mouse_b = 0;
        for (int i = 0; i < 2000 && !(play->levelComplete && play->score.done); ++i)
            tick();
        if (!play->levelComplete || !play->score.done)
            throw std::runtime_error("the shot into the centre did not end the level");
    }

    ManualClock& clock;
    FakeScreen screen;
    StateRunner runner;
    Circles board;
    Gameplay* play = nullptr;
    int ticks = 0;
};

bool isPage(const std::string& name) {
    const auto among = [&](const std::vector<FrameCase>& cases) {
        return std::any_of(cases.begin(), cases.end(), [&](const FrameCase& frame) {
            return frame.name == name && frame.inMenus;
        });
    };
    return among(frameCases()) || among(faultyFrameCases());
}

} // namespace

FramePlatform::FramePlatform(DriverKind kind, const std::string& datafile, int modeWidth,
                             int modeHeight) {
    if (allegro_init() != 0)
        throw "Unable to init Allegro.";
    settings = Settings();
    settings.fullscreen = false;
    settings.screenWidth = modeWidth;
    settings.screenHeight = modeHeight;
    // The pages save the settings and the player into a folder of the walk's own.
    settings.path = home / "settings.txt";
    profilesFolder = profiles.path();
    gameData.setFileName(datafile);
    conf = std::make_unique<Conf>(1, kind);
    // Nothing from the X server may press or move anything between two ticks.
    remove_mouse();
    remove_keyboard();
}

FramePlatform::~FramePlatform() {
    (void)setCurrentProfile(nullptr);
    freeParticleImages();
    freeScorePanel();
    conf.reset();
    settings = saved;
    profilesFolder = savedProfiles;
}

const std::vector<FrameCase>& frameCases() {
    static const std::vector<FrameCase> cases = {
        {"newprofile", "the first page sends a new machine here; the name typed", true},
        {"entry", "the first page once the player is made, the player selected", true},
        {"main", "the main menu after Play", true},
        {"levels", "Levels, the first level selected: its board in the thumbnail", true},
        {"quickhelp", "Play on the levels page: the help shown before a level", true},
        {"notsaved", "the progress-not-saved overlay over the levels page", true},
        {"options", "Options from the main menu", true},
        {"player", "Profile from the main menu", true},
        {"highscores", "Highscores from the main menu", true},
        {"help", "Help, its bonus list scrolled down twice", true},
        {"editor", "Editor from the main menu", true},
        {"quit", "the quit overlay over the main menu", true},
        {"login", "Play on the first page for a player with a password, part of it typed", true},
        {"play", "level 1-23 at rest, a second after GO", false, true},
        {"turned", "the same board turned by 45 degrees", false, true},
        {"popping", "a group lit up as it is about to burst", false, true},
        {"pop", "the group burst into shards, its points rising", false, true},
        {"pause", "the pause screen", false, true},
        {"timer", "nine tenths of the level's time gone: the timer's pie", false, true},
        {"score", "the score screen once its tally is done"},
        {"aim", "level 1-01 a second after GO, its aim line straight up", false, true},
    };
    return cases;
}

const std::vector<FrameCase>& faultyFrameCases() {
    static const std::vector<FrameCase> cases = {
        {"main-without-back", "the main menu, its Back button without its label", true},
        {"main-options-shifted", "the main menu, its Options button 3 px to the right", true},
        {"main-score-twice", "the main menu, the total score drawn a second time beside it", true},
    };
    return cases;
}

std::vector<FramePicture> drawFrames(DriverKind kind, const std::string& datafile,
                                     const std::vector<std::string>& names, int modeWidth,
                                     int modeHeight) {
    std::map<std::string, FramePicture> drawn;
    {
        // Installed before the platform object starts its threads, removed after they end.
        ManualClock clock;
        FramePlatform platform(kind, datafile, modeWidth, modeHeight);
        std::vector<std::string> pagesWanted;
        for (const std::string& name : names)
            if (isPage(name))
                pagesWanted.push_back(name);
        if (!pagesWanted.empty()) {
            gameRandom().play.seed(seed);
            gameRandom().looks.seed(seed);
            MenuWalk(clock, pagesWanted, drawn).run();
        }
        for (const std::string& name : names) {
            if (isPage(name))
                continue;
            PlayWalk walk(clock, name == "aim" ? aimLevel : level);
            drawn[name] = walk.moment(name);
        }
    }
    std::vector<FramePicture> pictures;
    for (const std::string& name : names)
        pictures.push_back(drawn[name]);
    return pictures;
}
