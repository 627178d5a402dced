// A save killed before its rename leaves a complete profile under its temporary's name: the
// list of players never shows it, a name check never counts it, and saving the real player
// leaves it alone while a save could still be writing it.
#include "widgets/profile_selector.hpp"

#include "support/widget_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

class SaveTemporaryListTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        useData({});
    }
    void TearDown() override {
        page.reset();
        WidgetTest::TearDown();
    }

    std::unique_ptr<Gui> page;
};

TEST_F(SaveTemporaryListTest, ACutSavesTemporaryIsNeitherListedNorCountedNorDeleted) {
    Profile real;
    real.name = "Alice";
    real.levels[1] = {500, 1};
    ASSERT_TRUE(real.save(profiles / "Alice"));
    const std::string realBytes = readFile(profiles / "Alice");
    // The newer copy a killed save left, three levels on.
    Profile newer = real;
    newer.levels[2] = newer.levels[3] = newer.levels[4] = {700, 3};
    ASSERT_TRUE(newer.save(profiles / "newer"));
    const std::string temporary = profiles / ".Alice.k3Xq9Z";
    std::filesystem::rename(profiles / "newer", temporary);
    std::filesystem::rename(profiles / "newer.prefs", profiles / ".Alice.prefs.Zq9X3k");
    const std::string temporaryBytes = readFile(temporary);

    page = build("ProfileSelector 10 10 300 200\n");
    auto& list = dynamic_cast<widgets::ProfileSelector&>(*page->widgets.front());
    ASSERT_EQ(widgets::ProfileSelector::profileCount(), 1);
    auto* entry = static_cast<ProfileElement*>(list.elements.front());
    EXPECT_EQ(entry->profile->path, profiles / "Alice");
    EXPECT_EQ(entry->profile->levels.size(), 1u);

    // Chosen, played and saved as the game does at its exit: the real file takes the save, the
    // temporary stays, as young ones do.
    entry->select();
    ASSERT_EQ(currentProfile->path, profiles / "Alice");
    ASSERT_TRUE(currentProfile->save(currentProfile->path));
    widgets::ProfileSelector::reload();
    EXPECT_EQ(widgets::ProfileSelector::profileCount(), 1);
    EXPECT_EQ(readFile(profiles / "Alice"), realBytes);
    EXPECT_EQ(readFile(temporary), temporaryBytes);

    // Without the real file only the temporary is left, and it makes no player of that name.
    page.reset();
    setCurrentProfile(nullptr);
    std::filesystem::remove(profiles / "Alice");
    std::filesystem::remove(profiles / "Alice.prefs");
    page = build("ProfileSelector 10 10 300 200\n");
    EXPECT_EQ(widgets::ProfileSelector::profileCount(), 0);
    EXPECT_FALSE(widgets::ProfileSelector::hasProfileNamed("Alice"));
    EXPECT_EQ(readFile(temporary), temporaryBytes);
}

} // namespace
