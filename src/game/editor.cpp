#include "game/editor.hpp"

#include "core/file_reading.hpp"
#include "core/input.hpp"
#include "core/quit_request.hpp"
#include "core/log_channel.hpp"
#include "core/text_number.hpp"
#include "game/game_sound.hpp"
#include "media/data_file.hpp"
#include "media/render/renderer.hpp"
#include "media/text_printer.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/lost_display.hpp"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>
#include <type_traits>

namespace {

const std::string mapFolder = "maps";
// Maps are files named "map" and a number, in their own folder.
const std::string mapStem = "map";
const std::string mapPrefix = mapFolder + "/" + mapStem;
// Where the pointer scrolls the view, in design pixels from each edge of the screen.
constexpr int scrollMargin = 100;
constexpr int scrollStep = 2;
const Color editingTint(1.0f, 1.0f, 1.0f, 1.0f);
const Color pausedTint(0.45f, 0.45f, 0.45f, 1.0f);

// The editor on screen, whose map a game that ends without leaving it still keeps.
Editor* openEditor = nullptr;

bool shiftHeld() {
    return (key_shifts & KB_SHIFT_FLAG) || key[KEY_LSHIFT] || key[KEY_RSHIFT];
}

bool ctrlHeld() {
    return (key_shifts & KB_CTRL_FLAG) || key[KEY_LCONTROL] || key[KEY_RCONTROL];
}

// The number after "maps/map", when one reads there.
bool mapNumber(const std::string& name, int& number) {
    return name.size() > mapPrefix.size() && numberFromText(name.substr(mapPrefix.size()), number);
}

template <typename T> std::string asText(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Edits a number setting through the prompt; true when its value changed. An unsigned answer
// is range-checked by hand, since a minus sign would wrap round instead of failing.
template <typename T> bool promptNumber(const char* label, T& field) {
    std::string text = asText(field);
    if (!Editor::prompt(label, text))
        return false;
    const T before = field;
    if constexpr (std::is_unsigned_v<T>) {
        long long value = 0;
        if (numberFromText(text, value) && value >= 0 &&
            value <= (long long)std::numeric_limits<T>::max())
            field = T(value);
    } else {
        (void)numberFromText(text, field);
    }
    return field != before;
}

// The settings in the order of the list and of the keys that edit them.
enum class FieldKind { text, whole, real, index, mask };
struct SettingField {
    int scancode;
    const char* label;
    FieldKind kind;
    std::string LevelSettings::*text;
    int LevelSettings::*whole;
};
const SettingField settingFields[] = {
    {KEY_Q, "background", FieldKind::text, &LevelSettings::background, nullptr},
    {KEY_W, "uiMode", FieldKind::whole, nullptr, &LevelSettings::uiMode},
    {KEY_E, "rotationSpeed", FieldKind::real, nullptr, nullptr},
    {KEY_R, "aiLevel", FieldKind::whole, nullptr, &LevelSettings::aiLevel},
    {KEY_T, "reproductionTimeMin", FieldKind::whole, nullptr, &LevelSettings::reproductionTimeMin},
    {KEY_Y, "reproductionTimeMax", FieldKind::whole, nullptr, &LevelSettings::reproductionTimeMax},
    {KEY_U, "time", FieldKind::whole, nullptr, &LevelSettings::time},
    {KEY_I, "index", FieldKind::index, nullptr, nullptr},
    {KEY_O, "title", FieldKind::text, &LevelSettings::title, nullptr},
    {KEY_P, "chanceOfFruit", FieldKind::whole, nullptr, &LevelSettings::chanceOfFruit},
    {KEY_A, "chanceOfPit", FieldKind::whole, nullptr, &LevelSettings::chanceOfPit},
    {KEY_S, "pitMask", FieldKind::mask, nullptr, nullptr},
    {KEY_D, "holeMaskDiameter", FieldKind::whole, nullptr, &LevelSettings::holeMaskDiameter},
    {KEY_F, "pitMaskDiameter", FieldKind::whole, nullptr, &LevelSettings::pitMaskDiameter},
};

// The setting a buffered key asks for, or -1: Allegro gives a letter typed with Ctrl its
// place in the alphabet as its character, which is also the letter's scancode.
int settingAskedBy(int scancode, int character) {
    if (character != scancode || scancode < KEY_A || scancode > KEY_Z)
        return -1;
    for (int i = 0; i < int(std::size(settingFields)); ++i) {
        if (settingFields[i].scancode == scancode)
            return i;
    }
    return -1;
}

// Whether a press of the key, noted in `pressed`, comes up now, to be acted on once.
// `wasDown` is the key as it was before the buffer was read. Allegro marks a key down before
// it buffers the press: a key up then had every press of its own read from the buffer since,
// so none is left for the next tick to act on again. Down after the reading, it is held or
// pressed anew, and acts when it comes up.
bool pressCameUp(bool& pressed, bool wasDown, int scancode) {
    if (wasDown || key[scancode]) {
        pressed = true;
        return false;
    }
    const bool cameUp = pressed;
    pressed = false;
    return cameUp;
}

// Waits for Escape to come up, dropping every key typed meanwhile: none of them, Escape's own
// press among them, may reach the editor. A quit does not wait for it.
void dropKeysUntilEscapeIsUp() {
    for (;;) {
        // Seen up before the buffer is emptied, its press is among what is dropped.
        const bool up = !key[KEY_ESC];
        while (keypressed())
            readkey();
        if (up || closeRequested())
            return;
        platform::rest(1);
    }
}

// Edits one setting through the prompt; true when its value changed.
bool editSetting(LevelSettings& s, const SettingField& field) {
    switch (field.kind) {
    case FieldKind::text: {
        std::string& text = s.*field.text;
        std::string value = text;
        if (!Editor::prompt(field.label, value) || value == text)
            return false;
        text = value;
        return true;
    }
    case FieldKind::whole: {
        int& whole = s.*field.whole;
        const int before = whole;
        promptInt(field.label, whole);
        return whole != before;
    }
    case FieldKind::real:
        return promptNumber(field.label, s.rotationSpeed);
    case FieldKind::index:
        return promptNumber(field.label, s.index);
    case FieldKind::mask:
        return promptNumber(field.label, s.pitMask);
    }
    return false;
}

} // namespace

bool compareMapNames(const std::string& a, const std::string& b) {
    int numberA = 0;
    int numberB = 0;
    const bool numberedA = mapNumber(a, numberA);
    const bool numberedB = mapNumber(b, numberB);
    if (numberedA && numberedB)
        return numberA != numberB ? numberA < numberB : a < b;
    if (numberedA != numberedB)
        return numberedA;
    return a < b;
}

void promptInt(const std::string& label, int& value) {
    promptNumber(label.c_str(), value);
}

void mapDefaults(Editor& editor) {
    LevelSettings& s = editor.board->settings;
    const int n = int(editor.current);
    s.index = std::uint16_t(n + 1);

    int m = n % 10;
    if (n < 60)
        m = 2 * m / 3;
    if (n > 90)
        m = 9;
    s.aiLevel = m < 4 ? 1 : m < 7 ? 2 : 3;

    const int tens = n / 10;
    if (tens == 0) {
        s.holeMaskDiameter = 0;
        s.pitMaskDiameter = 0;
    } else if (tens <= 4) {
        s.holeMaskDiameter = 32;
        s.pitMaskDiameter = 32;
    } else if (tens == 5) {
        s.holeMaskDiameter = 48;
        s.pitMaskDiameter = 32;
    }

    static constexpr int fruit[10] = {8, 12, 15, 17, 19, 23, 25, 27, 30, 30};
    static constexpr int pits[10] = {30, 30, 27, 25, 23, 19, 17, 15, 12, 8};
    s.chanceOfFruit = fruit[n % 10];
    s.chanceOfPit = pits[n % 10];

    int t = (10 - n % 10) * 150 + 1500;
    if (n < 60)
        t = 3 * t;
    if (n > 90)
        t = 2 * t / 3;
    s.reproductionTimeMin = t - 500;
    s.reproductionTimeMax = t + 500;

    const int world = tens % 6 + 1;
    s.background = "bg/0" + std::to_string(world) + "/";
    s.music = "level_" + std::to_string(world);
    s.title = "Level " + std::to_string(n % 60 + 1);
    editor.changed = true;
    gameLog << "Implemented default values for map \"" << s.title << "\".\n";
}

Editor::Editor() : tint(editingTint), board(std::make_unique<Circles>()) {
    cursor.type = BLACK;
    marker.type = SELECTED;
    maps = playerFilesIn(mapFolder + "/", mapStem);
    std::sort(maps.begin(), maps.end(), compareMapNames);
    if (maps.empty()) {
        maps.push_back(newMapName());
        startNewMap();
    } else {
        loadCurrent();
    }
    showTitle();
    openEditor = this;
}

Editor::~Editor() {
    if (openEditor == this)
        openEditor = nullptr;
    saveOnLeaving();
    // The renderers find the game's window by its own title.
    const platform::DisplayCall call;
    set_window_title("Quorbel");
}

void Editor::saveOpenBoard() {
    if (openEditor)
        openEditor->saveOnLeaving();
}

bool Editor::hasBoardToSave() {
    return openEditor && openEditor->needsSavingOnLeaving();
}

bool Editor::needsSavingOnLeaving() const {
    return changed && board && board->hasColorBall();
}

void Editor::saveOnLeaving() {
    if (needsSavingOnLeaving())
        (void)saveIfChanged();
}

std::string Editor::newMapName() {
    for (int n = 1;; ++n) {
        const std::string name = mapPrefix + std::to_string(n);
        if (!platform::pathExists(name))
            return name;
    }
}

void Editor::loadCurrent() {
    const std::string& name = maps[current];
    // The file the map is saved to is the one it is read from; the game's data only stands
    // in for a map that has no file.
    if (platform::pathExists(name)) {
        if (!board->loadLevelFromFile(name))
            errorLog << "Warning, could not read map \"" << name << "\".\n";
    } else {
        board->loadLevelFromDataFile(name, gameData);
    }
    changed = false;
}

bool Editor::saveIfChanged() {
    if (!changed)
        return true;
    // Only the maps folder itself: the current folder is the game's to choose.
    std::error_code ignored;
    std::filesystem::create_directory(mapFolder, ignored);
    if (!board->saveLevel(maps[current]))
        return false;
    changed = false;
    return true;
}

void Editor::startNewMap() {
    board->reset();
    board->settings.index = std::uint16_t(current + 1);
    board->settings.title = "Level " + std::to_string(current % 60 + 1);
    changed = true;
}

void Editor::nextMap() {
    if (current + 1 < maps.size()) {
        if (!saveIfChanged())
            return;
        ++current;
        loadCurrent();
    } else if (board->hasColorBall()) {
        if (!saveIfChanged())
            return;
        ++current;
        maps.push_back(newMapName());
        startNewMap();
    }
    board->cells()[0].setType(CENTER);
    if (shiftHeld())
        mapDefaults(*this);
    showTitle();
}

void Editor::previousMap() {
    if (current == 0)
        return;
    if (board->hasColorBall() && !saveIfChanged())
        return;
    --current;
    loadCurrent();
    if (shiftHeld())
        mapDefaults(*this);
    showTitle();
}

void Editor::paintAt(int x, int y) {
    Circle* cell = board->cellNear(x, y);
    if (!cell || board->indexOf(*cell) == 0)
        return;
    const int type = cursor.type == ERASE ? NO_BALL : cursor.type;
    if (cell->type == type)
        return;
    cell->setType(type);
    changed = true;
    playGameSound("ui::move");
}

void Editor::pickAt(int x, int y) {
    Circle* cell = board->cellNear(x, y);
    if (!cell || board->indexOf(*cell) == 0)
        return;
    const int type = cell->type == NO_BALL ? ERASE : cell->type;
    if (type == cursor.type)
        return;
    playGameSound("ui::accept");
    cursor.type = type;
}

void Editor::scrollView(int dx, int dy, int middleX, int middleY) {
    // The middle of the screen stays over a cell: a pointer left in a margin must not carry
    // the whole board out of reach. Along an edge the view still slides the other way.
    const auto overBoard = [&](int x, int y) {
        return board->cellNear(middleX + x, middleY + y) != nullptr;
    };
    if (overBoard(viewX + dx, viewY + dy)) {
        viewX += dx;
        viewY += dy;
    } else if (dx != 0 && overBoard(viewX + dx, viewY)) {
        viewX += dx;
    } else if (dy != 0 && overBoard(viewX, viewY + dy)) {
        viewY += dy;
    }
}

void Editor::showTitle() {
    windowTitle = board->settings.title;
    const platform::DisplayCall call;
    set_window_title(windowTitle.c_str());
}

LogicResult Editor::logic(StateRunner&) {
    if (!board)
        return LogicResult::endLoop;
    // Seen before the buffer is read: see pressCameUp.
    const bool spaceWasDown = key[KEY_SPACE] != 0;
    const bool escapeWasDown = key[KEY_ESC] != 0;

    if (!paused) {
        ScreenSeam& screen = screenSeam();
        const int x = screen.designMouseX();
        const int y = screen.designMouseY();
        const int buttons = screen.mouseButtons();
        if (buttons & 1)
            paintAt(x + viewX, y + viewY);
        if (buttons & 2)
            pickAt(x + viewX, y + viewY);

        int dx = 0;
        int dy = 0;
        if (x < scrollMargin)
            dx = -scrollStep;
        if (x > designWidth - scrollMargin)
            dx = scrollStep;
        if (y < scrollMargin)
            dy = -scrollStep;
        if (y > designHeight - scrollMargin)
            dy = scrollStep;
        scrollView(dx, dy, designWidth / 2, designHeight / 2);
    }
    readKeys();

    if (pressCameUp(spacePressed, spaceWasDown, KEY_SPACE)) {
        paused = !paused;
        if (paused) {
            tint = pausedTint;
        } else {
            tint = editingTint;
            screenSeam().setDesignMousePosition(designWidth / 2, designHeight / 2);
        }
    }
    if (pressCameUp(escapePressed, escapeWasDown, KEY_ESC))
        return LogicResult::endLoop;
    return LogicResult::keepRunning;
}

void Editor::readKeys() {
    // All of them, in order: a tap shorter than a tick is gone from key[] but not from here.
    while (keypressed()) {
        const int pressed = readkey();
        const int scancode = pressed >> 8 & 0xFF;
        const int character = pressed & 0xFF;
        if (scancode == KEY_SPACE) {
            spacePressed = true;
        } else if (scancode == KEY_ESC) {
            escapePressed = true;
        } else if (const int asked = settingAskedBy(scancode, character); asked >= 0) {
            askedSettings |= 1u << asked;
        } else if (paused) {
            // While paused only Space and Escape count.
            continue;
        } else if (scancode == KEY_RIGHT) {
            nextMap();
        } else if (scancode == KEY_LEFT) {
            previousMap();
        } else if (character == '0') {
            cursor.type = ERASE;
        } else if (character >= '1' && character <= '8') {
            cursor.type = character - '0';
        } else if (character >= 'a' && character <= 'h') {
            cursor.type = character - 86;
        }
    }
}

void Editor::draw() {
    beginFrame();
    clearFrame();
    ScreenSeam& screen = screenSeam();
    const int x = screen.designMouseX();
    const int y = screen.designMouseY();
    if (const Circle* near = board->cellNear(x + viewX, y + viewY)) {
        marker.gridX = near->gridX;
        marker.gridY = near->gridY;
    }
    board->drawAllBalls(viewX, viewY, tint);
    drawBall(marker, marker.gridX - viewX, marker.gridY - viewY, 1.0f,
             Color(tint.r, tint.g, tint.b, 0.6f));
    drawBall(cursor, x, y, 1.0f, Color(tint.r, tint.g, tint.b, 0.75f));
    const bool ctrl = ctrlHeld();
    const bool listed = ctrl || askedSettings != 0;
    if (listed)
        printSettings();
    presentFrame();
    // A setting's prompt draws frames of its own: it opens once this one is shown.
    if (listed)
        editSettings(ctrl);
}

void Editor::printSettings() {
    const LevelSettings& s = board->settings;
    TextPrinter printer(0, 0, Color(1.0f, 1.0f, 1.0f, 1.0f), 0);
    printer << "Q) background " << s.background << "\nW) uiMode " << s.uiMode
            << "\nE) rotationSpeed " << s.rotationSpeed << "\nR) AiLevel " << s.aiLevel
            << "\nT) reproductionTimeMin " << s.reproductionTimeMin << "\nY) reproductionTimeMax "
            << s.reproductionTimeMax << "\nU) time " << s.time << "\nI) index " << s.index
            << "\nO) title " << s.title << "\nP) chanceOfFruit " << s.chanceOfFruit
            << "\nA) chanceOfPit " << s.chanceOfPit << "\nS) pitMask " << s.pitMask
            << "\nD) holeMaskDiameter " << s.holeMaskDiameter << "\nF) pitMaskDiameter "
            << s.pitMaskDiameter << "\n";
}

void Editor::editSettings(bool ctrl) {
    const unsigned asked = askedSettings;
    askedSettings = 0;
    for (unsigned i = 0; i < std::size(settingFields); ++i) {
        const SettingField& field = settingFields[i];
        const bool wanted = (asked >> i & 1u) || (ctrl && key[field.scancode]);
        if (wanted && editSetting(board->settings, field))
            changed = true;
    }
}

bool Editor::prompt(const std::string& label, std::string& value) {
    std::string text = value;
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    for (;;) {
        // A quit leaves the value as it was, as Escape does; the editor's loop then ends.
        if (closeRequested())
            return false;
        beginFrame();
        clearFrame();
        TextPrinter printer(320, 240, white, 1);
        printer << label << "\n" << text;
        presentFrame();

        // Seen before the buffer is read: a held Escape's press, and all typed before it, wait
        // there already, so an Enter typed first still confirms.
        const bool escapeHeld = key[KEY_ESC] != 0;
        // Every key waiting, however many came during the frame. An Enter counts by its
        // buffered key alone: key[] may show it down before the keys typed ahead of it are in.
        while (keypressed()) {
            const int pressed = readkey();
            const int scancode = pressed >> 8 & 0xFF;
            const int character = pressed & 0xFF;
            if (scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) {
                value = text;
                return true;
            }
            if (scancode == KEY_ESC) {
                dropKeysUntilEscapeIsUp();
                return false;
            }
            if (scancode == KEY_BACKSPACE) {
                if (!text.empty())
                    text.pop_back();
            } else if (character >= 32 && character <= 126) {
                text += char(character);
            }
        }
        if (escapeHeld) {
            dropKeysUntilEscapeIsUp();
            return false;
        }
    }
}
