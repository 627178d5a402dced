// A menu page: the widgets built from its description, its window settings, focus and hover,
// the listeners that latch widget events, and its queue of actions.
#pragma once

#include "core/attribute_list.hpp"
#include "core/input.hpp"
#include "gui/widget.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"

#include <deque>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DataFile;

// An action waiting on a page. The source is the widget that queued it, or null for actions
// queued from outside the page (the playing screen's "winGame" and "restart").
struct QueuedAction {
    std::string action;
    Widget* source = nullptr;
};

// The page's listener on one widget, with the actions its latched events queue.
struct ActionListener {
    EventRecieverAsync receiver;
    std::string keyAction;
    std::string focusAction;
    std::string unfocusAction;
    std::string hoverAction;
    std::string leaveAction;
    std::string clickAction;
    std::string releaseAction;
    Widget* widget = nullptr;
};

// A widget attribute whose page line named a setting or a profile value ("profile::name").
struct LiveValue {
    Widget* widget = nullptr;
    std::string key;
    std::string name;
};

class Gui {
public:
    // Builds the page from the DATA object of that name; a missing object gives an empty page.
    // Either way the new page becomes activeGui.
    explicit Gui(const std::string& name = std::string(), DataFile* data = nullptr,
                 const AttributeMap& variables = AttributeMap());
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    void parse(std::istream& text, const AttributeMap& variables);

    // The input pass: pointer to widget events, a tick for every widget, the hidden keys.
    void logic();
    // Turns latched events into queued actions; true while the queue is not empty.
    bool pollActions();
    // The playing screen queues "winGame" and "restart" on the active page through here.
    void pushAction(const std::string& action, Widget* source) {
        actions.push_back(QueuedAction{action, source});
    }
    // The front action's name, its source through source; the empty name when none waits.
    std::string popAction(Widget** source);
    void clearActions() { actions.clear(); }
    // Forgets the actions queued by widgets of another page, which is going away.
    void dropActionsFrom(const Gui& page);
    // The first widget, in line order, whose attribute key equals value.
    Widget* findWidget(const std::string& key, const std::string& value);
    bool hasBox() const { return box; }
    // Fills the attributes named by a setting or a profile value again: a page the player
    // comes back to shows what the play, a rename or the options changed meanwhile.
    void refreshLiveValues();

    // The widgets from the last line to the first, then the cursor when asked.
    void draw(const Color& tint, bool drawCursor);
    // The empty name selects the default cursor; each name is loaded once per page.
    void setCursor(const std::string& name);

    // The page origin on the 640x480 screen for the window at x, y.
    int originX() const { return (640 - w) / 2 + x - 100; }
    int originY() const { return (480 - h) / 2 + y - 100; }

    std::string name;
    bool isInstant = false;
    Color colour{1.0f, 1.0f, 1.0f, 1.0f};
    // The owner writes both before every draw; the rest position until then.
    int x = 100;
    int y = 100;
    int w = 440;
    int h = 280;
    std::string title;
    std::list<std::unique_ptr<Widget>> widgets;
    Animation* cursor = nullptr;
    std::deque<QueuedAction> actions;
    Widget* hovered = nullptr;
    Widget* focused = nullptr;
    bool buttonWasDown = false;
    int lastPointerX = 0;
    int lastPointerY = 0;
    std::list<ActionListener> listeners;
    std::vector<LiveValue> liveValues;
    Animation defaultCursor;
    std::map<std::string, std::unique_ptr<Animation>> cursorCache;
    bool box = false;
    int hiddenStep = 0;
    // Raised when the hidden keys ran the editor inside the input pass: the menu loop must
    // not catch up the time spent there.
    bool wantsTimerReset = false;

private:
    void hiddenKey(int character);
};

// A page line as the parser reads it: "\n" and "\t" become their characters, but only with
// two more characters after the backslash, so a "\n" ending the line stays as it is.
std::string applyEscapes(const std::string& line);

// The pointer as the input pass under way read it, null outside a pass: the widgets it calls
// act on the reading it hit-tested with.
const PointerReading* pointerOfInputPass();

// The page being built, or whose input ran last, or the one a level was started from; null
// when no page is live. The menu state clears it when it deletes that page.
inline Gui* activeGui = nullptr;
