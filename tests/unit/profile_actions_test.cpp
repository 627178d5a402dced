// The profile actions on real profile files: names and their files, renames, the snapshot a
// page takes back, login passwords and the sign-in that guards them.
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "media/sound.hpp"
#include "support/built_datafile.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/log_capture.hpp"
#include "support/menu_fixture.hpp"
#include "widgets/elements.hpp"
#include "widgets/profile_selector.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Files = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Runs every profile action against profile files in a temporary folder. The global settings are
// swapped for defaults while a test runs and handed back afterwards, so no test sees another's
// fullscreen or volume changes.
class ProfileActionsTest : public ActionTest {
protected:
    // Runs once for the whole suite: the base suite setup comes first, then the widget elements
    // are registered for every test's pages.
    static void SetUpTestSuite() {
        ActionTest::SetUpTestSuite();
        widgets::registerWidgetElements();
    }
    void SetUp() override {
        ActionTest::SetUp();
        // The global settings are kept here and replaced with defaults. Anything a test changes is
        // thrown away at TearDown.
        savedSettings = settings;
        settings = Settings();
        // Profiles go to this test's own temporary folder, and the settings file goes into the
        // fixture's folder, so nothing outside the test is written.
        profilesFolder = profiles.path();
        settings.path = folder / "settings.txt";
    }
    void TearDown() override {
        // The selection is dropped before the base teardown runs. The saved settings are put back
        // last.
        widgets::ProfileSelector::deselectProfile();
        ActionTest::TearDown();
        settings = savedSettings;
    }
    // The menus with a profile list and one "out" widget per outcome, each logging its name.
    void startWithList() {
        startReal();
        // Each name matches one redirect in form(), so an action's outcome shows up as one log
        // line holding that name.
        for (const char* name :
             {"short", "long", "exists", "created", "renamed", "deleted", "saved", "match",
              "mismatch", "applied", "kept", "reverted", "none"})
            add({{"name", name}, {"activationAction", "out"}, {"msg", std::string(name) + "\n"}});
        auto list = std::make_unique<widgets::ProfileSelector>();
        // Refreshed before it joins the page, so the list starts with whatever profile files the
        // folder already holds.
        list->refresh();
        menus->currentPage()->widgets.push_back(std::move(list));
    }
    // The source of every profile action, with every redirect named.
    Widget* form(const std::string& value, const std::string& confirm = "") {
        // Every redirect points at one of the out widgets from startWithList. The value and
        // confirm carry what the player typed.
        return add({{"value", value},
                    {"confirm", confirm},
                    {"onTooShort", "short"},
                    {"onTooLong", "long"},
                    {"onProfileExists", "exists"},
                    {"onCreateProfile", "created"},
                    {"onRenameProfile", "renamed"},
                    {"onDeleteProfile", "deleted"},
                    {"onSaveProfile", "saved"},
                    {"onMatch", "match"},
                    {"onMismatch", "mismatch"},
                    {"onApplyProfile", "applied"},
                    {"onInitTempProfile", "kept"},
                    {"onRevertToTempProfile", "reverted"},
                    {"onNoProfiles", "none"}});
    }
    Lines act(const std::string& action, const std::string& value = "",
              const std::string& confirm = "") {
        // The game log is captured only while the action runs. The lines are therefore just the
        // outcome names plus any warnings, for example {"created"} for createProfile with "abc".
        LogCapture log(gameLog);
        run(action, form(value, confirm));
        return log.lines();
    }
    Files files() const { return folderEntries(profiles.path()); }
    void emptyFolder() {
        // Each case in a table starts from an empty profiles folder.
        for (const std::string& name : files())
            std::filesystem::remove(profiles / name);
    }
    // A protected profile file, listed and selected: current but locked.
    void selectLocked(const std::string& name, const std::string& password) {
        Profile profile;
        profile.name = name;
        // The password is set before the save, so the file carries it. The reload then lists that
        // file, and selecting it makes it current but not signed in.
        ASSERT_TRUE(profile.setPassword(password));
        ASSERT_TRUE(profile.save(profiles / name));
        widgets::ProfileSelector::reload();
        selectNamed(name);
    }
    static void selectNamed(const std::string& name) {
        // Needs a current selector, so startWithList must run first. Every entry with the name is
        // selected, so of two entries with that name the later one ends up selected.
        for (auto* e : currentProfileSelector->elements) {
            // The list's elements are taken to be ProfileElement rows.
            auto* entry = static_cast<ProfileElement*>(e);
            if (entry->profile->name == name)
                entry->select();
        }
    }

    TempFolder profiles;
    Settings savedSettings;
};

const Lines noLines;
// Names may be three to fourteen characters long: "ab" is refused as short, and a name of fifteen
// characters is refused as long.
const std::string fourteen(14, 'n');
const std::string fifteen(15, 'n');

TEST_F(ProfileActionsTest, NamesAreCheckedBeforeAnyFileIsWritten) {
    struct Case {
        std::string name;
        // Log holds the expected outcome lines; files holds the folder entries left afterwards.
        Lines log;
        Files files;
        // The player's name when it is not the typed one.
        std::string kept = {};
    };
    // Blanks inside a name become underscores only in the file name, so "a b" is stored as a_b but
    // keeps "a b" as its name. Names that would leave the folder or start with a dot get the
    // exists redirect and write no file.
    const std::vector<Case> cases = {
        {"", {"short"}, {}},
        {"ab", {"short"}, {}},
        {"abc", {"created"}, {"abc", "abc.prefs"}},
        {fourteen, {"created"}, {fourteen, fourteen + ".prefs"}},
        {fifteen, {"long"}, {}},
        {"a b", {"created"}, {"a_b", "a_b.prefs"}},
        {"../x", {"exists"}, {}},
        {"a/b", {"exists"}, {}},
        {".xyz", {"exists"}, {}},
        // Blanks around a typed name are not part of it; a name of blanks is an empty one.
        {"  Zoe ", {"created"}, {"Zoe", "Zoe.prefs"}, "Zoe"},
        {" Zoe Ann\t", {"created"}, {"Zoe_Ann", "Zoe_Ann.prefs"}, "Zoe Ann"},
        {" " + fourteen + " ", {"created"}, {fourteen, fourteen + ".prefs"}, fourteen},
        {"   ", {"short"}, {}},
        {" \t  ", {"short"}, {}},
        {"  ab  ", {"short"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.name + "\"");
        // The folder, the selection and the current profile are reset in that order, deselection
        // first, so each case starts with nobody current.
        emptyFolder();
        widgets::ProfileSelector::deselectProfile();
        (void)setCurrentProfile(nullptr);
        startWithList();
        EXPECT_EQ(act("createProfile", c.name), c.log);
        EXPECT_EQ(files(), c.files);
        // There is a current profile exactly when the name was accepted and its two files were
        // written.
        EXPECT_EQ(currentProfile != nullptr, !c.files.empty());
        if (!currentProfile)
            continue;
        ASSERT_FALSE(c.files.empty()) << "a profile made for a refused name";
        // An empty kept means the typed name stays as typed. " Zoe Ann\t", for example, keeps "Zoe
        // Ann".
        EXPECT_EQ(currentProfile->name, c.kept.empty() ? c.name : c.kept);
        // The profile's path is the file without the .prefs suffix.
        EXPECT_EQ(currentProfile->path, profiles / c.files.front());
        // The new profile is selected in the list, and that entry holds the same record as the
        // current profile.
        ASSERT_NE(selectedProfileElement, nullptr);
        EXPECT_EQ(selectedProfileElement->profile, currentProfile.get());
    }
}

TEST_F(ProfileActionsTest, ANameTakenInAnyCaseOrByItsFileIsRefused) {
    startWithList();
    ASSERT_EQ(act("createProfile", "a b"), Lines{"created"});
    Profile* const anna = currentProfile.get();
    // A name is taken if it differs only in case ("A B"), if it maps to the same file ("a_b"), or
    // if it matches once trimmed (" a B  ").
    for (const char* taken : {"A B", "a_b", " a B  "}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(act("createProfile", taken), Lines{"exists"});
    }
    EXPECT_EQ(files(), (Files{"a_b", "a_b.prefs"}));
    // A refused create leaves the earlier profile current.
    EXPECT_EQ(currentProfile.get(), anna);

    // Without a target the created profile stays, with a warning.
    LogCapture log(gameLog);
    // This widget names no redirects at all. The profile is still created and made current; only
    // the warning tells of the missing target.
    run("createProfile", add({{"value", "bob"}}));
    EXPECT_EQ(log.lines(), Lines{"Warning, unable to find Logic widget for createProfile action."});
    EXPECT_EQ(currentProfile->name, "bob");
}

TEST_F(ProfileActionsTest, RenamesMoveThePairOrRewriteItInPlace) {
    startWithList();
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    ASSERT_EQ(act("createProfile", "bob"), Lines{"created"});
    struct Case {
        const char* name;
        Lines log;
        Files files;
        const char* current;
    };
    // The cases run in order, each renaming whatever the previous one left. Two renamed lines
    // appear when the file name changes and the pair is moved. One line appears when only the case
    // or form of the name changes and the files are rewritten in place: for example "bobby" to
    // "BOBBY" keeps the file bobby.
    const std::vector<Case> cases = {
        {"ANNA", {"exists"}, {"anna", "anna.prefs", "bob", "bob.prefs"}, "bob"},
        {"bobby", {"renamed", "renamed"}, {"anna", "anna.prefs", "bobby", "bobby.prefs"}, "bobby"},
        {"BOBBY", {"renamed"}, {"anna", "anna.prefs", "bobby", "bobby.prefs"}, "BOBBY"},
        {"b b", {"renamed", "renamed"}, {"anna", "anna.prefs", "b_b", "b_b.prefs"}, "b b"},
        {"b_b", {"renamed"}, {"anna", "anna.prefs", "b_b", "b_b.prefs"}, "b_b"},
        {"bo", {"short"}, {"anna", "anna.prefs", "b_b", "b_b.prefs"}, "b_b"},
        {"a/b", {"exists"}, {"anna", "anna.prefs", "b_b", "b_b.prefs"}, "b_b"},
        // Blanks around a name are dropped: a look-alike is taken, blanks alone are too short.
        {" Anna", {"exists"}, {"anna", "anna.prefs", "b_b", "b_b.prefs"}, "b_b"},
        {"    ", {"short"}, {"anna", "anna.prefs", "b_b", "b_b.prefs"}, "b_b"},
        {"  B_B ", {"renamed"}, {"anna", "anna.prefs", "b_b", "b_b.prefs"}, "B_B"},
        {" Ann Lee  ",
         {"renamed", "renamed"},
         {"Ann_Lee", "Ann_Lee.prefs", "anna", "anna.prefs"},
         "Ann Lee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        EXPECT_EQ(act("renameProfile", c.name), c.log);
        EXPECT_EQ(files(), c.files);
        EXPECT_EQ(currentProfile->name, c.current);
        Profile onDisk;
        // After each rename the file on disk carries the new name too.
        ASSERT_TRUE(onDisk.load(currentProfile->path));
        EXPECT_EQ(onDisk.name, c.current);
    }
    // Renaming never adds or drops an entry in the list.
    EXPECT_EQ(widgets::ProfileSelector::profileCount(), 2);
}

TEST_F(ProfileActionsTest, AFailedWriteLosesNothing) {
    startWithList();
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    Profile* const anna = currentProfile.get();
    LogCapture errors(errorLog);
    // While full is in scope the profile writes fail; the write warning checked below bears this
    // out.
    FileSizeLimit full(8);
    for (const char* action : {"createProfile", "renameProfile"}) {
        SCOPED_TRACE(action);
        // Without an onSaveFailed redirect, a failed create or rename goes to onProfileExists.
        EXPECT_EQ(act(action, "bobby"), Lines{"exists"}) << "no trace line, no success";
    }
    EXPECT_EQ(act("renameProfile", "ANNA"), Lines{"exists"});
    EXPECT_EQ(files(), (Files{"anna", "anna.prefs"}));
    EXPECT_EQ(currentProfile.get(), anna);
    EXPECT_EQ(anna->name, "anna");
    EXPECT_EQ(anna->path, profiles / "anna");
    // rfind at position 0 tests that a line starts with failed, so the message may go on past the
    // path. Exactly one such warning is expected for anna's file.
    const std::string failed = "Warning, unable to write the profile " + (profiles / "anna");
    const Lines logged = errors.lines();
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [&](const std::string& line) { return line.rfind(failed, 0) == 0; }),
              1);
    Profile onDisk;
    // The file from before the failures still loads with its old name.
    EXPECT_TRUE(onDisk.load(profiles / "anna"));
    EXPECT_EQ(onDisk.name, "anna");
}

// A save that fails is told by the page's own redirect, never by the one that follows a save
// that worked; without that redirect, saving says nothing rather than that it saved.
TEST_F(ProfileActionsTest, AFailedSaveIsToldAndNeverTakenForASuccess) {
    startWithList();
    add({{"name", "notSaved"}, {"activationAction", "out"}, {"msg", "not saved\n"}});
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    // Takes the page's snapshot, so revertToTempProfile has something to write back.
    ASSERT_EQ(act("initTempProfile"), Lines{"kept"});
    // Kept to check below that no failed attempt changed the file by even a byte.
    const std::string before = readFile(profiles / "anna");
    FileSizeLimit full(8);
    // Each action here writes a profile file. With onSaveFailed set, the failure logs only "not
    // saved" and never the success redirect.
    const std::pair<const char*, const char*> cases[] = {{"createProfile", "bobby"},
                                                         {"renameProfile", "bobby"},
                                                         {"renameProfile", "ANNA"},
                                                         {"saveProfile", ""},
                                                         {"revertToTempProfile", ""}};
    for (const auto& [action, value] : cases) {
        SCOPED_TRACE(action + std::string(" ") + value);
        Widget* source = form(value);
        source->attributes["onSaveFailed"] = "notSaved";
        LogCapture log(gameLog);
        run(action, source);
        EXPECT_EQ(log.lines(), Lines{"not saved"});
    }
    // The same failure without onSaveFailed gives a warning instead of "saved".
    EXPECT_EQ(act("saveProfile"),
              Lines{"Warning, the saveProfile action could not save and has no onSaveFailed."});
    EXPECT_EQ(files(), (Files{"anna", "anna.prefs"}));
    EXPECT_EQ(readFile(profiles / "anna"), before);
    EXPECT_EQ(currentProfile->name, "anna");
}

// What a failed save could not write does not stay in memory for a later save to write: the
// page's copy comes back, with the rename that was saved meanwhile. A save that works moves
// the copy along.
TEST_F(ProfileActionsTest, AFailedSaveTakesThePagesChangesBack) {
    startWithList();
    add({{"name", "notSaved"}, {"activationAction", "out"}, {"msg", "not saved\n"}});
    // The size limit lives only inside this lambda, so the saves around it work.
    auto saveFailing = [&] {
        FileSizeLimit full(8);
        Widget* source = form("");
        source->attributes["onSaveFailed"] = "notSaved";
        LogCapture log(gameLog);
        run("saveProfile", source);
        return log.lines();
    };
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    ASSERT_EQ(act("initTempProfile"), Lines{"kept"});
    // This rename is written to disk before any failure, so it survives the failed save below.
    ASSERT_EQ(act("renameProfile", "annie"), (Lines{"renamed", "renamed"}));
    ASSERT_EQ(act("setPassword", "secret", "secret"), Lines{"match"});
    // A checked value of 1 turns mute on for the current profile.
    run("toggleMute", add({{"checked", "1"}}));
    EXPECT_EQ(saveFailing(), Lines{"not saved"});
    // After the failed save the saved rename stays, while the password and mute go back to the
    // snapshot.
    EXPECT_EQ(currentProfile->name, "annie");
    EXPECT_EQ(currentProfile->path, profiles / "annie");
    EXPECT_FALSE(currentProfile->hasPassword());
    EXPECT_FALSE(currentProfile->mute);
    // A save that works now writes what is in memory, and the file shows the unsaved password did
    // not come back.
    ASSERT_TRUE(currentProfile->save(currentProfile->path)) << "the save at shutdown";
    Profile onDisk;
    ASSERT_TRUE(onDisk.load(profiles / "annie"));
    EXPECT_FALSE(onDisk.hasPassword());

    // Two saves on the page, the second failing: back to what the first one wrote, not to
    // the page's first copy. (A profile without a password takes any word.)
    ASSERT_EQ(act("setPassword", "secret", "secret"), Lines{"match"});
    run("toggleMute", add({{"checked", "1"}}));
    // This successful save moves the snapshot to the secret password with mute on.
    ASSERT_EQ(act("saveProfile"), Lines{"saved"});
    ASSERT_EQ(act("setPassword", "other", "other"), Lines{"match"});
    run("toggleMute", add({{"checked", "0"}}));
    EXPECT_EQ(saveFailing(), Lines{"not saved"});
    // The failed save returns to what the successful save wrote: secret, not other, with mute
    // still on.
    EXPECT_TRUE(currentProfile->hasPassword());
    EXPECT_TRUE(currentProfile->checkPassword("secret"));
    EXPECT_FALSE(currentProfile->checkPassword("other"));
    EXPECT_TRUE(currentProfile->mute);
}

TEST_F(ProfileActionsTest, RevertPutsBackOnlyThisProfilesSnapshot) {
    startWithList();
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    // Set before any snapshot is taken, so a revert has nothing of this profile to restore.
    settings.fullscreen = true;
    EXPECT_EQ(
        act("revertToTempProfile"),
        (Lines{"Warning, there is no saved copy of this profile to go back to.", "reverted"}));
    // No settings file is written when there is nothing to revert to.
    EXPECT_FALSE(std::filesystem::exists(settings.path));

    EXPECT_EQ(act("initTempProfile"), Lines{"kept"});
    run("toggleMute", add({{"checked", "1"}}));
    run("setMusicVolume", add({{"value", "0.25"}}));
    // A checked value of 0 asks for fullscreen off. The snapshot taken just before holds it on.
    run("toggleFullscreen", add({{"checked", "0"}}));
    EXPECT_EQ(act("revertToTempProfile"), Lines{"reverted"});
    // Mute, music volume and fullscreen all return to the snapshot.
    EXPECT_FALSE(currentProfile->mute);
    EXPECT_FLOAT_EQ(currentProfile->musicVolume, 1.0f);
    EXPECT_TRUE(settings.fullscreen);
    Profile onDisk;
    ASSERT_TRUE(onDisk.load(profiles / "anna"));
    EXPECT_FALSE(onDisk.mute);
    Settings written;
    written.path = settings.path;
    // Preset to false, so the check below passes only if the file written by the revert sets it to
    // true.
    written.fullscreen = false;
    written.load();
    EXPECT_TRUE(written.fullscreen);

    // Another player's snapshot never lands on this one.
    ASSERT_EQ(act("createProfile", "bob"), Lines{"created"});
    run("toggleMute", add({{"checked", "1"}}));
    EXPECT_EQ(
        act("revertToTempProfile"),
        (Lines{"Warning, there is no saved copy of this profile to go back to.", "reverted"}));
    EXPECT_EQ(currentProfile->name, "bob");
    EXPECT_TRUE(currentProfile->mute);
}

TEST_F(ProfileActionsTest, PasswordsFollowTheirBoundsAndAreNeverStoredAsTyped) {
    startWithList();
    // Without a current profile the action logs nothing at all, not even a warning.
    EXPECT_EQ(act("setPassword", "abc", "abc"), noLines) << "no profile, nothing happens";
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    struct Case {
        std::string value;
        std::string confirm;
        const char* outcome;
    };
    // Passwords may be three to sixteen characters long. The confirm must match exactly, case
    // included, before the length matters to the outcome.
    const std::vector<Case> cases = {
        {"ab", "ab", "short"},
        {"abc", "abc", "match"},
        {std::string(16, 'p'), std::string(16, 'p'), "match"},
        {std::string(17, 'p'), std::string(17, 'p'), "long"},
        {"abcd", "abcD", "mismatch"},
        {"a", "b", "mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + "/" + c.confirm);
        // Each case starts without a password.
        ASSERT_TRUE(currentProfile->setPassword(""));
        EXPECT_EQ(act("setPassword", c.value, c.confirm), Lines{c.outcome});
        EXPECT_EQ(currentProfile->hasPassword(), std::string(c.outcome) == "match");
        // In the refused cases the profile has no password and accepts any word, so this holds for
        // every case.
        EXPECT_TRUE(currentProfile->checkPassword(c.value));
        EXPECT_TRUE(profileUnlocked()) << "whoever chose it is signed in";
    }

    ASSERT_EQ(act("setPassword", "hunter22", "hunter22"), Lines{"match"});
    Profile onDisk;
    ASSERT_TRUE(onDisk.load(profiles / "anna"));
    EXPECT_FALSE(onDisk.hasPassword()) << "setting it does not save";
    ASSERT_EQ(act("saveProfile"), Lines{"saved"});
    ASSERT_TRUE(onDisk.load(profiles / "anna"));
    // The stored form differs from the typed text, yet it still checks against it and rejects a
    // near miss. The text appears in neither file.
    EXPECT_NE(onDisk.password, "hunter22");
    EXPECT_TRUE(onDisk.checkPassword("hunter22"));
    EXPECT_FALSE(onDisk.checkPassword("hunter2"));
    EXPECT_EQ(readFile(profiles / "anna").find("hunter22"), std::string::npos);
    EXPECT_EQ(readFile(profiles / "anna.prefs").find("hunter22"), std::string::npos);

    // With an unchecked usePassword widget on the page, setPassword reports match and leaves no
    // password, even for the differing x and y.
    add({{"special", "usePassword"}, {"checked", "0"}});
    EXPECT_EQ(act("setPassword", "x", "y"), Lines{"match"});
    EXPECT_FALSE(currentProfile->hasPassword());
}

TEST_F(ProfileActionsTest, ALockedProfileRefusesUntilItsPasswordPasses) {
    startWithList();
    selectLocked("lock", "secret1");
    ASSERT_TRUE(currentProfile);
    ASSERT_FALSE(profileUnlocked());
    const std::string refused =
        "Warning, action was canceled because the profile is not signed in.";
    // Taking a snapshot is allowed while the profile is locked.
    EXPECT_EQ(act("initTempProfile"), Lines{"kept"});
    for (const char* action :
         {"revertToTempProfile", "renameProfile", "deleteProfile", "saveProfile", "setPassword"}) {
        SCOPED_TRACE(action);
        // Other is passed as both value and confirm, so only the lock can refuse the action.
        EXPECT_EQ(act(action, "other", "other"), Lines{refused});
        EXPECT_EQ(files(), (Files{"lock", "lock.prefs"}));
        EXPECT_EQ(currentProfile->name, "lock");
        EXPECT_TRUE(currentProfile->checkPassword("secret1"));
    }

    LogCapture log(gameLog);
    // An out action guarded by require=password logs only when the value checks against the
    // current profile, and that check signs the player in.
    run("out", add({{"require", "password"}, {"value", "secret2"}, {"msg", "wrong\n"}}));
    EXPECT_FALSE(profileUnlocked());
    run("out", add({{"require", "password"}, {"value", "secret1"}, {"msg", "right\n"}}));
    EXPECT_EQ(log.lines(), Lines{"right"});
    EXPECT_TRUE(profileUnlocked());

    EXPECT_EQ(act("renameProfile", "opened"), (Lines{"renamed", "renamed"}));
    EXPECT_TRUE(profileUnlocked()) << "a rename keeps the sign-in";
    EXPECT_EQ(files(), (Files{"opened", "opened.prefs"}));

    // Creating another profile makes it current. Selecting opened again then finds it locked.
    ASSERT_EQ(act("createProfile", "other"), Lines{"created"});
    selectNamed("opened");
    EXPECT_FALSE(profileUnlocked()) << "locked again once another was current";
    EXPECT_EQ(act("saveProfile"), Lines{refused});
}

TEST_F(ProfileActionsTest, DeleteNeedsItsTargetAndLeavesNoProfile) {
    startWithList();
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    LogCapture log(gameLog);
    // The redirect names no widget, so nothing is deleted and nothing is logged.
    run("deleteProfile", add({{"onDeleteProfile", "nowhere"}}));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(files(), (Files{"anna", "anna.prefs"}));

    // The redirect meets its target's guards with nobody current any more.
    add({{"name", "after"}, {"activationAction", "out"}, {"require", "curProfile"}});
    run("deleteProfile", add({{"onDeleteProfile", "after"}}));
    EXPECT_EQ(
        log.lines(),
        Lines{"Warning, action was canceled because curProfile was required and not present."});
    EXPECT_EQ(files(), Files{});
    EXPECT_EQ(currentProfile, nullptr);
    EXPECT_EQ(widgets::ProfileSelector::profileCount(), 0);
    // The folder is now empty, so onNoProfiles follows its redirect.
    EXPECT_EQ(act("onNoProfiles"), Lines{"none"});
}

TEST_F(ProfileActionsTest, ActionsOnTheCurrentProfileWarnWithoutOne) {
    startWithList();
    const Lines warning = {
        "Warning, action was canceled because curProfile was required and not present."};
    for (const char* action : {"applyProfile", "initTempProfile", "revertToTempProfile",
                               "renameProfile", "deleteProfile", "saveProfile"}) {
        SCOPED_TRACE(action);
        // Anna is passed as the value; without a current profile every action is refused before
        // the value is used.
        EXPECT_EQ(act(action, "anna"), warning);
    }
    EXPECT_EQ(files(), Files{});
    EXPECT_EQ(act("onNoProfiles"), Lines{"none"});
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    // Once a profile exists, onNoProfiles logs nothing.
    EXPECT_EQ(act("onNoProfiles"), noLines);
}

TEST_F(ProfileActionsTest, VolumesTakeEffectOnlyWhenApplied) {
    // The sound effects volume belongs to the whole process, so it is put back at the end.
    const float sfx = getSfxVolume();
    startWithList();
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    setSfxVolume(1.0f);
    run("toggleMute", add({{"checked", "1"}}));
    EXPECT_FLOAT_EQ(getSfxVolume(), 1.0f) << "heard only at the next apply";
    run("setSfxVolume", add({{"value", "0.5"}}));
    EXPECT_FLOAT_EQ(currentProfile->sfxVolume, 0.5f);
    // Setting the volume applies it at once, with mute still on, giving 0.0. The profile
    // nevertheless holds 0.5.
    EXPECT_FLOAT_EQ(getSfxVolume(), 0.0f);
    run("toggleMute", add({{"checked", "0"}}));
    EXPECT_FLOAT_EQ(getSfxVolume(), 0.0f);
    // Only applyProfile brings in the unmute, giving 0.5.
    EXPECT_EQ(act("applyProfile"), Lines{"applied"});
    EXPECT_FLOAT_EQ(getSfxVolume(), 0.5f);
    setSfxVolume(sfx);
}

// Profile files are read and written under their own packfile password; the game's datafile,
// loaded under another, must still answer afterwards.
TEST_F(ProfileActionsTest, TheDatafileStillAnswersAfterProfileFilesAreUsed) {
    // Pages are data objects of the game's datafile, and one of them is looked up by path at the
    // end.
    const std::vector<BuiltDatafile::Object> pages = BuiltDatafile::game().ofType(DAT_DATA);
    ASSERT_FALSE(pages.empty());
    DataFile built(QUORBEL_DATAFILE);
    // The datafile's own password is set before loading. The profile actions below use their own.
    packfile_password(buildSettings::datafilePassword);
    ASSERT_TRUE(built.load());

    startWithList();
    ASSERT_EQ(act("createProfile", "anna"), Lines{"created"});
    ASSERT_EQ(act("saveProfile"), Lines{"saved"});
    // The reload reads profile files again, after the datafile was loaded.
    widgets::ProfileSelector::reload();
    std::string name = pages.front().path;
    EXPECT_NE(built.find(name), nullptr);
    EXPECT_NE(built.get(name), nullptr);
    built.unloadAll();
}

} // namespace
