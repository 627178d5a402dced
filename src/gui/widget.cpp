/*
 * Carries widget events three ways: EventReciever's do methods call the matching virtual on
 * handler; Widget's do methods run their own handler first, then notify every listener in attach
 * order, and return only the handler's answer; EventRecieverAsync listeners just latch each event,
 * and the page later reads them through poll methods that clear what they report.
 */
#include "gui/widget.hpp"

#include "media/color.hpp"

namespace {

// Reading and clearing in one step reports an event latched several times between polls only once.
bool take(bool& latch) {
    const bool was = latch;
    latch = false;
    return was;
}

} // namespace

// Every base handler ignores its event and answers false, so a subclass overrides only the events
// it handles.
bool EventReciever::onKey(int) {
    return false;
}
bool EventReciever::onFocus() {
    return false;
}
bool EventReciever::onUnfocus() {
    return false;
}
bool EventReciever::onHover() {
    return false;
}
bool EventReciever::onDrag() {
    return false;
}
bool EventReciever::onLeave() {
    return false;
}
bool EventReciever::onClick() {
    return false;
}
bool EventReciever::onRelease() {
    return false;
}
bool EventReciever::onTick() {
    return false;
}

bool EventReciever::doKey(int key) {
    return onKey(key);
}
bool EventReciever::doFocus() {
    return onFocus();
}
bool EventReciever::doUnfocus() {
    return onUnfocus();
}
bool EventReciever::doDrag() {
    return onDrag();
}
bool EventReciever::doHover() {
    return onHover();
}
bool EventReciever::doLeave() {
    return onLeave();
}
bool EventReciever::doClick() {
    return onClick();
}
bool EventReciever::doRelease() {
    return onRelease();
}
bool EventReciever::doTick() {
    return onTick();
}

// Both rectangles start equal; the page parser then sets the draw rectangle from its line and
// copies it to the hit rectangle.
Widget::Widget(int x, int y, int w, int h) : drawRect{x, y, w, h}, hitRect{x, y, w, h} {
    attributes["rolloverCursor"] = "GUI/CURSOR/ROLLOVER/";
}

// Listeners hear the key whatever the widget's own handler answered; they are held as raw
// pointers, which stay valid because the page keeps its ActionListeners in a std::list, which
// never moves its elements.
bool Widget::doKey(int key) {
    const bool result = onKey(key);
    for (EventRecieverAsync* listener : listeners)
        listener->onKey(key);
    return result;
}

bool Widget::doFocus() {
    const bool result = onFocus();
    for (EventRecieverAsync* listener : listeners)
        listener->onFocus();
    return result;
}

bool Widget::doUnfocus() {
    const bool result = onUnfocus();
    for (EventRecieverAsync* listener : listeners)
        listener->onUnfocus();
    return result;
}

bool Widget::doDrag() {
    const bool result = onDrag();
    for (EventRecieverAsync* listener : listeners)
        listener->onDrag();
    return result;
}

bool Widget::doHover() {
    const bool result = onHover();
    for (EventRecieverAsync* listener : listeners)
        listener->onHover();
    return result;
}

bool Widget::doLeave() {
    const bool result = onLeave();
    for (EventRecieverAsync* listener : listeners)
        listener->onLeave();
    return result;
}

bool Widget::doClick() {
    const bool result = onClick();
    for (EventRecieverAsync* listener : listeners)
        listener->onClick();
    return result;
}

bool Widget::doRelease() {
    const bool result = onRelease();
    for (EventRecieverAsync* listener : listeners)
        listener->onRelease();
    return result;
}

bool Widget::doTick() {
    const bool result = onTick();
    for (EventRecieverAsync* listener : listeners)
        listener->onTick();
    return result;
}

// The base widget answers yes for any point.
bool Widget::hitTest(int, int) {
    return true;
}

void Widget::draw(int, int, const Color&) {}

void Widget::refresh() {}

// Only the latest code is kept: two keys before one poll report the second.
void EventRecieverAsync::onKey(int code) {
    keyLatched = true;
    key = code;
}
void EventRecieverAsync::onFocus() {
    focusLatched = true;
}
void EventRecieverAsync::onUnfocus() {
    unfocusLatched = true;
}
void EventRecieverAsync::onDrag() {
    dragLatched = true;
}
void EventRecieverAsync::onHover() {
    hoverLatched = true;
}
void EventRecieverAsync::onLeave() {
    leaveLatched = true;
}
void EventRecieverAsync::onClick() {
    clickLatched = true;
}
void EventRecieverAsync::onRelease() {
    releaseLatched = true;
}
void EventRecieverAsync::onTick() {
    tickLatched = true;
}

// code is written only when a key was latched, so a false return leaves it unchanged.
bool EventRecieverAsync::pollKey(int& code) {
    if (!take(keyLatched))
        return false;
    code = key;
    return true;
}
bool EventRecieverAsync::pollFocus() {
    return take(focusLatched);
}
bool EventRecieverAsync::pollUnfocus() {
    return take(unfocusLatched);
}
bool EventRecieverAsync::pollHover() {
    return take(hoverLatched);
}
bool EventRecieverAsync::pollLeave() {
    return take(leaveLatched);
}
bool EventRecieverAsync::pollClick() {
    return take(clickLatched);
}
bool EventRecieverAsync::pollRelease() {
    return take(releaseLatched);
}
