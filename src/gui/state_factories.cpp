/*
 * Keeps each factory in a function-local static made on first use, so both accessors hand out one
 * object that tests can replace; reset restores an empty gameplay factory and an Editor maker.
 */
#include "gui/state_factories.hpp"

#include "game/editor.hpp"

namespace {

std::unique_ptr<GuiState> makeEditor() {
    return std::make_unique<Editor>();
}

GameplayFactory& gameplayFactoryStore() {
    static GameplayFactory factory;
    return factory;
}

EditorFactory& editorFactoryStore() {
    static EditorFactory factory = makeEditor;
    return factory;
}

} // namespace

GameplayFactory& gameplayFactory() {
    return gameplayFactoryStore();
}

EditorFactory& editorFactory() {
    return editorFactoryStore();
}

void resetStateFactories() {
    gameplayFactoryStore() = nullptr;
    editorFactoryStore() = makeEditor;
}
