/*
 * Runs the menus as a stack of pages drawn in two sliding frames: the main frame holds the page at
 * rest or leaving, and the incoming frame holds the page arriving from the static frame above or
 * below. showForward and showBackward push a page or mark the top one to be popped, then start a
 * slide. logic speeds up and then brakes the slide, and when the incoming frame reaches the centre
 * it pops or drops the pages that were marked and parks the frames again. mainTint fades to black
 * before quitting or opening the editor, and gameFade whitens the screen before a level runs in
 * its own nested loop. Every page that leaves goes through deletePage.
 */
#include "screens/gui_manager.hpp"

#include "core/input.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "core/stopwatch.hpp"
#include "game/board.hpp"
#include "gui/state_factories.hpp"
#include "media/corner_close_button.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/render/renderer.hpp"
#include "media/sound.hpp"
#include "media/text_printer.hpp"
#include "platform/clock.hpp"
#include "screens/gameplay.hpp"
#include "widgets/level_selector.hpp"

#include <cstdlib>

// Shared by every manager and built by the first constructor; the destructor resets them.
std::unique_ptr<WindowFrame> GuiManager::frameAbove;
std::unique_ptr<WindowFrame> GuiManager::frameCentre;
std::unique_ptr<WindowFrame> GuiManager::frameBelow;

namespace {

const char* const hourglassCursor = "GUI/CURSOR/HOURGLASS/";
const char* const noCursor = "GUI/CURSOR/NONE/";

// True when the frame's rows overlap 0 to 480: the parked frame above, at y -620 and 280 tall,
// ends at -340 and is off the screen.
bool onScreen(float y, int h) {
    return y + float(h) > 0.0f && y < 480.0f;
}

// Only red, green and blue move, so alpha keeps its value. logic caps the channels at 1 but lets
// them fall below 0, and it tests for that.
void fade(Color& tint, double step) {
    tint.r += step;
    tint.g += step;
    tint.b += step;
}

// A frame's rectangle, kept while the frame is fitted to its page for one draw.
struct Placement {
    float x;
    float y;
    int w;
    int h;
};

// drawFramed overwrites a frame's position and size, so draw saves them with this and restores
// them with place afterwards.
Placement placementOf(const WindowFrame& frame) {
    return Placement{frame.x, frame.y, frame.w, frame.h};
}

void place(WindowFrame& frame, const Placement& p) {
    frame.x = p.x;
    frame.y = p.y;
    frame.w = p.w;
    frame.h = p.h;
}

void pointerOnDesign(int& x, int& y) {
    ScreenSeam& input = screenSeam();
    x = input.designMouseX();
    y = input.designMouseY();
}

} // namespace

GuiManager::GuiManager() {
    if (!frameAbove) {
        // The slide frames sit 720 above and 720 below the centre, and the centre copies the main
        // frame at rest (100, 100).
        frameAbove = std::make_unique<WindowFrame>(100, -620, 440, 280);
        frameCentre = std::make_unique<WindowFrame>(mainFrame);
        frameBelow = std::make_unique<WindowFrame>(100, 820, 440, 280);
    }
    playMusic("main_menu", 1.0f);
    pages.push_back(std::make_unique<Gui>("gui/entry", &gameData, variables));
    // The variables are used only to build the entry page, then emptied.
    variables.clear();
}

GuiManager::~GuiManager() {
    // Pages are popped from the top, each through deletePage, and the overlay goes last.
    while (!pages.empty()) {
        std::unique_ptr<Gui> top = std::move(pages.back());
        pages.pop_back();
        deletePage(std::move(top));
    }
    deletePage(std::move(instantScreen));
    // Before the platform object takes the renderer and the datafile away.
    frameAbove.reset();
    frameCentre.reset();
    frameBelow.reset();
}

Gui* GuiManager::currentPage() const {
    if (instantScreen)
        return instantScreen.get();
    return pages.empty() ? nullptr : pages.back().get();
}

// The page object is destroyed when the parameter goes out of scope, after every pointer and
// queued action that names it has been cleared.
void GuiManager::deletePage(std::unique_ptr<Gui> page) {
    if (!page)
        return;
    if (activeGui == page.get())
        activeGui = nullptr;
    if (passPage == page.get())
        passPage = nullptr;
    for (const auto& other : pages) {
        if (other)
            other->dropActionsFrom(*page);
    }
    // If the overlay itself was moved in, instantScreen is already null, so this test is false.
    if (instantScreen && instantScreen != page)
        instantScreen->dropActionsFrom(*page);
}

void GuiManager::dropPageBelowTop() {
    if (pages.size() < 2)
        return;
    // The second entry from the top. It is moved out before erase so that its removal still goes
    // through deletePage.
    const auto below = std::prev(pages.end(), 2);
    std::unique_ptr<Gui> page = std::move(*below);
    pages.erase(below);
    deletePage(std::move(page));
}

LogicResult GuiManager::logic(StateRunner& runner) {
    Gui* const current = currentPage();

    // Quitting comes first, then the editor, then the game. The quit fade takes 0.1 off each call
    // and ends the loop on the first call that finds red below zero.
    if (quitting) {
        if (mainTint.r < 0.0f)
            return LogicResult::endLoop;
        fade(mainTint, -0.1);
    } else if (startEditor) {
        if (mainTint.r < 0.0f)
            runEditor(runner);
        fade(mainTint, -0.04);
    } else if (startGame) {
        // gameFade gains 0.04 a call, so the level starts after about 25 calls. runGame leaves it
        // at 1, and the last branch lowers it again once mainTint is back to full.
        if (gameFade >= 1.0f)
            runGame(runner);
        else
            gameFade += 0.04;
    } else if (mainTint.r < 1.0f) {
        fade(mainTint, 0.1);
    } else if (gameFade > 0.0f) {
        gameFade -= 0.04;
    }

    if (mainTint.r > 1.0f)
        mainTint = Color(1.0f, 1.0f, 1.0f, 1.0f, mainTint.additive);

    // Actions run only while the main frame rests at y 100, so no input pass runs during a slide.
    if (current && mainFrame.y == 100.0f)
        processActions();
    if (timerResetWanted) {
        timerResetWanted = false;
        runner.requestTimerReset();
    }

    // Arrival means the incoming frame is within 1 pixel of the centre, after each y is truncated.
    // The stack changes marked by showForward and showBackward happen here, and then the frames go
    // back to rest: main at the centre and incoming parked above.
    if (std::abs(int(incomingFrame.y) - int(frameCentre->y)) <= 1) {
        if (popOnArrival) {
            popOnArrival = false;
            if (!pages.empty()) {
                std::unique_ptr<Gui> top = std::move(pages.back());
                pages.pop_back();
                deletePage(std::move(top));
            }
        }
        if (dropBelowOnArrival) {
            dropBelowOnArrival = false;
            dropPageBelowTop();
        }
        if (!pages.empty())
            pages.back()->setCursor("");
        slideSpeed = 0.0f;
        slideDirection = 0;
        slidingOut = false;
        mainFrame = *frameCentre;
        incomingFrame = *frameAbove;
    }

    backgroundPhase += 1.0f;

    // The frames are 720 apart, so the slide gains 1 a call for its first 360 and loses 1 a call
    // for the rest, and its speed is near zero on arrival. Both frames move together, so the main
    // frame leaves by the same 720 toward the opposite parked frame.
    if (slideDirection != 0) {
        if (slideDirection == SLIDE_FROM_ABOVE)
            slideSpeed += incomingFrame.y - frameAbove->y < 360.0f ? 1.0f : -1.0f;
        else
            slideSpeed += frameBelow->y - incomingFrame.y < 360.0f ? -1.0f : 1.0f;
        // The background turns faster while the pages slide.
        backgroundPhase += 0.65 * slideSpeed;
        mainFrame.y += slideSpeed;
        incomingFrame.y += slideSpeed;
    }
    return LogicResult::keepRunning;
}

void GuiManager::showAgain(Gui* page) {
    if (page)
        page->refreshLiveValues();
}

// The player learns at once that the levels just played are not on file; the page queued
// actions (the end of a set) wait behind it.
void GuiManager::tellProgressNotSaved() {
    const char* const page = "gui/notsaved";
    if (!gameData.find(page)) {
        errorLog << "Warning, the progress was not saved and the page " << page
                 << " that says so is missing.\n";
        return;
    }
    showForward(std::make_unique<Gui>(page, &gameData, AttributeMap()));
}

void GuiManager::runEditor(StateRunner& runner) {
    fadeOutMusic(0.01f);
    // With no editor state from the factory, nothing runs; the reset, the music and the cleared
    // flags still follow.
    std::unique_ptr<GuiState> editor = editorFactory()();
    if (editor) {
        StateRunner nested;
        runState(nested, *editor);
    }
    runner.requestTimerReset();
    playMusic("main_menu", 1.0f);
    slidingOut = false;
    startEditor = false;
}

void GuiManager::runGame(StateRunner& runner) {
    gameFade = 0.0f;
    stopwatch pause;
    // A short pause before the level loads: the loop rests 1 at a time until the stopwatch
    // expires.
    pause.start(100);
    while (!pause.expired())
        platform::rest(1);
    fadeOutMusic(0.05f);
    auto board = std::make_unique<Circles>();
    bool progressLost = false;
    // Each pass loads a level into the same board. A replay reloads the same name, and the next
    // level is taken from the selector. A win moves the selector on and leaves the loop, as does
    // every other result.
    for (;;) {
        if (levelFromFile) {
            if (!board->loadLevelFromFile(levelName))
                errorLog << "Warning, unable to open the level file " << levelName << "\n";
            gameLog << "Loading level from file.\n";
        } else {
            board->loadLevelFromDataFile(levelName, gameData);
            gameLog << "Loading level from datafile.\n";
        }
        // The level's end queues "winGame" and "restart" on the page it was started from.
        activeGui = currentPage();
        std::unique_ptr<GuiState> game;
        if (gameplayFactory())
            game = gameplayFactory()(board.get());
        else
            game = std::make_unique<Gameplay>(board.get());
        // With no game state, the result stays resultMenus and the loop ends.
        int result = resultMenus;
        if (game) {
            StateRunner nested;
            runState(nested, *game);
            result = game->result();
        }
        // The profile is saved after every level played; a single failure is enough to show the
        // not-saved page at the end.
        if (currentProfile && !currentProfile->save(currentProfile->path))
            progressLost = true;
        // Keys pressed during the level are cleared so they do not reach the menus.
        screenSeam().clearKeys();

        if (result == resultReplay)
            continue;
        if (result == resultNextLevel) {
            if (currentLevelSelector) {
                currentLevelSelector->selectRelative(1);
                const LevelRef next = currentLevelSelector->levelAt(0);
                // An empty path leaves the level name as it was, so the same level is played
                // again.
                if (!next.path.empty()) {
                    levelName = next.path;
                    levelFromFile = next.fromFile;
                }
            }
            continue;
        }
        if (result == resultWon && currentLevelSelector)
            currentLevelSelector->selectNext();
        break;
    }
    board.reset();
    startGame = false;
    playMusic("main_menu", 1.0f);
    slidingOut = false;
    if (currentLevelSelector)
        currentLevelSelector->updateSelectedLevelScores();
    showAgain(currentPage());
    if (progressLost)
        tellProgressNotSaved();
    runner.requestTimerReset();
    // The menu comes back from white: logic lowers gameFade by 0.04 a call.
    gameFade = 1.0f;
}

bool GuiManager::drawFramed(WindowFrame& frame, Gui* page, int ix, int iy, bool drawCursor,
                            bool setHourglass) {
    if (page) {
        // ix and iy are the rest position for a 440x280 page: at (100, 100) the frame is placed at
        // (100, 100), and a bigger page grows evenly around that spot.
        frame.x = float((640 - page->w) / 2 + ix - 100);
        frame.y = float((480 - page->h) / 2 + iy - 100);
        frame.w = page->w;
        frame.h = page->h;
    }
    if (!onScreen(frame.y, frame.h))
        return false;
    if (setHourglass && page)
        page->setCursor(hourglassCursor);
    // A null page still gets an empty frame. The title is drawn bright only while mainTint's red
    // is above 0.65.
    if (!page || page->hasBox())
        frame.draw(page ? page->title : std::string(), mainTint.r > 0.65, mainTint);
    if (page) {
        page->x = ix;
        page->y = iy;
        page->draw(mainTint, drawCursor);
    }
    return true;
}

void GuiManager::draw() {
    beginFrame();
    clearFrame();

    Gui* const top = pages.empty() ? nullptr : pages.back().get();
    Gui* const below = pages.size() < 2 ? nullptr : std::prev(pages.end(), 2)->get();
    // At rest the direction is 0, so the main frame shows the top page. A page pushed forward, or
    // popped backward, leaves the old page in the main frame. A page popped forward, or pushed
    // backward, shows in whichever frame keeps the stack's order top to bottom.
    const bool mainShowsTop = slideDirection == SLIDE_FROM_ABOVE ? slidingOut : !slidingOut;
    Gui* const mainPage = mainShowsTop ? top : below;
    Gui* incomingPage = mainShowsTop ? below : top;
    const bool sliding = slideDirection != 0;

    const Placement savedMain = placementOf(mainFrame);
    mainFrame.drawBackground(int(backgroundPhase), mainTint);
    // True only when the main page was drawn during a slide; the incoming page then gets no
    // hourglass, so only one page shows one.
    const bool hourglass =
        drawFramed(mainFrame, mainPage, int(savedMain.x), int(savedMain.y), false, sliding) &&
        sliding && mainPage;
    place(mainFrame, savedMain);

    const Placement savedIncoming = placementOf(incomingFrame);
    int ix = int(savedIncoming.x);
    int iy = int(savedIncoming.y);
    // The overlay takes the incoming slot only while that frame is off the screen, so it never
    // covers a slide. It is drawn at the rest position, over its backdrop colour if the colour has
    // any alpha.
    if (instantScreen && !onScreen(savedIncoming.y, savedIncoming.h)) {
        ix = iy = 100;
        incomingPage = instantScreen.get();
        if (incomingPage->colour.a != 0.0f)
            fillRect(0, 0, 640, 480, incomingPage->colour);
    }
    drawFramed(incomingFrame, incomingPage, ix, iy, true, sliding && !hourglass);

    if (CornerCloseButton* quit = cornerCloseButton())
        quit->draw(mainTint);

    // The pointer follows the main page's cursor, in design coordinates, and is drawn only while
    // that frame is on the screen.
    if (onScreen(savedMain.y, savedMain.h) && mainPage) {
        if (Bitmap* frame = mainPage->cursor->currentFrame()) {
            int px = 0;
            int py = 0;
            pointerOnDesign(px, py);
            drawSprite(frame, px, py, mainTint, false);
        }
    }
    place(incomingFrame, savedIncoming);

    // The cursors are blanked after drawing each frame during a slide; the arrival code gives the
    // top page its cursor back.
    if (sliding) {
        if (mainPage)
            mainPage->setCursor(noCursor);
        if (incomingPage)
            incomingPage->setCursor(noCursor);
    }

    if (settings.fpsDisplay) {
        TextPrinter counter(10, 10, Color(1.0f, 1.0f, 1.0f, 1.0f), 0);
        counter << "Fps: " << fps;
    }
    // Whitens the whole screen while a level is about to start or the menu returns from one.
    if (gameFade != 0.0f)
        fillRect(0, 0, 640, 480, Color(1.0f, 1.0f, 1.0f, gameFade));
    presentFrame();
}

void GuiManager::showForward(std::unique_ptr<Gui> page) {
    bool handled = false;
    if (instantScreen) {
        gameLog << "Deleting old instantScreen(upMenu): \"" << instantScreen->title << "\"\n";
        deletePage(std::move(instantScreen));
        gameLog << "Done deleting old\n";
        handled = true;
    }
    if (page && page->isInstant) {
        gameLog << "Setting new instant window: \"" << page->title << "\"\n";
        instantScreen = std::move(page);
        handled = true;
    }
    // An open overlay is closed. A new instant page replaces it, and any other page passed in is
    // deleted unseen. Without a new overlay, the top page is refreshed.
    if (handled) {
        deletePage(std::move(page));
        if (!instantScreen)
            showAgain(pages.empty() ? nullptr : pages.back().get());
        return;
    }
    incomingFrame = *frameAbove;
    slideDirection = SLIDE_FROM_ABOVE;
    if (page) {
        pages.push_back(std::move(page));
    } else if (pages.size() > 1) {
        slidingOut = true;
        popOnArrival = true;
        showAgain(std::prev(pages.end(), 2)->get());
    }
    blankSlidingCursors();
}

// The two pages a slide moves show no cursor until it ends.
void GuiManager::blankSlidingCursors() {
    if (!pages.empty())
        pages.back()->setCursor(noCursor);
    if (pages.size() >= 2)
        (*std::prev(pages.end(), 2))->setCursor(noCursor);
}

void GuiManager::showBackward(std::unique_ptr<Gui> page) {
    // The page passed in is thrown away when an overlay was open: that call only closes the
    // overlay.
    if (instantScreen) {
        gameLog << "Deleting old instantScreen(downMenu): \"" << instantScreen->title << "\"\n";
        deletePage(std::move(instantScreen));
        gameLog << "Done deleting old\n";
        deletePage(std::move(page));
        showAgain(pages.empty() ? nullptr : pages.back().get());
        return;
    }
    incomingFrame = *frameBelow;
    slideDirection = SLIDE_FROM_BELOW;
    if (page) {
        // slidingOut makes the main frame keep the old top page, which rises away as the new one
        // climbs from below.
        slidingOut = true;
        pages.push_back(std::move(page));
    } else if (pages.size() > 1) {
        popOnArrival = true;
        showAgain(std::prev(pages.end(), 2)->get());
    }
    blankSlidingCursors();
}
