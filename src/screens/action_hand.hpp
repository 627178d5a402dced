// What the action files share: the action in hand with its source widget, how an action
// ends, and the checks the profile and play actions make of the current player.
#pragma once

#include "gui/gui.hpp"
#include "screens/gui_manager.hpp"

#include <optional>
#include <string>

namespace actions {

enum class Outcome { done, redirect, endPass };

// The attribute's text; empty when the widget or the attribute is absent.
std::string attributeOf(const Widget* widget, const std::string& key);
bool hasAttribute(const Widget* widget, const std::string& key);

// One action in hand: its name and the widget that queued it, on the page of the pass.
struct Hand {
    GuiManager& menus;
    Gui* page;
    std::string action;
    Widget* source;
    bool pageWasOverlay() const { return menus.instantScreen.get() == page; }

    Widget* find(const std::string& name) const { return page->findWidget("name", name); }
    // The widget named by the source's attribute, or null.
    Widget* lookUp(const std::string& attribute) const {
        return find(attributeOf(source, attribute));
    }
    Outcome redirectTo(Widget* target) {
        if (!target)
            return Outcome::done;
        action = attributeOf(target, "activationAction");
        source = target;
        return Outcome::redirect;
    }
    void queue(Widget* target) const {
        if (target)
            page->pushAction(attributeOf(target, "activationAction"), target);
    }
};

// A protected profile made current but whose password has not passed yet.
bool profileLocked();
// Logs why a locked player's action did nothing.
Outcome refuseWhileLocked();
// Logs why an action that works on the current player did nothing.
Outcome refuseWithoutProfile();

// Runs the profile action the hand names; nothing when the name is none of theirs.
std::optional<Outcome> profileAction(Hand& hand);

// The end of a level set: the difficulty raise and the end screen.
Outcome winGame(Hand& hand);

} // namespace actions
