// Plays levels of the game's datafile the way the menus will, for tests and benchmarks:
//   play_harness [--renderer software|opengl|direct3d] [--script win|lose|quit]
//                [--results FILE] [--picture PNG] [LEVEL...]
//   play_harness [--renderer ...] --look FOLDER [LEVEL...]
//   play_harness [--renderer ...] --ball-sheet PNG
//   play_harness --renderer-frames FOLDER
// Each level runs in its own loop; a replay (1) plays the same board again, the next level
// (-2) the next of the list, and a win (0) or the menus (-1) end the run. Each result is
// printed, and appended to FILE when given. Without a script a player plays. With a picture,
// the win script keeps the score screen as PNG once its tally is done, before it leaves; a
// picture that cannot be kept, or comes out black, ends the run with 4.
// --look keeps pictures of each level as played, for the review: the board in play, a pop with
// its popup, and the board turned, as FOLDER/<renderer>_<set>_<level>_<moment>.png. --ball-sheet
// keeps one picture of every ball turned by 0, 7, 15, 30 and 45 degrees as the renderer draws it.
// --renderer-frames keeps the frames the renderer comparison test compares, the pages as a new
// player reaches them and moments of play, under each renderer in turn, as
// FOLDER/<frame>_<renderer>.png, and their list as FOLDER/frames.txt (name, tab, description).
#include "app/conf.hpp"
#include "core/frame_loop.hpp"
#include "core/input.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "game/score_display.hpp"
#include "media/draw.hpp"
#include "media/render/renderer.hpp"
#include "media/data_file.hpp"
#include "screens/gameplay.hpp"
#include "widgets/elements.hpp"

#include "support/board_helpers.hpp"
#include "support/game_process.hpp"
#include "support/player_hands.hpp"
#include "support/png_file.hpp"
#include "support/renderer_frames.hpp"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The frame just presented, read back from the window as a player sees it; false when it
// cannot be kept or came out black.
bool keepWindow(const std::string& path) {
    const char* display = std::getenv("DISPLAY");
    const unsigned long window =
        display ? findWindow(display, "Quorbel", std::chrono::seconds(5)) : 0;
    if (!window || !saveWindowPicture(display, window, path)) {
        std::cerr << "Could not keep the picture \"" << path << "\".\n";
        return false;
    }
    const std::vector<std::uint32_t> pixels = windowPixels(display, window, 0, 0, 640, 480);
    if (std::none_of(pixels.begin(), pixels.end(), [](std::uint32_t c) { return c != 0; })) {
        std::cerr << "The picture came out black in \"" << path << "\".\n";
        return false;
    }
    return true;
}

// A level as played, kept at three moments: in play, a group popping with its popup, and the
// board turned by hand.
class LookedAtPlay : public GuiState {
public:
    LookedAtPlay(Gameplay& play, Circles& board, std::string prefix)
        : play(play), board(board), prefix(std::move(prefix)) {}

    void draw() override {
        play.draw();
        // The first frame drawn at or after each moment: ticks may outrun frames.
        static const std::pair<int, const char*> moments[] = {
            {inPlay, "play"}, {popped, "pop"}, {turned, "turned"}};
        if (next < std::size(moments) && ticks >= moments[next].first) {
            failed = !keepWindow(prefix + moments[next].second + ".png") || failed;
            ++next;
        }
    }
    void setFps(int fps) override { play.setFps(fps); }
    int result() override { return play.result(); }

    LogicResult logic(StateRunner& runner) override {
        if (!play.goDone)
            return play.logic(runner);
        ++ticks;
        if (ticks == popAt)
            pop();
        if (ticks >= turnAt)
            board.rotation = 0.125f; // 45 degrees
        play.logic(runner);
        return next >= 3 ? LogicResult::endLoop : LogicResult::keepRunning;
    }

    bool failed = false;

private:
    // The first colour ball from the outside in pops with its group, scoring as a shot would.
    void pop() {
        const int cell = popOutermostGroup(board);
        if (cell >= 0)
            addPopupAt(play.shooter.popups, board, cell, "5");
    }

    static constexpr int inPlay = 40, popAt = 60, popped = popAt + 26, turnAt = 110, turned = 130;
    Gameplay& play;
    Circles& board;
    std::string prefix;
    std::size_t next = 0;
    int ticks = 0;
};

// Every ball turned as the board turns it, by the renderer in use, with its glint unturned.
class BallSheet : public GuiState {
public:
    explicit BallSheet(std::string path) : path(std::move(path)) {}

    void draw() override {
        loadBallSprites();
        beginFrame();
        setDrawOffset(0, 0);
        fillRect(0, 0, 640, 480, Color(0.33f, 0.36f, 0.34f, 1.0f));
        fillRect(0, 240, 640, 240, Color(0.8f, 0.68f, 0.54f, 1.0f));
        const float turns[] = {0.0f, 7.0f / 360, 15.0f / 360, 30.0f / 360, 45.0f / 360};
        const Color white(1.0f, 1.0f, 1.0f, 1.0f);
        for (int plate = 0; plate < 2; ++plate)
            for (int type = BLACK; type <= YELLOW; ++type)
                for (int k = 0; k < 5; ++k) {
                    const Bitmap* ball = ballSprites[std::size_t(type)].get_bmp(0);
                    const Bitmap* glint = lightingSprite->get_bmp(0);
                    if (!ball || !glint)
                        continue;
                    const int x = 16 + (type - BLACK) * 78, y = 12 + plate * 240 + k * 44;
                    drawRotated(ball, x + 16, y + 4, 1.0f, 1.0f, turns[k], white);
                    drawRotated(glint, x + 16, y + 4, 1.0f, 1.0f, 0.0f,
                                Color(1.0f, 1.0f, 1.0f, 0.7f));
                }
        presentFrame();
        if (++frames == 3)
            failed = !keepWindow(path);
    }
    LogicResult logic(StateRunner&) override {
        return frames >= 3 ? LogicResult::endLoop : LogicResult::keepRunning;
    }

    bool failed = false;

private:
    std::string path;
    int frames = 0;
};

// Drives a level for a script: the pointer and keys a player would use, between ticks.
class ScriptedPlay : public GuiState {
public:
    ScriptedPlay(Gameplay& play, Circles& board, std::string script, std::string picture)
        : play(play), board(board), script(std::move(script)), picture(std::move(picture)) {
        if (this->script == "win") {
            emptyButOpenLane(board);
            play.shooter.pickBalls(board);
        }
    }

    void draw() override {
        play.draw();
        if (!picture.empty() && !pictureTaken && play.levelComplete && play.score.done)
            takePicture();
    }
    void setFps(int fps) override { play.setFps(fps); }
    int result() override { return play.result(); }

    LogicResult logic(StateRunner& runner) override {
        ++ticks;
        if (play.goDone)
            act();
        return play.logic(runner);
    }

private:
    // A press and a release every ten ticks, at a point of the design screen.
    void clickAt(int x, int y) {
        ScreenSeam& seam = screenSeam();
        mouse_x = x * seam.modeWidth() / 640;
        mouse_y = y * seam.modeHeight() / 480;
        mouse_b = (ticks / 10) % 2;
    }

    void act() {
        if (script == "win") {
            if (play.levelComplete) {
                // The tally counts up first; a click would skip it.
                if (picture.empty() || pictureTaken)
                    clickAt(320, 240);
            } else {
                play.cannon.setAim(0.5f);
                mouse_b = play.centreWasHit ? 0 : 1;
            }
        } else if (script == "lose") {
            if (!play.lost)
                board.cells()[CirclesBase::firstCellOfRing(13) + 2].setType(BLUE);
            else if (ticks > 250 + lostAt)
                clickAt(400, 240); // No
            else if (!lostAt)
                lostAt = ticks;
        } else if (script == "quit") {
            if (!play.quitDialogOpen && !quitAsked) {
                key[KEY_ESC] = ticks % 2;
                quitAsked = ticks % 2 == 0 && ticks > 5;
            } else if (play.quitDialogOpen) {
                key[KEY_ESC] = 0;
                clickAt(240, 240); // Yes
            }
        }
    }

public:
    bool pictureFailed = false;

private:
    // The frame just presented, read back from the window as a player sees it.
    void takePicture() {
        pictureTaken = true;
        pictureFailed = !keepWindow(picture);
    }

    Gameplay& play;
    Circles& board;
    std::string script;
    std::string picture;
    bool pictureTaken = false;
    int ticks = 0;
    int lostAt = 0;
    bool quitAsked = false;
};

DriverKind driverNamed(const std::string& name) {
    if (name == "opengl")
        return DRIVER_OPENGL;
    if (name == "direct3d")
        return DRIVER_DIRECT3D;
    return DRIVER_SOFTWARE;
}

// Every frame of the renderer comparison under each renderer; false when one could not be drawn
// or kept.
bool keepRendererFrames(const std::string& folder) {
    std::vector<std::string> names;
    std::ofstream list(folder + "/frames.txt", std::ios::trunc);
    for (const FrameCase& frame : frameCases()) {
        names.push_back(frame.name);
        list << frame.name << "\t" << frame.description << "\n";
    }
    bool kept = bool(list);
    for (const char* renderer : {"opengl", "software", "direct3d"}) {
        std::vector<FramePicture> pictures;
        try {
            pictures = drawFrames(driverNamed(renderer), "#", names);
        } catch (const char* failure) {
            std::cerr << "The platform could not be set up under " << renderer << ": " << failure
                      << "\n";
            return false;
        } catch (const std::exception& failure) {
            std::cerr << "The frames could not be drawn under " << renderer << ": "
                      << failure.what() << "\n";
            return false;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = folder + "/" + names[i] + "_" + renderer + ".png";
            if (!savePng(path, pictures[i].pixels, pictures[i].width, pictures[i].height)) {
                std::cerr << "Could not keep the picture \"" << path << "\".\n";
                kept = false;
            }
        }
    }
    return kept;
}

} // namespace

int main(int argc, char** argv) {
    // As the program does at start-up: play builds its dialog buttons from the widgets.
    widgets::registerWidgetElements();
    DriverKind kind = DRIVER_SOFTWARE;
    std::string script;
    std::string resultsPath;
    std::string picturePath;
    std::string lookFolder;
    std::string sheetPath;
    std::string framesFolder;
    std::string rendererName = "software";
    std::vector<std::string> levels;
    bool pictureFailed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--renderer" && i + 1 < argc)
            kind = driverNamed(rendererName = argv[++i]);
        else if (option == "--look" && i + 1 < argc)
            lookFolder = argv[++i];
        else if (option == "--renderer-frames" && i + 1 < argc)
            framesFolder = argv[++i];
        else if (option == "--ball-sheet" && i + 1 < argc)
            sheetPath = argv[++i];
        else if (option == "--script" && i + 1 < argc)
            script = argv[++i];
        else if (option == "--results" && i + 1 < argc)
            resultsPath = argv[++i];
        else if (option == "--picture" && i + 1 < argc)
            picturePath = argv[++i];
        else
            levels.push_back(option);
    }
    if (!framesFolder.empty())
        return keepRendererFrames(framesFolder) ? 0 : 4;
    if (levels.empty())
        levels = {"levels/1/01", "levels/1/02"};

    if (allegro_init() != 0) {
        std::cerr << "Unable to init Allegro.\n";
        return 2;
    }
    gameData.setFileName("#");
    settings.fullscreen = false;
    try {
        Conf conf(1, kind);
        if (!sheetPath.empty()) {
            BallSheet sheet(sheetPath);
            StateRunner runner;
            runner.clear();
            runState(runner, sheet);
            return sheet.failed ? 4 : 0;
        }
        Circles board;
        std::size_t level = 0;
        bool reload = true;
        for (;;) {
            if (reload)
                board.loadLevelFromDataFile(levels[level], gameData);
            int result;
            {
                Gameplay play(&board);
                StateRunner runner;
                runner.clear();
                if (!lookFolder.empty()) {
                    std::string name = levels[level].substr(levels[level].find('/') + 1);
                    std::replace(name.begin(), name.end(), '/', '_');
                    LookedAtPlay looked(play, board,
                                        lookFolder + "/" + rendererName + "_" + name + "_");
                    runState(runner, looked);
                    pictureFailed = pictureFailed || looked.failed;
                } else if (script.empty()) {
                    runState(runner, play);
                } else {
                    ScriptedPlay scripted(play, board, script, picturePath);
                    runState(runner, scripted);
                    pictureFailed = pictureFailed || scripted.pictureFailed;
                }
                result = play.result();
            }
            std::cout << "result " << result << std::endl;
            if (!resultsPath.empty())
                std::ofstream(resultsPath, std::ios::app) << "result " << result << "\n";
            if (Conf::quitRequested() ||
                (lookFolder.empty() && (result == resultWon || result == resultMenus)))
                break;
            if (result == resultNextLevel || !lookFolder.empty()) {
                if (++level >= levels.size())
                    break;
            }
            reload = true;
        }
    } catch (const char* failure) {
        std::cerr << "The platform could not be set up: " << failure << "\n";
        return 3;
    }
    return pictureFailed ? 4 : 0;
}
