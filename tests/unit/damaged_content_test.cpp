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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

class DamagedContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        set_color_conversion(COLORCONV_NONE);
        registerModuleObjects();
    }

    TempFolder folder;
};

// Modules as DUMB refuses them: the right sizes around bytes that are no module.
std::vector<std::pair<const char*, std::string>> damagedModules() {
    std::string overwritten = tinyModule("song");
    overwritten.replace(0, 4, "XXXX");
    std::string cut = tinyModule("song");
    cut.resize(40);
    std::string noTempo = tinyModule("song");
    noTempo[51] = '\0';
    return {{"overwritten magic", overwritten},
            {"a tempo of 0", noTempo},
            {"cut inside its header", cut},
            {"a kilobyte of noise", std::string(1024, '\x5a')},
            {"empty", std::string()}};
}

TEST_F(DamagedContentTest, ADamagedModuleIsMissingAndTheRestOfTheFileLoads) {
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
        packfile_password(buildSettings::datafilePassword);
        ASSERT_TRUE(data.load());
        packfile_password(nullptr);

        std::string damaged = "level_1";
        DATAFILE* record = nullptr;
        EXPECT_EQ(data.get(damaged, &record), nullptr);
        EXPECT_EQ(record, nullptr);
        EXPECT_NE(data.find("level_2"), nullptr);
        EXPECT_EQ(data.bytes("hello"), std::optional<std::string_view>("hello\n"));
        EXPECT_TRUE(warnings.has("Warning, a module in the datafile is damaged and was left out."));
        EXPECT_TRUE(warnings.has("Warning, \"level_1\" is damaged and was treated as missing."));
        data.unloadAll();
    }
}

TEST_F(DamagedContentTest, ADamagedModuleLoadedSinglyIsMissing) {
    const std::string path = folder / "bg.dat";
    writeDatafile(path, {DatafileObject{"bad", "IT  ", std::string(300, '\x01'), {}, {}},
                         moduleObject("good", "fine")});
    LogCapture warnings(errorLog);
    DataFile data(path);
    std::string bad = "bad";
    EXPECT_EQ(data.get(bad), nullptr);
    EXPECT_TRUE(warnings.has("Warning, \"bad\" is damaged and was treated as missing."));
    std::string good = "good";
    EXPECT_NE(data.get(good), nullptr);
    data.unloadAll();
}

// Allegro would read a picture or a sample past its object, and a single object past the
// objects the file counts; the check refuses the file.
TEST_F(DamagedContentTest, PicturesAndSamplesOfTheWrongSizeAreRefusedWithAWarning) {
    DatafileObject widePicture = pictureObject("pic", 2, 2, 1, 2, 3);
    widePicture.body[3] = char(200); // 200 wide in the header, 2 in the pixels
    DatafileObject longSample = sampleObject("sfx/pop", "pop");
    longSample.body[7] = char(200); // 200 samples in the header, 64 in the data
    DatafileObject deepPicture = pictureObject("pic", 2, 2, 1, 2, 3);
    deepPicture.body[1] = char(7); // a depth no picture has
    const std::pair<const char*, DatafileObject> cases[] = {
        {"picture wider than its pixels", widePicture},
        {"sample longer than its data", longSample},
        {"picture of an unknown depth", deepPicture},
    };
    for (const auto& [damage, object] : cases) {
        SCOPED_TRACE(damage);
        const std::string path = folder / "data.dat";
        writeDatafile(path, {textObject("hello", "hello\n"), object});
        LogCapture warnings(errorLog);
        DataFile data(path);
        EXPECT_FALSE(data.load());
        EXPECT_TRUE(
            warnings.has("Warning, datafile \"" + path + "\" is damaged and was not read."));
    }
}

} // namespace
