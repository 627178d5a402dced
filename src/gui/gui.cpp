/*
 * Runs one GUI page: the constructor parses the page text stored under its name, logic makes one
 * input pass over the widgets, and pollActions turns listeners' latched events into queued actions
 * that popAction hands out in order. A pass moves focus and hover from pointer edges and movement,
 * ticks every widget, then feeds a key none took to a hidden key sequence; meanwhile its pointer
 * reading is lent through pointerOfInputPass.
 */
#include "gui/gui.hpp"

#include "core/frame_loop.hpp"
#include "core/input.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "gui/state_factories.hpp"
#include "media/data_file.hpp"
#include "media/sound.hpp"

#include <allegro.h>

#include <optional>
#include <set>
#include <sstream>
#include <string_view>

namespace {

const std::string editorKeys = QUORBEL_EDITOR_KEYS;
const std::string starKey = QUORBEL_STAR_KEY;

// Strictly inside the hit rectangle, then the widget's own test.
bool hits(Widget& widget, int px, int py) {
    const Widget::Rect& r = widget.hitRect;
    return r.x < px && px < r.x + r.w && r.y < py && py < r.y + r.h && widget.hitTest(px, py);
}

const PointerReading* readingOfPass = nullptr;

// Lends the pass's reading to the widgets it calls, and takes it back however the pass ends.
class PassReading {
public:
    // The previous reading is kept so that a pass started inside another restores the outer one.
    explicit PassReading(const PointerReading& reading) : outer(readingOfPass) {
        readingOfPass = &reading;
    }
    ~PassReading() { readingOfPass = outer; }
    PassReading(const PassReading&) = delete;
    PassReading& operator=(const PassReading&) = delete;

private:
    const PointerReading* outer;
};

// False when there is no editor to run.
bool runEditor() {
    std::unique_ptr<GuiState> editor = editorFactory()();
    if (!editor)
        return false;
    stopMusic();
    StateRunner runner;
    runState(runner, *editor);
    playMusic("main_menu", 1.0f);
    return true;
}

} // namespace

Gui::Gui(const std::string& name, DataFile* data, const AttributeMap& variables)
    : name(name), defaultCursor("GUI/CURSOR/", gameData, true) {
    cursor = &defaultCursor;
    ScreenSeam& input = screenSeam();
    lastPointerX = input.mouseX();
    lastPointerY = input.mouseY();
    activeGui = this;
    if (!data)
        return;
    // Pages are stored as DATA objects; anything else under that name is no page.
    const std::optional<std::string_view> bytes = data->bytes(name);
    if (!bytes)
        return;
    std::istringstream text{std::string(*bytes)};
    const AttributeMap copy = variables;
    parse(text, copy);
}

Gui::~Gui() {
    // Widgets go before the listeners they point to.
    widgets.clear();
    cursorCache.clear();
}

const PointerReading* pointerOfInputPass() {
    return readingOfPass;
}

void Gui::logic() {
    ScreenSeam& input = screenSeam();
    const PointerReading pointer = input.readPointer();
    const bool down = pointer.buttons != 0;
    const int px = pointer.designX - originX();
    const int py = pointer.designY - originY();
    activeGui = this;
    const PassReading lent(pointer);

    Widget* hit = nullptr;
    // The first widget in list order that hits takes the pointer, so earlier widgets sit on top
    // for input.
    for (const auto& widget : widgets) {
        if (hits(*widget, px, py)) {
            hit = widget.get();
            break;
        }
    }

    // On the press edge a newly hit widget takes focus and the key queue is emptied, so keys meant
    // for the old focus never reach it; the click is sent even to a widget already focused.
    if (down && !buttonWasDown) {
        if (hit) {
            if (hit != focused) {
                if (focused)
                    focused->hasFocus = false;
                hit->hasFocus = true;
                focused = hit;
                input.clearKeys();
            }
            hit->doClick();
        }
    } else if (!down && buttonWasDown) {
        // The release goes to the focused widget if the pointer is still over it or it holds the
        // pointer; focus is then dropped unless preserveFocus is "1".
        if (focused && (hit == focused || focused->holdsPointer()))
            focused->doRelease();
        if (focused && focused->attributes["preserveFocus"] != "1") {
            focused->onLeave();
            focused->hasFocus = false;
            focused = nullptr;
        }
    }

    if (px != lastPointerX || py != lastPointerY) {
        bool leaveCheck = true;
        // A focused widget gets drags and hovering is left as it was; otherwise the old hovered
        // widget gets leave before the new one gets hover.
        if (focused) {
            focused->doDrag();
        } else if (hit) {
            if (hovered && hovered != hit)
                hovered->doLeave();
            hit->doHover();
            hovered = hit;
            setCursor(hit->attributes["rolloverCursor"]);
            leaveCheck = false;
        }
        // With the button up, moving off every widget, or moving while a widget keeps focus, ends
        // the hover and restores the default cursor.
        if (leaveCheck && hovered && !down) {
            hovered->doLeave();
            hovered = nullptr;
            cursor = &defaultCursor;
        }
    }

    // Keys arrive from Allegro's input thread at any time: the hidden sequence takes only one
    // that already waited before the widgets ticked and that none of them took. One that came
    // after a text field had looked waits for the field's next pass.
    const bool keyWaited = input.keyPressed();
    // The read count taken before the ticks shows afterwards whether any widget took a key.
    const unsigned keysBefore = keysReadCount();
    for (const auto& widget : widgets)
        widget->doTick();

    buttonWasDown = down;
    lastPointerX = px;
    lastPointerY = py;

    // A key a widget took this pass leaves the next one waiting for the widgets too.
    if (keyWaited && keysReadCount() == keysBefore && input.keyPressed())
        hiddenKey(input.readKey() & 0xff);
}

// hiddenStep counts the editor keys matched so far; completing the sequence resets it, runs the
// editor and, if one ran, asks for a timer reset.
void Gui::hiddenKey(int character) {
    if (editorKeys.empty())
        return;
    const int last = int(editorKeys.size()) - 1;
    if (hiddenStep <= last && character == static_cast<unsigned char>(editorKeys[hiddenStep])) {
        if (++hiddenStep <= last)
            return;
        hiddenStep = 0;
        if (runEditor())
            wantsTimerReset = true;
        return;
    }
    // With editorKeys of length 5, three matched keys followed by the star key instead of the
    // fourth set five stars on levels 1 to 180 of a signed-in profile.
    if (!starKey.empty() && hiddenStep == last - 1 &&
        character == static_cast<unsigned char>(starKey[0])) {
        if (currentProfile && !profileUnlocked()) {
            gameLog << "Warning, action was canceled because the profile is not signed in.\n";
        } else if (currentProfile) {
            for (int level = 1; level <= 180; ++level)
                currentProfile->setStars(5, std::uint16_t(level));
        }
    }
    // Any other key restarts the sequence and is not tried again as its first key.
    hiddenStep = 0;
}

bool Gui::pollActions() {
    for (ActionListener& listener : listeners) {
        EventRecieverAsync& latches = listener.receiver;
        int key = 0;
        // Every latch is polled even when no action is bound to it; actions queue in the order
        // key, focus, unfocus, hover, leave, click, release.
        const auto queue = [&](bool latched, const std::string& action) {
            if (latched && !action.empty())
                pushAction(action, listener.widget);
        };
        queue(latches.pollKey(key), listener.keyAction);
        queue(latches.pollFocus(), listener.focusAction);
        queue(latches.pollUnfocus(), listener.unfocusAction);
        queue(latches.pollHover(), listener.hoverAction);
        queue(latches.pollLeave(), listener.leaveAction);
        queue(latches.pollClick(), listener.clickAction);
        queue(latches.pollRelease(), listener.releaseAction);
    }
    return !actions.empty();
}

std::string Gui::popAction(Widget** source) {
    // An empty queue gives an empty string and leaves source untouched.
    if (actions.empty())
        return std::string();
    QueuedAction front = std::move(actions.front());
    actions.pop_front();
    if (source)
        *source = front.source;
    return front.action;
}

void Gui::dropActionsFrom(const Gui& page) {
    std::set<const Widget*> gone;
    for (const auto& widget : page.widgets)
        gone.insert(widget.get());
    for (auto it = actions.begin(); it != actions.end();) {
        if (it->source && gone.count(it->source))
            it = actions.erase(it);
        else
            ++it;
    }
}

// Linear scan; the first widget in list order whose attribute matches exactly wins.
Widget* Gui::findWidget(const std::string& key, const std::string& value) {
    for (const auto& widget : widgets) {
        const auto found = widget->attributes.find(key);
        if (found != widget->attributes.end() && found->second == value)
            return widget.get();
    }
    return nullptr;
}
