// Check boxes: toggling with sounds, radio groups, the actions they queue and the profile
// check at build.
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "form_widget_fixture.hpp"
#include "support/log_capture.hpp"
#include "widgets/check_box.hpp"

using widgets::CheckBox;

namespace {

// Uses FormWidgetTest unchanged; the build, clickAt, heard and queued helpers come from there.
class CheckBoxTest : public FormWidgetTest {};

// Box a has no check sound set and plays ui::move when checked. Its uncheckSound plays ui::off
// when unchecked. The radio box b, already checked, stays checked when clicked, plays no sound and
// queues no action.
TEST_F(CheckBoxTest, AReleaseTogglesWithItsSoundAndARadioBoxStaysChecked) {
    auto page = build("CheckBox name=a uncheckSound=ui::off 10 10 32 32\n"
                      "CheckBox name=b radioGroup=g checked=1 100 10 32 32");
    CheckBox& a = widget<CheckBox>(*page, 0);
    CheckBox& b = widget<CheckBox>(*page, 1);
    // The hit rectangle shrinks as a mini button's does.
    EXPECT_EQ(a.hitRect.x, 9);
    EXPECT_EQ(a.hitRect.y, 9);
    EXPECT_EQ(a.hitRect.w, 27);
    EXPECT_EQ(a.hitRect.h, 27);

    clickAt(*page, 20, 20);
    EXPECT_EQ(a.attributes["checked"], "1");
    clickAt(*page, 20, 20);
    EXPECT_EQ(a.attributes["checked"], "0");
    EXPECT_EQ(heard(), (std::vector<std::string>{"ui::move", "ui::off"}));

    clickAt(*page, 110, 20);
    EXPECT_EQ(b.attributes["checked"], "1");
    // The release showed HOVER, then the page's leave on losing focus INACTIVE.
    EXPECT_EQ(b.box, &b.inactiveBox);
    EXPECT_EQ(heard().size(), 2u);
    EXPECT_TRUE(page->actions.empty());
}

// The first four widgets are Logic entries, so the check boxes are widgets 4 to 7. Clicking box 4
// runs onUncheck for every box in group g in page order, its own included, and then its own
// onCheck. The box in group "other" keeps its check.
TEST_F(CheckBoxTest, CheckingARadioBoxUnchecksTheGroupInPageOrderThenRunsItsOwnCheck) {
    auto page = build("Logic name=ua activationAction=uncheckA\n"
                      "Logic name=ub activationAction=uncheckB\n"
                      "Logic name=uc activationAction=uncheckC\n"
                      "Logic name=ca activationAction=checkA\n"
                      "CheckBox radioGroup=g onUncheck=ua onCheck=ca 10 10 32 32\n"
                      "CheckBox radioGroup=g onUncheck=ub checked=1 60 10 32 32\n"
                      "CheckBox radioGroup=g onUncheck=uc 110 10 32 32\n"
                      "CheckBox radioGroup=other checked=1 160 10 32 32");
    // Drops whatever the build queued, so only the click's actions are compared.
    page->clearActions();
    clickAt(*page, 20, 20);
    EXPECT_EQ(widget<CheckBox>(*page, 4).attributes["checked"], "1");
    EXPECT_EQ(widget<CheckBox>(*page, 5).attributes["checked"], "0");
    EXPECT_EQ(widget<CheckBox>(*page, 6).attributes["checked"], "0");
    EXPECT_EQ(widget<CheckBox>(*page, 7).attributes["checked"], "1");
    EXPECT_EQ(queued(*page),
              (std::vector<std::string>{"uncheckA", "uncheckB", "uncheckC", "checkA"}));
    // The last queued action comes from the Logic named ca, widget 3, not from the check box.
    EXPECT_EQ(page->actions.back().source, std::next(page->widgets.begin(), 3)->get());
}

// onCheck names a logic that does not exist: the error is logged, no action is queued, and the box
// is still checked.
TEST_F(CheckBoxTest, AMissingTargetIsLoggedAndTheStateStillSet) {
    auto page = build("CheckBox onCheck=nobody 10 10 32 32");
    LogCapture errors(errorLog);
    clickAt(*page, 20, 20);
    EXPECT_EQ(widget<CheckBox>(*page, 0).attributes["checked"], "1");
    EXPECT_TRUE(errors.has("Unable to find logic named 'nobody' for onCheck action."));
    EXPECT_TRUE(page->actions.empty());
}

TEST_F(CheckBoxTest, OnlyZeroIsUncheckedAndADirectWriteRunsNothing) {
    useData({{"GUI/CHECKBOX/ON/0", {32, 32}}, {"GUI/CHECKBOX/OFF/0", {16, 16}}});
    auto page = build("Logic name=t activationAction=act\n"
                      "CheckBox onUncheck=t 10 10 32 32");
    CheckBox& box = widget<CheckBox>(*page, 1);
    // Any value but "0" counts as checked, the empty string included, and the draw shows one
    // sprite for it.
    box.attributes["checked"] = "";
    EXPECT_TRUE(box.isChecked());
    page->draw(Color(), false);
    ASSERT_EQ(recorder.callsTo("drawSprite").size(), 1u);
    EXPECT_EQ(recorder.callsTo("drawSprite")[0].numbers[0], 110);

    // Writing the attribute directly queues nothing. Only a click runs onUncheck, and a click from
    // "" goes to "0" and queues "act".
    box.attributes["checked"] = "0";
    EXPECT_TRUE(page->actions.empty());
    recorder.clear();
    page->draw(Color(), false);
    EXPECT_EQ(recorder.callsTo("drawSprite").size(), 1u);
    box.attributes["checked"] = "";
    clickAt(*page, 20, 20);
    EXPECT_EQ(box.attributes["checked"], "0");
    EXPECT_EQ(queued(*page), (std::vector<std::string>{"act"}));
}

// checkIfProfileVar=mute with equals=1 reads the profile variable "profile::mute". With no profile
// the box builds unchecked. With the variable set to 1 it builds checked and queues its onCheck
// action without playing a sound.
TEST_F(CheckBoxTest, TheProfileCheckAtBuildQueuesOnCheckSilently) {
    const std::string text = "Logic name=t activationAction=muted\n"
                             "CheckBox checkIfProfileVar=mute equals=1 onCheck=t 10 10 32 32";
    auto nobody = build(text);
    EXPECT_EQ(widget<CheckBox>(*nobody, 1).attributes["checked"], "0");

    auto profile = std::make_unique<Profile>();
    profile->setVariable("profile::mute", "1");
    setCurrentProfile(std::move(profile));
    auto muted = build(text);
    EXPECT_EQ(widget<CheckBox>(*muted, 1).attributes["checked"], "1");
    EXPECT_EQ(queued(*muted), (std::vector<std::string>{"muted"}));
    EXPECT_TRUE(heard().empty());
    // Clears the profile so that later tests start without one.
    setCurrentProfile(nullptr);
}

} // namespace
