// This program carries the test datafile appended by exedat, as the game carries its own.
#include "build_settings.hpp"
#include "media/data_file.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

class AppendedDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        findOwnProgram();
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        set_color_conversion(COLORCONV_NONE);
    }
    void TearDown() override { packfile_password(nullptr); }
};

TEST_F(AppendedDataTest, TheProgramsOwnDatafileLoadsWithThePasswordThenSinglesComeFromBgDat) {
    DataFile data("#");
    packfile_password(buildSettings::datafilePassword);
    ASSERT_TRUE(data.load());

    std::string nested = "A/B/C/Leaf";
    DATAFILE* record = nullptr;
    ASSERT_NE(data.get(nested, &record), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(record->dat), std::size_t(record->size)),
              "three folders down\n");
    DATAFILE* frame = nullptr;
    ASSERT_NE(data.find("pics/dot/1", &frame), nullptr);
    EXPECT_EQ(objectProperty(frame, "TIME"), "60");

    // What the loader does next: objects the appended file lacks come from "bg.dat", read
    // without a password.
    data.setFileName(bgDataFilePath());
    std::string single = "single/pic/0";
    ASSERT_NE(data.get(single, &record), nullptr);
    EXPECT_EQ(record->type, DAT_BITMAP);
    EXPECT_EQ(objectProperty(record, "TIME"), "25");
    data.unloadAll();
}

TEST_F(AppendedDataTest, WithoutThePasswordTheAppendedDatafileDoesNotLoad) {
    DataFile data("#");
    EXPECT_FALSE(data.load());
    EXPECT_EQ(data.find("hello"), nullptr);
}

} // namespace
