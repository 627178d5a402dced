// The menu state: a stack of pages shown in sliding framed windows, an optional overlay page,
// the fades, and the nested loops that run a level or the editor.
#pragma once

#include "core/attribute_list.hpp"
#include "core/frame_loop.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "gui/gui.hpp"
#include "gui/window_frame.hpp"
#include "media/color.hpp"

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

enum SlideDirection { SLIDE_FROM_ABOVE = 1, SLIDE_FROM_BELOW = -1 };

class GuiManager : public GuiState {
public:
    // Opens "gui/entry" from gameData under a black tint that fades in.
    GuiManager();
    ~GuiManager() override;
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;

    void draw() override;
    LogicResult logic(StateRunner& runner) override;
    void setFps(int value) override { fps = value; }

    // An instant page opens as the overlay; any other slides in from above. None goes back,
    // the top page leaving downward. An open overlay is only closed.
    void showForward(std::unique_ptr<Gui> page);
    // The page slides in from below; none goes back, the top page leaving upward. An open
    // overlay is only closed.
    void showBackward(std::unique_ptr<Gui> page);
    // The current page's input pass and its queued actions. The page stays the pass's page
    // while its actions open others or slide it away; only its deletion ends the pass.
    void processActions();
    // The overlay page, else the top page, else null.
    Gui* currentPage() const;
    // Every page leaves through here: activeGui never names a deleted page, and no other
    // page keeps actions whose source dies with it.
    void deletePage(std::unique_ptr<Gui> page);
    // Takes the page just below the top off the stack and deletes it; nothing with one page.
    void dropPageBelowTop();

    // When set, each action that passes its guards goes here in place of being carried out:
    // lets tests watch the pass without its effects.
    std::function<void(GuiManager&, const std::string& action, Widget* source)> actionHandler;

    int fps = 0;
    std::list<std::unique_ptr<Gui>> pages;
    std::unique_ptr<Gui> instantScreen;
    AttributeMap variables;
    float slideSpeed = 0.0f;
    int slideDirection = 0;
    bool slidingOut = false;
    float backgroundPhase = 0.0f;
    float gameFade = 0.0f;
    Color mainTint{0.0f, 0.0f, 0.0f, 1.0f};
    bool quitting = false;
    bool startEditor = false;
    bool startGame = false;
    std::string levelName;
    bool levelFromFile = false;
    WindowFrame mainFrame{100, 100, 440, 280};
    WindowFrame incomingFrame{0, 0, 0, 0};
    bool popOnArrival = false;
    // Set by a page loaded in place of the one it was loaded from: that one leaves the stack
    // when the slide ends, so Back never shows it again.
    bool dropBelowOnArrival = false;
    // The copy "initTempProfile" keeps of the current profile and the settings, so a page can
    // take its changes back; none until the first copy of the run.
    std::optional<Profile> tempProfile;
    std::optional<Settings> tempSettings;

    // Where every slide starts and ends; they live as long as the manager.
    static std::unique_ptr<WindowFrame> frameAbove;
    static std::unique_ptr<WindowFrame> frameCentre;
    static std::unique_ptr<WindowFrame> frameBelow;

private:
    // A page that stayed built while others were shown is about to be seen again.
    void showAgain(Gui* page);
    void runEditor(StateRunner& runner);
    void runGame(StateRunner& runner);
    // Opens the overlay that says the profile's save after a level failed.
    void tellProgressNotSaved();
    void blankSlidingCursors();
    // Draws a frame fitted to its page, and the page; false when the frame is off the screen.
    bool drawFramed(WindowFrame& frame, Gui* page, int ix, int iy, bool drawCursor,
                    bool setHourglass);

    // Raised when the hidden keys ran the editor inside an input pass.
    bool timerResetWanted = false;
    // The page whose queue the running action pass takes; deletePage clears it when that
    // page goes.
    Gui* passPage = nullptr;
};
