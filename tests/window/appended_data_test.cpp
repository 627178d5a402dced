// This program carries the test datafile appended by exedat, as the game carries its own.
#include "build_settings.hpp"
#include "media/data_file.hpp"
#include "media/data_file_check.hpp"
#include "platform/files.hpp"
#include "support/temp_folder.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <fstream>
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

// The build stores a digest in front of the appended bytes; a copy of this program with one
// bit changed anywhere behind it reads as damaged, whatever the structure says.
TEST_F(AppendedDataTest, TheStoredDigestTellsAChangedByteFromAWholeDatafile) {
    const std::string own = platform::executablePath();
    const std::string program = readFile(own);
    const std::size_t block = program.rfind("QUORBDIG");
    ASSERT_NE(block, std::string::npos) << "no digest in front of the appended datafile";
    const std::size_t appended = block + 8 + 32;
    ASSERT_LT(appended, program.size());
    const struct {
        const char* name;
        std::size_t at; // the byte whose lowest bit flips; npos for none
        StoredDigest digest;
    } cases[] = {
        {"as built", std::string::npos, StoredDigest::matches},
        {"first appended byte", appended, StoredDigest::differs},
        {"middle", appended + (program.size() - appended) / 2, StoredDigest::differs},
        {"digest", block + 8, StoredDigest::differs},
        {"mark", block, StoredDigest::missing},
    };
    TempFolder folder;
    const std::string copy = folder / "program";
    writeFile(copy, program);
    // Changes one byte of the copy in place: the program is large.
    const auto put = [&](std::size_t at, char byte) {
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(at));
        file.put(byte);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.at != std::string::npos)
            put(c.at, char(program[c.at] ^ 1));
        const DecodedDataFile decoded =
            decodeAppendedDataFile(copy, buildSettings::datafilePassword);
        EXPECT_EQ(decoded.digest, c.digest);
        if (c.at != std::string::npos)
            put(c.at, program[c.at]);
    }
    // A datafile on its own keeps no digest.
    EXPECT_EQ(
        decodeDataFile(readFile(QUORBEL_TEST_DATAFILE), buildSettings::datafilePassword).digest,
        StoredDigest::notKept);
}

} // namespace
