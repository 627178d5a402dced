// This program carries the test datafile appended by exedat, as the game carries its own.
#include "build_settings.hpp"
#include "media/data_file.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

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
    for (const std::string password : {"", "Wrong12"})
        EXPECT_FALSE(data.load(password)) << password;
}

// The game finds and decrypts the appended bytes itself: the same objects as Allegro's "#".
TEST_F(AppendedDataTest, DecodedByTheGameTheAppendedDatafileHoldsWhatAllegroReads) {
    packfile_password(buildSettings::datafilePassword);
    DATAFILE* expected = load_datafile("#");
    packfile_password(nullptr);
    ASSERT_NE(expected, nullptr);
    DataFile data("#");
    data.prepare(buildSettings::datafilePassword);
    ASSERT_TRUE(data.load(buildSettings::datafilePassword));
    int objects = 0;
    for (const DATAFILE* object = expected; object->type != DAT_END; ++object, ++objects) {
        const std::string name = objectProperty(object, "NAME");
        DATAFILE* record = nullptr;
        ASSERT_NE(data.find(name, &record), nullptr) << name;
        EXPECT_EQ(record->type, object->type) << name;
        if (object->type != DAT_FILE && object->type != DAT_BITMAP && object->type != DAT_SAMPLE) {
            EXPECT_EQ(std::string(static_cast<const char*>(record->dat), std::size_t(record->size)),
                      std::string(static_cast<const char*>(object->dat), std::size_t(object->size)))
                << name;
        }
    }
    EXPECT_GT(objects, 3);
    unload_datafile(expected);
    data.unloadAll();
}

} // namespace
