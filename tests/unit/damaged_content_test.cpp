// A datafile whose structure is whole but whose content is not: the damaged object is refused
// with a warning and counts as missing, the rest of the file still loads.
#include "build_settings.hpp"
#include "core/log_channel.hpp"
#include "media/data_file.hpp"
#include "media/module_object.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each test gets a fresh fixture, so Allegro is installed and a new temporary folder made before
// every test body runs.
class DamagedContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SYSTEM_NONE installs Allegro without a display or input driver. An ASSERT in SetUp stops
        // the test before its body if installation fails.
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        // With colour conversion off, loaded pictures keep the depth stored in the file, so the
        // exact pixel compare at the end of the third test holds.
        set_color_conversion(COLORCONV_NONE);
        // Module objects are registered here, before any DataFile in these tests is read.
        registerModuleObjects();
    }

    TempFolder folder;
};

// Modules as DUMB refuses them: the right sizes around bytes that are no module.
std::vector<std::pair<const char*, std::string>> damagedModules() {
    // The module keeps its full size; only its first four bytes are overwritten.
    std::string overwritten = tinyModule("song");
    overwritten.replace(0, 4, "XXXX");
    // The module is cut to its first 40 bytes, which the case list names as inside its header.
    std::string cut = tinyModule("song");
    cut.resize(40);
    std::string noTempo = tinyModule("song");
    // A zero byte is put at offset 51, the case the list names "a tempo of 0".
    noTempo[51] = '\0';
    return {{"overwritten magic", overwritten},
            {"a tempo of 0", noTempo},
            {"cut inside its header", cut},
            {"a kilobyte of noise", std::string(1024, '\x5a')},
            {"empty", std::string()}};
}

TEST_F(DamagedContentTest, ADamagedModuleIsMissingAndTheRestOfTheFileLoads) {
    // Every case writes to the same path, overwriting the previous case's file.
    for (const auto& [damage, bytes] : damagedModules()) {
        SCOPED_TRACE(damage);
        const std::string path = folder / "data.dat";
        writeDatafile(path,
                      {textObject("hello", "hello\n"),
                       DatafileObject{"level_1", "IT  ", bytes, {}, {}},
                       moduleObject("level_2", "fine")},
                      buildSettings::datafilePassword);
        LogCapture warnings(errorLog);
        DataFile data(path);
        // The password is set after the DataFile is made but before load(), because the file was
        // written with it.
        packfile_password(buildSettings::datafilePassword);
        ASSERT_TRUE(data.load());

        std::string damaged = "level_1";
        DATAFILE* record = nullptr;
        // The damaged object must come back null, and the out-parameter must stay null rather than
        // point at a half-read record.
        EXPECT_EQ(data.get(damaged, &record), nullptr);
        EXPECT_EQ(record, nullptr);
        EXPECT_NE(data.find("level_2"), nullptr);
        EXPECT_EQ(data.bytes("hello"), std::optional<std::string_view>("hello\n"));
        // The first warning comes from loading the whole file and the second from looking the name
        // up, so both must appear.
        EXPECT_TRUE(warnings.has("Warning, a module in the datafile is damaged and was left out."));
        EXPECT_TRUE(warnings.has("Warning, \"level_1\" is damaged and was treated as missing."));
        // Everything is unloaded before the next case rewrites the file under the same path.
        data.unloadAll();
    }
}

// No load() is called here, so each get() reads only the named object from the file.
TEST_F(DamagedContentTest, ADamagedModuleLoadedSinglyIsMissing) {
    const std::string path = folder / "bg.dat";
    writeDatafile(path, {DatafileObject{"bad", "IT  ", std::string(300, '\x01'), {}, {}},
                         moduleObject("good", "fine")});
    LogCapture warnings(errorLog);
    DataFile data(path);
    std::string bad = "bad";
    // 300 bytes of 0x01 are not a module, so this lookup is expected to give null.
    EXPECT_EQ(data.get(bad), nullptr);
    EXPECT_TRUE(warnings.has("Warning, \"bad\" is damaged and was treated as missing."));
    std::string good = "good";
    // The good module that follows the bad one still loads.
    EXPECT_NE(data.get(good), nullptr);
    data.unloadAll();
}

// Pictures and samples whose headers contradict their bytes, inside a file whose structure is
// whole: Allegro's loaders trust the header, so each is left out and the rest still loads.
std::vector<std::pair<const char*, DatafileObject>> wrongSizes() {
    // As the "good" picture below shows, the arguments are width, height and a red, green and blue
    // value. For example, (3, 1, 9, 8, 7) gives w == 3 and pixel (2, 0) == makeacol32(9, 8, 7,
    // 255).
    DatafileObject widePicture = pictureObject("pic", 2, 2, 1, 2, 3);
    widePicture.body[3] = char(200); // 200 wide in the header, 2 in the pixels
    DatafileObject emptyPicture = pictureObject("pic", 2, 2, 1, 2, 3);
    emptyPicture.body[5] = char(0); // no rows
    DatafileObject headlessPicture = pictureObject("pic", 2, 2, 1, 2, 3);
    // Only four bytes are kept, so the header is cut.
    headlessPicture.body.resize(4);
    DatafileObject deepPicture = pictureObject("pic", 2, 2, 1, 2, 3);
    deepPicture.body[1] = char(7); // a depth no picture has
    // The sample is also named "pic", so every case puts its damaged object at gui/pic.
    DatafileObject longSample = sampleObject("pic", "pop");
    longSample.body[7] = char(200); // 200 samples in the header, 64 in the data
    DatafileObject oddSample = sampleObject("pic", "pop");
    oddSample.body[1] = char(9); // nine bits a sample
    return {{"picture wider than its pixels", widePicture},
            {"picture of no rows", emptyPicture},
            {"picture cut inside its header", headlessPicture},
            {"picture of an unknown depth", deepPicture},
            {"sample longer than its data", longSample},
            {"sample of nine bits", oddSample}};
}

TEST_F(DamagedContentTest, APictureOrSampleOfTheWrongSizeIsMissingAndTheRestOfTheFileLoads) {
    for (const auto& [damage, object] : wrongSizes()) {
        SCOPED_TRACE(damage);
        const std::string path = folder / "data.dat";
        writeDatafile(path,
                      {textObject("hello", "hello\n"),
                       datafileFolder("gui", {object, pictureObject("good", 3, 1, 9, 8, 7)}),
                       sampleObject("pop", "pop")},
                      buildSettings::datafilePassword);
        LogCapture warnings(errorLog);
        DataFile data(path);
        packfile_password(buildSettings::datafilePassword);
        ASSERT_TRUE(data.load());

        // Objects inside a folder are looked up by a slash-separated path.
        EXPECT_EQ(data.find("gui/pic"), nullptr);
        // The load warning names both the object and the datafile path.
        EXPECT_TRUE(warnings.has("Warning, \"gui/pic\" in datafile \"" + path +
                                 "\" is damaged and was left out."));
        EXPECT_TRUE(warnings.has("Warning, \"gui/pic\" is damaged and was treated as missing."));
        EXPECT_EQ(data.bytes("hello"), std::optional<std::string_view>("hello\n"));
        // The healthy picture beside the damaged one keeps its width and colour. Here that is 3
        // wide with pixel (2, 0) equal to (9, 8, 7) at full alpha.
        const auto* good = static_cast<BITMAP*>(data.find("gui/good"));
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(good->w, 3);
        EXPECT_EQ(getpixel(const_cast<BITMAP*>(good), 2, 0), makeacol32(9, 8, 7, 255));
        const auto* pop = static_cast<SAMPLE*>(data.find("pop"));
        ASSERT_NE(pop, nullptr);
        // 64 is the sample length the damaged-sample comment gives for the unchanged data.
        EXPECT_EQ(pop->len, 64u);
        data.unloadAll();
    }
}

TEST_F(DamagedContentTest, APictureOrSampleOfTheWrongSizeLoadedSinglyIsMissing) {
    for (const auto& [damage, object] : wrongSizes()) {
        SCOPED_TRACE(damage);
        const std::string path = folder / "bg.dat";
        writeDatafile(path,
                      {datafileFolder("gui", {object, pictureObject("good", 3, 1, 9, 8, 7)})});
        LogCapture warnings(errorLog);
        DataFile data(path);
        // The lookup uses different case from the stored name, while the warning is expected to
        // name it as "gui/pic".
        std::string bad = "GUI/Pic";
        EXPECT_EQ(data.get(bad), nullptr);
        EXPECT_TRUE(warnings.has("Warning, \"gui/pic\" is damaged and was treated as missing."));
        std::string good = "gui/good";
        EXPECT_NE(data.get(good), nullptr);
        data.unloadAll();
    }
}

// Only the first object of a name is ever loaded by it, so a damaged second one leaves it be.
TEST_F(DamagedContentTest, ADamagedObjectBehindAGoodOneOfTheSameNameChangesNothing) {
    DatafileObject damaged = pictureObject("pic", 2, 2, 1, 2, 3);
    damaged.body[3] = char(200);
    const std::string path = folder / "bg.dat";
    // The 1x1 good picture comes first in the file and the damaged one follows it under the same
    // name.
    writeDatafile(path, {pictureObject("pic", 1, 1, 4, 5, 6), damaged});
    DataFile data(path);
    std::string name = "pic";
    EXPECT_NE(data.get(name), nullptr);
    data.unloadAll();
}

// The copy loaded in place of the file is gone once it is read.
TEST_F(DamagedContentTest, TheCopyWithoutTheDamagedObjectsIsRemoved) {
    TempFolder temporary;
    // The old value is copied into a string before setenv runs, since setenv may invalidate the
    // pointer getenv returned.
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    // Pointing TMPDIR at a fresh folder puts any copy made while loading where the final check can
    // see it.
    setenv("TMPDIR", temporary.path().c_str(), 1);
    DatafileObject damaged = pictureObject("pic", 2, 2, 1, 2, 3);
    damaged.body[3] = char(200);
    const std::string path = folder / "data.dat";
    writeDatafile(path, {damaged, textObject("hello", "hello\n")});
    DataFile data(path);
    EXPECT_TRUE(data.load());
    data.unloadAll();
    // TMPDIR is restored, or removed if it was unset, before the check, so a failed expectation
    // cannot leave it changed.
    if (before)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // An empty folder shows the copy was deleted once the load finished.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

} // namespace
