/*
 * Implements a toggle whose state lives in the "checked" attribute as "0" or "1". Hover, leave and
 * click swap which mini-button box is drawn, and a release changes the state through setChecked
 * while playing the configured sound. setChecked first clears the other boxes of the same
 * radioGroup on the active page, then queues the action of the logic widget named by onCheck or
 * onUncheck. refresh can also check the box from a profile variable.
 */
#include "widgets/check_box.hpp"

#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "gui/gui.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/sound.hpp"

namespace widgets {

namespace {

void playIfNamed(const std::string& sound) {
    if (!sound.empty())
        playSample(sound, SoundParams{0.5f, 1.0f, 1.0f});
}

// Queues the activation action of the widget named by the attribute key, if it has one.
void runNamedLogic(Widget& box, const char* key) {
    const auto found = box.attributes.find(key);
    if (found == box.attributes.end() || !activeGui)
        return;
    const std::string target = found->second;
    Widget* logic = activeGui->findWidget("name", target);
    if (!logic) {
        errorLog << "Unable to find logic named '" << target << "' for " << key << " action.\n";
        return;
    }
    // The queued action is the logic widget's activationAction, with the logic widget, not the
    // box, as its source.
    activeGui->pushAction(logic->attributes["activationAction"], logic);
}

} // namespace

CheckBox::CheckBox()
    : inactiveBox("GUI/MINIBUTTON/INACTIVE/", gameData, true),
      activeBox("GUI/MINIBUTTON/ACTIVE/", gameData, true),
      hoverBox("GUI/MINIBUTTON/HOVER/", gameData, true), markOn("GUI/CHECKBOX/ON/", gameData, true),
      markOff("GUI/CHECKBOX/OFF/", gameData, true), box(&inactiveBox) {
    // Pages may override these; an empty name silences the box because playIfNamed skips it.
    attributes["checkSound"] = "ui::move";
    attributes["uncheckSound"] = "ui::move";
    attributes["checked"] = "0";
}

bool CheckBox::onHover() {
    box = &hoverBox;
    return false;
}

bool CheckBox::onLeave() {
    box = &inactiveBox;
    return false;
}

bool CheckBox::onClick() {
    box = &activeBox;
    return false;
}

bool CheckBox::onRelease() {
    box = &hoverBox;
    if (!isChecked()) {
        playIfNamed(attributes["checkSound"]);
        setChecked(true);
    } else if (attributes["radioGroup"].empty()) {
        playIfNamed(attributes["uncheckSound"]);
        setChecked(false);
    }
    return false;
}

void CheckBox::setChecked(bool on) {
    const std::string group = attributes["radioGroup"];
    if (on && !group.empty() && activeGui) {
        // Every group member, this one and already unchecked ones included, is set to "0" and runs
        // its onUncheck logic before this box is checked below; unchecking never walks the group,
        // so the recursion stays one level deep.
        for (const auto& widget : activeGui->widgets) {
            auto* peer = dynamic_cast<CheckBox*>(widget.get());
            if (peer && peer->attributes["radioGroup"] == group)
                peer->setChecked(false);
        }
    }
    attributes["checked"] = on ? "1" : "0";
    runNamedLogic(*this, on ? "onCheck" : "onUncheck");
}

void CheckBox::draw(int originX, int originY, const Color& colour) {
    const int x = originX + drawRect.x;
    const int y = originY + drawRect.y;
    if (Bitmap* frame = box->currentFrame())
        drawSprite(frame, x, y, colour);
    Animation& mark = isChecked() ? markOn : markOff;
    if (Bitmap* frame = mark.currentFrame())
        drawSprite(frame, x, y, colour);
}

void CheckBox::refresh() {
    hitRect.x -= 1;
    hitRect.y -= 1;
    hitRect.w -= 5;
    hitRect.h -= 5;
    // Only ever checks: e.g. checkIfProfileVar=music with equals=1 checks the box when
    // profile::music reads "1", and an already checked box is left as is.
    const auto variable = attributes.find("checkIfProfileVar");
    if (isChecked() || variable == attributes.end() || !currentProfile)
        return;
    if (currentProfile->getVariable("profile::" + variable->second) == attributes["equals"])
        setChecked(true);
}

} // namespace widgets
