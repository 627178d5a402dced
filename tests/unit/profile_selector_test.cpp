/*
 * Tests the profile list widget against profile files saved in the fixture's profiles folder.
 * ProfileListTest builds a page with a Logic widget named pick and a ProfileSelector that
 * redirects to it. It then drives the list by releases on entries, keys and ticks, reloads and
 * page teardown, and checks the current profile, the selected entry, and whether an entry still
 * owns its record. The fixture's clock is advanced to time double clicks, and the wall clock is
 * swapped for one test to make the folder look long unchanged. ProfileRowDrawingTest loads a small
 * datafile of pictures and a font of 8-pixel glyphs, draws one row, and reads the recorded sprite
 * calls to place the star, the lock and each digit.
 */
#include "widgets/profile_selector.hpp"

#include "media/animation.hpp"
#include "support/log_capture.hpp"
#include "support/widget_fixture.hpp"
#include "platform/clock.hpp"
#include "widgets/button.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class ProfileListTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        useData({});
        // A release on a new entry must not count as the second of a double click.
        clock.advance(1000);
    }
    void TearDown() override {
        // The page and its list go before the base teardown.
        page.reset();
        WidgetTest::TearDown();
    }
    void save(const std::string& file, const std::string& name, bool password = false) {
        Profile profile;
        profile.name = name;
        if (password) {
            ASSERT_TRUE(profile.setPassword("secret"));
        }
        ASSERT_TRUE(profile.save(profiles / file));
    }
    widgets::ProfileSelector& list(const std::string& before = "") {
        // The Logic widget comes first and the selector last. The returned reference lives only
        // until page is reset or replaced by another call.
        page = build(before + "Logic name=pick activationAction=picked 0 0 0 0\n"
                              "ProfileSelector onProfileSelect=pick 10 10 300 200\n");
        return widgetAt<widgets::ProfileSelector>(*page, int(page->widgets.size()) - 1);
    }
    ProfileElement& named(widgets::ProfileSelector& l, const std::string& name) {
        // Throws rather than returning null, so a missing entry fails the test at once.
        for (auto* e : l.elements)
            if (static_cast<ProfileElement*>(e)->profile->name == name)
                return *static_cast<ProfileElement*>(e);
        throw std::runtime_error("no entry " + name);
    }
    std::vector<std::string> names(widgets::ProfileSelector& l) {
        // Names are returned in list order.
        std::vector<std::string> all;
        for (auto* e : l.elements)
            all.push_back(static_cast<ProfileElement*>(e)->profile->name);
        return all;
    }

    std::unique_ptr<Gui> page;
};

TEST_F(ProfileListTest, NamesAreCutToEndInDotsUntilTheyFit) {
    // "b" is 10 wide and the dots have no glyph, so only the letters count.
    struct Case {
        std::string name;
        int room;
        std::string shown;
    } cases[] = {
        {"bbbb", 50, "bbbb"},
        {"bbbbbbbbb", 80, "bbbbbb..."},
        {"bbbbbbbbb", 55, "bbbbb..."},
        {"bbbbbbbbb", 0, "..."},
        {"bb", 5, "bb"},
        {"b", 0, "b"},
    };
    for (const Case& c : cases) {
        // The row is made with no list, holding its own empty profile.
        ProfileElement entry(nullptr, std::make_unique<Profile>());
        entry.displayName = c.name;
        entry.shortenName(c.room);
        EXPECT_EQ(entry.displayName, c.shown) << c.name << " in " << c.room;
    }
    // A login password takes 50 pixels of the row: 300 wide leaves 248, or 198.
    save("long", std::string(30, 'b'));
    save("locked", std::string(30, 'b'), true);
    widgets::ProfileSelector& l = list();
    // Reloading runs with the list at its 300-pixel width, so each name is cut for its own row.
    widgets::ProfileSelector::reload();
    for (auto* e : l.elements) {
        auto* entry = static_cast<ProfileElement*>(e);
        EXPECT_EQ(entry->displayName,
                  std::string(entry->profile->hasPassword() ? 19 : 24, 'b') + "...");
    }
}

TEST_F(ProfileListTest, FindsNamesIgnoringCaseAndCountsEntries) {
    EXPECT_EQ(widgets::ProfileSelector::profileCount(), 0);
    EXPECT_FALSE(widgets::ProfileSelector::hasProfileNamed("bob"));
    save("BOB", "BOB");
    save("ann", "ann");
    // A file that does not hold a profile, beside the two prefs files, makes no entry.
    writeFile(profiles / "junk", "not a profile");
    list();
    EXPECT_EQ(widgets::ProfileSelector::profileCount(), 2) << "the prefs and junk are skipped";
    EXPECT_TRUE(widgets::ProfileSelector::hasProfileNamed("bob"));
    EXPECT_FALSE(widgets::ProfileSelector::hasProfileNamed("bobby"));
    EXPECT_EQ(selectedProfileElement, nullptr) << "refresh selects nothing";
    // The count and the name lookup follow the live list, so both are empty once the page is gone.
    page.reset();
    EXPECT_EQ(widgets::ProfileSelector::profileCount(), 0);
    EXPECT_FALSE(widgets::ProfileSelector::hasProfileNamed("bob"));
}

TEST_F(ProfileListTest, ReleasesSelectAtOnceAndASecondQuickOneActivates) {
    save("ann", "ann");
    save("bob", "bob");
    widgets::ProfileSelector& l = list();
    ProfileElement& ann = named(l, "ann");
    ProfileElement& bob = named(l, "bob");
    // A single release makes ann current. Its entry then no longer owns the record, since the
    // current profile holds it.
    ann.onRelease(0, 0);
    EXPECT_EQ(currentProfile.get(), ann.profile);
    EXPECT_FALSE(ann.ownsProfile());
    // 550 ms after the first release is too late to count as a double click. The release 549 ms
    // after the second one is in time and activates with the accept sound.
    clock.advance(550);
    ann.onRelease(0, 0);
    EXPECT_TRUE(page->actions.empty());
    clock.advance(549);
    ann.onRelease(0, 0);
    ASSERT_EQ(page->actions.size(), 1u);
    EXPECT_EQ(page->actions[0].action, "picked");
    EXPECT_EQ(sounds, std::vector<std::string>{"ui::accept"});

    // Selecting bob hands ann's record back to its entry, unchanged.
    bob.onRelease(0, 0);
    EXPECT_EQ(currentProfile.get(), bob.profile);
    EXPECT_TRUE(ann.ownsProfile());
    EXPECT_EQ(ann.profile->name, "ann");
}

TEST_F(ProfileListTest, UpAndDownStopAtTheEndsAndEnterActivates) {
    save("ann", "ann");
    save("bob", "bob");
    widgets::ProfileSelector& l = list();
    auto* first = static_cast<ProfileElement*>(l.elements.front());
    auto* last = static_cast<ProfileElement*>(l.elements.back());
    first->select();
    // Up on the first entry stays there. Two downs in one tick over two entries stop at the last,
    // and a further tick moves nothing.
    input.type(0, widgets::keyUp);
    l.onTick();
    EXPECT_EQ(selectedProfileElement, first);
    input.type(0, widgets::keyDown);
    input.type(0, widgets::keyDown);
    l.onTick();
    EXPECT_EQ(selectedProfileElement, last);
    l.onTick();
    EXPECT_EQ(selectedProfileElement, last);
    // Enter queues the activation action once.
    input.type(0, widgets::keyEnter);
    l.onTick();
    EXPECT_EQ(page->actions.size(), 1u);
}

TEST_F(ProfileListTest, OnlyThePagesFirstButtonIsEnabledByASelection) {
    save("ann", "ann");
    const std::string buttons = "MiniButton enableOn=profileSelect special=disabled 0 0 9 9\n"
                                "Button enableOn=profileSelect special=disabled 0 0 99 64\n"
                                "Button enableOn=profileSelect special=disabled 0 0 99 64\n";
    widgets::ProfileSelector& l = list(buttons);
    named(l, "ann").select();
    // The MiniButton is not counted. Only the first Button loses its disabled mark, and the second
    // keeps it.
    EXPECT_EQ(widgetAt<widgets::MiniButton>(*page, 0).attributes["special"], "disabled");
    EXPECT_EQ(widgetAt<widgets::Button>(*page, 1).attributes["special"], "");
    EXPECT_EQ(widgetAt<widgets::Button>(*page, 2).attributes["special"], "disabled");
}

TEST_F(ProfileListTest, ReloadFollowsTheFilesAndSelectsTheCurrentName) {
    save("ann", "ann");
    save("bob", "bob");
    widgets::ProfileSelector& l = list();
    named(l, "ann").select();
    std::remove((profiles / "bob").c_str());
    save("cid", "cid");
    // A second file with the name cid makes a second entry of that name.
    save("cid2", "cid");
    widgets::ProfileSelector::reload();
    std::vector<std::string> got = names(l);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"ann", "cid", "cid"}));
    // The selection stays on ann across the reload.
    EXPECT_EQ(selectedProfileElement, &named(l, "ann"));

    // A profile made elsewhere becomes an entry's own once reload selects its name; of two
    // entries of that name the later one wins.
    auto made = std::make_unique<Profile>();
    made->name = "cid";
    // Whoever replaces the current profile first hands the selected entry its record back.
    widgets::ProfileSelector::deselectProfile();
    // The selected entry is deselected first, so the made record replaces the current profile with
    // no entry holding it.
    setCurrentProfile(std::move(made));
    widgets::ProfileSelector::reload();
    ProfileElement* lastCid = nullptr;
    for (auto* e : l.elements)
        if (static_cast<ProfileElement*>(e)->profile->name == "cid")
            lastCid = static_cast<ProfileElement*>(e);
    EXPECT_EQ(selectedProfileElement, lastCid);
    // After the reload the last cid entry holds the current record, and ann owns its own again.
    EXPECT_EQ(currentProfile.get(), selectedProfileElement->profile);
    EXPECT_TRUE(named(l, "ann").ownsProfile());

    // The selected entry's file goes: the entry goes, the current profile stays.
    named(l, "ann").select();
    std::remove((profiles / "ann").c_str());
    // Ann's file is removed while ann is current. The reload drops its entry but keeps the same
    // record current.
    Profile* current = currentProfile.get();
    widgets::ProfileSelector::reload();
    EXPECT_EQ(currentProfile.get(), current);
    EXPECT_EQ(currentProfile->name, "ann");
    EXPECT_EQ(selectedProfileElement, nullptr);
    // The two cid entries remain.
    EXPECT_EQ(l.elements.size(), 2u);
}

// The folder's times put an hour back, with the clock an hour ahead: the folder counts as long
// unchanged, so its listing may be reused until the next change.
std::int64_t anHourOnProfileClock() {
    // Returns the system clock plus one hour, in nanoseconds since the epoch.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
        .count();
}

TEST_F(ProfileListTest, AFolderLongUnchangedStillShowsProfilesMadeOrRemovedSince) {
    const auto settle = [this] {
        // Sets the folder's access and change times to an hour ago. Against the clock an hour
        // ahead, the folder looks two hours old.
        const timespec anHourAgo{std::time(nullptr) - 3600, 0};
        const timespec times[2] = {anHourAgo, anHourAgo};
        ASSERT_EQ(utimensat(AT_FDCWD, profiles.path().c_str(), times, 0), 0);
    };
    const auto listed = [this] {
        std::vector<std::string> got = names(list());
        std::sort(got.begin(), got.end());
        return got;
    };
    platform::setWallClock(anHourOnProfileClock);
    // The deleter restores the real clock when the test leaves, even through a failed assertion.
    const std::unique_ptr<void, void (*)(void*)> clockBack(
        &profiles, [](void*) { platform::setWallClock(nullptr); });
    save("ann", "ann");
    settle();
    EXPECT_EQ(listed(), (std::vector<std::string>{"ann"}));
    // A second listing of the unchanged folder gives the same names.
    EXPECT_EQ(listed(), (std::vector<std::string>{"ann"}));
    save("bob", "bob");
    // Saving bob changes the folder, so the next listing sees him.
    EXPECT_EQ(listed(), (std::vector<std::string>{"ann", "bob"}));
    settle();
    EXPECT_EQ(listed(), (std::vector<std::string>{"ann", "bob"}));
    std::remove((profiles / "ann").c_str());
    // A removal made after settling is seen as well.
    EXPECT_EQ(listed(), (std::vector<std::string>{"bob"}));
}

TEST_F(ProfileListTest, ActivationWithoutItsLogicLogsTheName) {
    save("ann", "ann");
    page = build("ProfileSelector onProfileSelect=nowhere 10 10 300 200\n");
    auto& l = widgetAt<widgets::ProfileSelector>(*page, 0);
    LogCapture log(gameLog);
    // The redirect names a missing Logic widget. Activation logs its name and queues no action.
    static_cast<ProfileElement*>(l.elements[0])->activate();
    EXPECT_TRUE(log.has("Unable to find \"nowhere\""));
    EXPECT_TRUE(page->actions.empty());
}

TEST_F(ProfileListTest, SelectingAProtectedProfileLeavesItLocked) {
    save("ann", "ann", true);
    widgets::ProfileSelector& l = list();
    // Selecting a protected profile makes it current but not signed in.
    named(l, "ann").select();
    ASSERT_NE(currentProfile, nullptr);
    EXPECT_FALSE(profileUnlocked());
    // Signing in, then reloading the list, keeps the same player signed in.
    markSignedIn();
    widgets::ProfileSelector::reload();
    EXPECT_TRUE(profileUnlocked()) << "a reload keeps the signed-in player signed in";
}

TEST_F(ProfileListTest, ThePageGoesWithASelectedEntryAndTheProfileStays) {
    save("ann", "ann");
    named(list(), "ann").select();
    // Destroying the page clears the selected entry and the current selector, while the current
    // profile stays.
    page.reset();
    EXPECT_EQ(selectedProfileElement, nullptr);
    EXPECT_EQ(currentProfileSelector, nullptr);
    ASSERT_NE(currentProfile, nullptr);
    EXPECT_EQ(currentProfile->name, "ann");
    // Reload and deselect are called with no list on the page.
    widgets::ProfileSelector::reload();
    widgets::ProfileSelector::deselectProfile();
}

// One row of the profile list drawn at (20, 100), 300 wide, in a font of 8-pixel digits and
// letters.
class ProfileRowDrawingTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::vector<DatafileObject> objects;
        for (const char* path : {"MISC/STAR/LIT/", "GUI/PROFILE/ACTIVE/", "GUI/PROFILE/INACTIVE/",
                                 "GUI/PROFILE/LOCKED/"})
            addPicture(objects, path, 24, 24);
        std::vector<DatafileObject> glyphs;
        for (char c : std::string("0123456789abcdefghijklmnopqrstuvwxyz"))
            glyphs.push_back(pictureObject(std::to_string(int(c)), 8, 16, 255, 255, 255));
        objects.push_back(fontFolder(glyphs));
        useAsGameData(data / "rows.dat", objects);
        // The datafile's password is set before loading.
        packfile_password(buildSettings::datafilePassword);
        ASSERT_TRUE(gameData.load());
        loadDefaultFont();
    }

    // Glyphs drawn on the row's lower line, where the star total and the score go.
    std::vector<RecordedCall> lowerLine() const {
        std::vector<RecordedCall> glyphs;
        // Only calls recorded under the name "picture" with a y of 151 are kept, so the named star
        // and lock are left out.
        for (const RecordedCall& call : callsOf("drawSprite"))
            if (call.picture == "picture" && call.numbers[1] == 151)
                glyphs.push_back(call);
        return glyphs;
    }
};

TEST_F(ProfileRowDrawingTest, TheLockStarTotalAndScoreSitInTheirPlaces) {
    struct Case {
        const char* what;
        bool password;
        std::vector<std::pair<int, int>> starsAndScores;
        std::string stars, score;
    };
    const Case cases[] = {
        {"a new player", false, {}, "0", "0"},
        {"a locked player", true, {}, "0", "0"},
        {"a player with points", false, {{3, 1200}, {5, 34}}, "8", "1234"},
        {"a locked player with points", true, {{5, 99999}, {5, 99999}, {4, 2}}, "14", "200000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto profile = std::make_unique<Profile>();
        profile->name = "ann";
        if (c.password) {
            ASSERT_TRUE(profile->setPassword("secret"));
        }
        // Level ids start at 1 in each case.
        std::uint16_t id = 1;
        for (const auto& [stars, score] : c.starsAndScores) {
            (void)profile->setHighscore(id, score);
            profile->setStars(stars, id);
            ++id;
        }
        ProfileElement row(nullptr, std::move(profile));
        // The row's pictures share their textures with these.
        Animation star("MISC/STAR/LIT/", gameData, true);
        Animation lock("GUI/PROFILE/LOCKED/", gameData, true);
        // Named so the row's calls on these pictures can be found.
        recorder.name(*star.get_bmp(0), "star");
        recorder.name(*lock.get_bmp(0), "lock");
        // Cleared so only the row's own draw is recorded.
        recorder.clear();
        // The row is 300 wide and 89 high, placed at (20, 100).
        row.draw(0, 0, 20, 100, 300, 89, Color(1, 1, 1, 1));

        const auto stars = picturesNamed("star");
        ASSERT_EQ(stars.size(), 1u);
        // The star sits 9 pixels right of the row and 48 below its top.
        EXPECT_EQ(stars[0].numbers, (std::vector<double>{29, 148}));
        const auto locks = picturesNamed("lock");
        EXPECT_EQ(locks.size(), c.password ? 1u : 0u);
        if (!locks.empty()) {
            // The lock sits at 270, that is 250 right of the row's left edge.
            EXPECT_EQ(locks[0].numbers, (std::vector<double>{270, 108}));
        }
        // The star total starts after the star; the score ends 17 pixels short of the right.
        const auto glyphs = lowerLine();
        ASSERT_EQ(glyphs.size(), c.stars.size() + c.score.size());
        for (std::size_t i = 0; i < c.stars.size(); ++i) {
            // Star digits start at x 60 and step by the 8-pixel glyph width, so "14" is drawn at
            // 60 and 68.
            EXPECT_EQ(glyphs[i].numbers[0], 60 + 8 * double(i));
            EXPECT_FLOAT_EQ(glyphs[i].colours[0].b, 0.8f);
            EXPECT_FLOAT_EQ(glyphs[i].colours[0].r, 1.0f);
        }
        for (std::size_t i = 0; i < c.score.size(); ++i) {
            const RecordedCall& glyph = glyphs[c.stars.size() + i];
            // The score ends at 303, which is 20 + 300 − 17. "1234", for example, is drawn at 271,
            // 279, 287 and 295.
            EXPECT_EQ(glyph.numbers[0], 303 - 8 * double(c.score.size() - i));
            EXPECT_FLOAT_EQ(glyph.colours[0].r, 0.8f);
            EXPECT_FLOAT_EQ(glyph.colours[0].b, 1.0f);
        }
    }
}

} // namespace
