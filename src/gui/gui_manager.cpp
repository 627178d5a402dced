/*
 * Runs the menu state: each frame shows the game's name and the corner close button, and each
 * logic call feeds the low byte of at most one key to the hidden sequence, whose completion runs
 * the editor in a nested loop with the menu music paused.
 */
#include "gui/gui_manager.hpp"

#include "game/editor.hpp"
#include "media/color.hpp"
#include "media/corner_close_button.hpp"
#include "media/render/renderer.hpp"
#include "media/sound.hpp"
#include "media/text_printer.hpp"

#include <allegro.h>

#include <memory>

bool HiddenKeySequence::feed(int character) {
    if (sequence.empty())
        return false;
    // The cast keeps characters above 127 comparable with that low byte; a mismatch restarts
    // without counting the current character, so with "ab", typing "aab" does not complete.
    if (character != (unsigned char)sequence[step]) {
        step = 0;
        return false;
    }
    if (++step < sequence.size())
        return false;
    step = 0;
    return true;
}

GuiManager::GuiManager() : editorKeys(QUORBEL_EDITOR_KEYS) {
    playMusic("main_menu", 1.0f);
}

GuiManager::~GuiManager() = default;

void GuiManager::draw() {
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    beginFrame();
    clearFrame();
    TextPrinter title(320, 232, white, 1);
    title << "Quorbel";
    if (CornerCloseButton* quit = cornerCloseButton())
        quit->draw(white);
    presentFrame();
}

LogicResult GuiManager::logic(StateRunner& runner) {
    if (keypressed() && editorKeys.feed(readkey() & 0xFF))
        runEditor(runner);
    return LogicResult::keepRunning;
}

void GuiManager::runEditor(StateRunner& runner) {
    stopMusic();
    auto editor = std::make_unique<Editor>();
    StateRunner nested;
    runState(nested, *editor);
    playMusic("main_menu", 1.0f);
    editor.reset();
    // The time spent in the editor is not caught up here.
    runner.requestTimerReset();
}
