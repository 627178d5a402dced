// The level editor: the files "maps/map*" painted cell by cell, their settings typed in.
#pragma once

#include "core/frame_loop.hpp"
#include "game/board.hpp"
#include "media/color.hpp"

#include <memory>
#include <string>
#include <vector>

class Editor : public GuiState {
public:
    // Lists the maps and opens the first; with none, a new map1.
    Editor();
    // Saves the current map when it was changed and holds a colour ball.
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    void draw() override;
    // Takes every key waiting in the buffer. Ends (endLoop) when a press of Escape comes up,
    // be it held over ticks or tapped between two.
    LogicResult logic(StateRunner& runner) override;
    int result() override { return resultValue; }

    // "maps/map" + the smallest number no file or folder has taken yet.
    static std::string newMapName();
    // A modal text prompt of its own loop; true with value replaced on Enter, false on Escape
    // or a quit (the close button, a quit signal).
    // Each frame takes every key waiting, in order, up to an Enter; keys typed after the
    // Enter stay waiting for whoever reads next.
    static bool prompt(const std::string& label, std::string& value);
    // Saves the open editor's map as leaving the editor would, for a game that ends without
    // leaving it; nothing when no editor is open.
    static void saveOpenBoard();
    // Whether saveOpenBoard has a map to write.
    static bool hasBoardToSave();

    bool paused = false;
    // A press of Space or Escape not acted on yet: each acts once, when it comes up.
    bool spacePressed = false;
    bool escapePressed = false;
    Color tint;
    int resultValue = 0;
    int viewX = 0;
    int viewY = 0;
    std::vector<std::string> maps;
    unsigned current = 0;
    std::unique_ptr<Circles> board;
    // Its type is what the primary button paints: 1..8 colours, ERASE, PIT, the bonuses.
    Circle cursor;
    // Sits on the cell nearest to the pointer.
    Circle marker;
    // Whether the board differs from the map's file; only a changed map is ever written,
    // so a map that could not be read is never replaced by an empty one.
    bool changed = false;
    // What the window's title was last set to.
    std::string windowTitle;

private:
    // Reads the key buffer: arrows and types while not paused, Space and Escape presses, and
    // Ctrl and a setting's letter.
    void readKeys();
    void loadCurrent();
    // Writes the current map when it changed; false, with the file kept, when that failed.
    bool saveIfChanged();
    // What leaving the editor saves: the current map, when changed and holding a colour ball.
    void saveOnLeaving();
    bool needsSavingOnLeaving() const;
    void startNewMap();
    void nextMap();
    void previousMap();
    void paintAt(int x, int y);
    void pickAt(int x, int y);
    // Moves the view by one scroll step while the screen's middle stays over the board.
    void scrollView(int dx, int dy, int middleX, int middleY);
    void showTitle();
    void printSettings();
    // Prompts for each setting asked for by its letter: held with Ctrl, or found in the key
    // buffer since the last frame.
    void editSettings(bool ctrl);

    // Bit i for settings asked for through the key buffer, whose keys may be up by the frame.
    unsigned askedSettings = 0;
};

// Allegro's file walk callback: appends the file's name (with its folder) to the
// std::vector<std::string> behind param and goes on.
int collectMapFile(const char* filename, int attrib, void* param);
// "maps/map2" before "maps/map10": by the number after "maps/map" where one reads, names
// without one after all numbered ones in plain string order.
bool compareMapNames(const std::string& a, const std::string& b);
// Edits a whole number through the prompt; an answer that is no number, or does not fit,
// leaves it unchanged.
void promptInt(const std::string& label, int& value);
// The settings a map gets by its position in the list: its index, opponent, chances,
// throw times, background, music and title.
void mapDefaults(Editor& editor);
