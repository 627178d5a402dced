#include "gui/gui_manager.hpp"

#include "media/color.hpp"
#include "media/corner_close_button.hpp"
#include "media/render/renderer.hpp"
#include "media/sound.hpp"
#include "media/text_printer.hpp"

GuiManager::GuiManager() {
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

LogicResult GuiManager::logic(StateRunner&) {
    return LogicResult::keepRunning;
}
