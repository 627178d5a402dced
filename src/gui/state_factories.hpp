// How the menus make the screens they run in nested loops: a level in play and the level
// editor. Tests install their own to run states with a chosen result.
#pragma once

#include "core/frame_loop.hpp"

#include <functional>
#include <memory>

class Circles;

// A level in play on an already loaded board, which stays the caller's. None by default: the
// menus, a layer above, then run their own playing screen.
using GameplayFactory = std::function<std::unique_ptr<GuiState>(Circles* board)>;
// The level editor; null when there is none to run.
using EditorFactory = std::function<std::unique_ptr<GuiState>()>;

GameplayFactory& gameplayFactory();
EditorFactory& editorFactory();
// Puts both defaults back.
void resetStateFactories();
