#include "gui/gui_manager.hpp"

#include "core/conf.hpp"

GuiManager::GuiManager() = default;

GuiManager::~GuiManager() = default;

void GuiManager::draw() {
    currentConf->beginFrame();
    currentConf->clearFrame();
    currentConf->present();
}

int GuiManager::logic(StateRunner&) { return 0; }
