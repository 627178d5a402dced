// The event receivers of the menus: widgets, which react to pointer events themselves, and
// the listeners that latch those events for the page to turn into actions later.
#pragma once

#include <list>
#include <map>
#include <string>

struct Color;
class EventRecieverAsync;

// Something that takes the menus' events. The handlers react; the dispatchers are what the
// page calls, so a widget can add its listeners behind its own handler.
class EventReciever {
public:
    virtual ~EventReciever() = default;

    virtual bool onKey(int key);
    virtual bool onFocus();
    virtual bool onUnfocus();
    virtual bool onHover();
    virtual bool onDrag();
    virtual bool onLeave();
    virtual bool onClick();
    virtual bool onRelease();
    virtual bool onTick();

    virtual bool doKey(int key);
    virtual bool doFocus();
    virtual bool doUnfocus();
    virtual bool doDrag();
    virtual bool doHover();
    virtual bool doLeave();
    virtual bool doClick();
    virtual bool doRelease();
    virtual bool doTick();
};

// A rectangle of the page or an invisible holder of attributes. Every property is a text
// attribute, so pages, actions and scripts can read and write any of them by name.
class Widget : public EventReciever {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
    };

    Widget(int x = 0, int y = 0, int w = 0, int h = 0);
    ~Widget() override = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // Each runs the widget's own handler first, then tells every listener, so an action
    // queued from the event reads the attributes as the handler left them.
    bool doKey(int key) override;
    bool doFocus() override;
    bool doUnfocus() override;
    bool doDrag() override;
    bool doHover() override;
    bool doLeave() override;
    bool doClick() override;
    bool doRelease() override;
    bool doTick() override;

    // The pointer relative to the page origin, already inside hitRect.
    virtual bool hitTest(int x, int y);
    // Draws at drawRect plus the page origin.
    virtual void draw(int originX, int originY, const Color& colour);
    // Re-reads the attributes after they changed.
    virtual void refresh();
    // True while the widget drags something the release must settle, wherever the pointer
    // is let go: the page then sends it the release even off its rectangle.
    virtual bool holdsPointer() const { return false; }

    // The listener stays the page's; the widget only points to it.
    void addListener(EventRecieverAsync* listener) { listeners.push_back(listener); }

    bool hasFocus = false;
    std::map<std::string, std::string> attributes;
    Rect drawRect;
    Rect hitRect;
    std::list<EventRecieverAsync*> listeners;
};

// Notes events in latches, for polling after the input pass. A latch is a flag, not a
// counter: any number of events between two polls make one.
class EventRecieverAsync {
public:
    virtual ~EventRecieverAsync() = default;

    virtual void onKey(int key);
    virtual void onFocus();
    virtual void onUnfocus();
    virtual void onDrag();
    virtual void onHover();
    virtual void onLeave();
    virtual void onClick();
    virtual void onRelease();
    virtual void onTick();

    // Each clears its latch and returns whether it was set.
    bool pollKey(int& key);
    bool pollFocus();
    bool pollUnfocus();
    bool pollHover();
    bool pollLeave();
    bool pollClick();
    bool pollRelease();

    bool keyLatched = false;
    int key = 0;
    bool focusLatched = false;
    bool unfocusLatched = false;
    bool dragLatched = false;
    bool hoverLatched = false;
    bool leaveLatched = false;
    bool clickLatched = false;
    bool releaseLatched = false;
    bool tickLatched = false;
};
