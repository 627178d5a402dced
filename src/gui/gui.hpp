// A page of the menus and the page whose input ran last. Stand-in until the page system lands:
// a page only queues the actions pushed to it.
#pragma once

#include <string>
#include <vector>

class Widget;

class Gui {
public:
    struct QueuedAction {
        std::string action;
        Widget* source;
    };

    // Queued to run when the page next processes its actions.
    void pushAction(const std::string& action, Widget* source) {
        actions.push_back(QueuedAction{action, source});
    }

    std::vector<QueuedAction> actions;
};

// The page on which the running level was started; null when no page is live.
inline Gui* activeGui = nullptr;
