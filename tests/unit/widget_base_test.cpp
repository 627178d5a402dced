// Widgets react to an event before their listeners latch it; latches are flags.
#include "gui/widget.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Notes the widget's "checked" at the moment the listener hears the click.
class Witness : public EventRecieverAsync {
public:
    // Holds the widget by reference, so the widget must outlive this witness.
    explicit Witness(Widget& widget) : widget(widget) {}
    // The base call comes first, and the attribute is read afterwards, so `seen` records "checked"
    // as it stands when the listener hears the click, after the widget's own handler has run.
    void onClick() override {
        EventRecieverAsync::onClick();
        seen = widget.attributes["checked"];
    }
    Widget& widget;
    std::string seen;
};

class Toggle : public Widget {
public:
    bool onClick() override {
        // `operator[]` turns a missing "checked" into an empty string, and an empty string is not
        // "1", so the first click sets it to "1".
        attributes["checked"] = attributes["checked"] == "1" ? "0" : "1";
        // Returns false here and true from `onHover`, so the tests can tell that `doClick` and
        // `doHover` pass on the handler's own result.
        return false;
    }
    bool onHover() override { return true; }
};

TEST(WidgetBase, TheWidgetsOwnHandlerRunsBeforeItsListenersAndGivesTheResult) {
    Toggle toggle;
    Witness witness(toggle);
    toggle.addListener(&witness);
    EXPECT_FALSE(toggle.doClick());
    // "1" proves the order: Toggle's handler had already flipped the attribute when the witness
    // heard the click.
    EXPECT_EQ(witness.seen, "1");
    EXPECT_TRUE(witness.pollClick());
    // Without listeners the dispatcher still answers with the handler's result.
    Toggle alone;
    EXPECT_TRUE(alone.doHover());
    // Toggle overrides no drag handler, so this expects the base widget's answer to be false.
    EXPECT_FALSE(alone.doDrag());
}

TEST(WidgetBase, ALatchIsAFlagThatEachEventKindSetsOnItsOwn) {
    Widget widget;
    EventRecieverAsync listener;
    widget.addListener(&listener);
    widget.doClick();
    // Two clicks before a poll still count as one latch: the first poll clears it, so the second
    // poll reports nothing.
    widget.doClick();
    EXPECT_TRUE(listener.pollClick());
    EXPECT_FALSE(listener.pollClick());

    widget.doHover();
    EXPECT_TRUE(listener.hoverLatched);
    EXPECT_FALSE(listener.dragLatched);
    widget.doDrag();
    EXPECT_TRUE(listener.dragLatched);
    EXPECT_TRUE(listener.pollHover());
    EXPECT_FALSE(listener.pollHover());

    int key = 77;
    // With nothing latched, `pollKey` leaves its argument as it was (77).
    EXPECT_FALSE(listener.pollKey(key));
    EXPECT_EQ(key, 77);
    widget.doKey(5);
    widget.doKey(9);
    // After keys 5 and 9, the poll reports only the last one, 9.
    EXPECT_TRUE(listener.pollKey(key));
    EXPECT_EQ(key, 9);
    EXPECT_FALSE(listener.pollKey(key));

    widget.doRelease();
    widget.doLeave();
    widget.doFocus();
    widget.doUnfocus();
    widget.doTick();
    EXPECT_TRUE(listener.tickLatched);
    EXPECT_TRUE(listener.pollRelease());
    EXPECT_TRUE(listener.pollLeave());
    EXPECT_TRUE(listener.pollFocus());
    EXPECT_TRUE(listener.pollUnfocus());
}

TEST(WidgetBase, ANewWidgetHasOnlyItsRectanglesAndTheRolloverCursor) {
    Widget widget(3, 4, 5, 6);
    for (const Widget::Rect& r : {widget.drawRect, widget.hitRect}) {
        EXPECT_EQ(r.x, 3);
        EXPECT_EQ(r.y, 4);
        EXPECT_EQ(r.w, 5);
        EXPECT_EQ(r.h, 6);
    }
    EXPECT_FALSE(widget.hasFocus);
    EXPECT_TRUE(widget.listeners.empty());
    EXPECT_EQ(widget.attributes,
              (std::map<std::string, std::string>{{"rolloverCursor", "GUI/CURSOR/ROLLOVER/"}}));
    // A point far outside the 3,4,5,6 rectangle still hits, so the base `hitTest` accepts any
    // point.
    EXPECT_TRUE(widget.hitTest(-1000, 1000));
}

TEST(WidgetBase, DestroyingAWidgetLeavesItsListenersUsable) {
    EventRecieverAsync listener;
    {
        Widget widget;
        widget.addListener(&listener);
        // The latch set here must survive the widget's destruction at the closing brace.
        widget.doRelease();
    }
    EXPECT_TRUE(listener.pollRelease());
}

} // namespace
