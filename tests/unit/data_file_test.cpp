#include "build_settings.hpp"
#include "core/log_channel.hpp"
#include "media/data_file.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "support/log_capture.hpp"
#include "support/manual_clock.hpp"
#include "support/owned_data_file.hpp"
#include "support/test_datafile.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

// The test datafiles: QUORBEL_TEST_DATAFILE (with the game's password) holds "hello",
// "shared", "a/b/c/leaf", "pics/dot/0" and "/1", "sfx/0" and the font; "bg.dat" beside this
// program (no password) holds "single/note", "single/pic/0" and its own "shared".

namespace {

const std::string missingFile = "/nonexistent/bg.dat";

std::string textOf(const DATAFILE* object) {
    return object ? std::string(static_cast<const char*>(object->dat), std::size_t(object->size))
                  : std::string("(none)");
}

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        // Keep pictures as they are stored: no screen depth to convert them to.
        set_color_conversion(COLORCONV_NONE);
    }

    // The test datafile loaded whole, the password set only around the load as the game does.
    void loadWhole(DataFile& data) {
        packfile_password(buildSettings::datafilePassword);
        ASSERT_TRUE(data.load());
    }
};

TEST_F(DataFileTest, BeforeLoadingEveryObjectIsLoadedSinglyAndFoundAgainInLowerCase) {
    OwnedDataFile data(bgDataFilePath());
    EXPECT_EQ(data.find("single/note"), nullptr);

    std::string name = "Single/NOTE";
    DATAFILE* record = reinterpret_cast<DATAFILE*>(&name); // anything but null
    void* note = data.get(name, &record);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(name, "single/note");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->dat, note);
    EXPECT_EQ(textOf(record), "loaded by itself\n");
    EXPECT_EQ(data.find("single/note"), nullptr) << "single objects are not in the whole file";

    // Found in the map: the same object, even once the file it came from is gone.
    data.setFileName(missingFile);
    std::string again = "SINGLE/Note";
    DATAFILE* sameRecord = nullptr;
    EXPECT_EQ(data.get(again, &sameRecord), note);
    EXPECT_EQ(sameRecord, record);
    EXPECT_EQ(again, "single/note");
}

TEST_F(DataFileTest, TheWholeFileIsSearchedIgnoringCaseThroughNestedFolders) {
    OwnedDataFile data(QUORBEL_TEST_DATAFILE);
    loadWhole(data);
    ASSERT_NE(data.datafile(), nullptr);

    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"hello", "Hello from the appended datafile.\n"},
        {"HELLO", "Hello from the appended datafile.\n"},
        {"a/b/c/leaf", "three folders down\n"},
        {"A/b/C/LEAF", "three folders down\n"},
    };
    for (const auto& c : cases) {
        DATAFILE* record = nullptr;
        void* found = data.find(c.name, &record);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(textOf(record), c.text) << c.name;
        // A hit in the whole file leaves the caller's name as written.
        std::string name = c.name;
        EXPECT_EQ(data.get(name), found) << c.name;
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(DataFileTest, ObjectsKeepTheirTypesAndProperties) {
    OwnedDataFile data(QUORBEL_TEST_DATAFILE);
    loadWhole(data);

    const struct {
        const char* name;
        int type;
        const char* property;
        const char* value;
    } cases[] = {
        {"pics/dot/0", DAT_BITMAP, "TIME", "40"},    {"pics/dot/1", DAT_BITMAP, "TIME", "60"},
        {"PICS/DOT/0", DAT_BITMAP, "SOND", ""}, // a property the object lacks reads empty
        {"sfx/0", DAT_SAMPLE, "SOND", "test::beep"}, {"fonts/font1/65", DAT_BITMAP, "NAME", "65"},
        {"hello", DAT_DATA, "NAME", "hello"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        DATAFILE* record = nullptr;
        ASSERT_NE(data.get(name, &record), nullptr) << c.name;
        EXPECT_EQ(record->type, c.type) << c.name;
        EXPECT_EQ(objectProperty(record, c.property), c.value) << c.name;
    }

    // A picture keeps 32 bits, its alpha, and the mask colour in its clear pixels.
    const BITMAP* dot = static_cast<const BITMAP*>(data.find("pics/dot/0"));
    ASSERT_NE(dot, nullptr);
    ASSERT_EQ(bitmap_color_depth(const_cast<BITMAP*>(dot)), 32);
    EXPECT_EQ(dot->w, 4);
    EXPECT_EQ(dot->h, 4);
    const int red = getpixel(const_cast<BITMAP*>(dot), 0, 0);
    EXPECT_EQ(getr32(red), 255);
    EXPECT_EQ(getg32(red), 0);
    EXPECT_EQ(geta32(red), 255);
    const int clear = getpixel(const_cast<BITMAP*>(dot), 3, 3);
    EXPECT_EQ(getr32(clear), 255);
    EXPECT_EQ(getg32(clear), 0);
    EXPECT_EQ(getb32(clear), 255);
    EXPECT_EQ(geta32(clear), 0);

    const SAMPLE* beep = static_cast<const SAMPLE*>(data.find("sfx/0"));
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->bits, 16);
    EXPECT_EQ(beep->stereo, 0);
    EXPECT_EQ(beep->freq, 22050);
}

TEST_F(DataFileTest, TheWholeFileWinsOverSinglesAndSinglesFillWhatItLacks) {
    OwnedDataFile data(QUORBEL_TEST_DATAFILE);
    loadWhole(data);
    data.setFileName(bgDataFilePath());

    std::string shared = "shared";
    DATAFILE* record = nullptr;
    ASSERT_NE(data.get(shared, &record), nullptr);
    EXPECT_EQ(textOf(record), "whole\n");

    std::string picture = "single/pic/0";
    ASSERT_NE(data.get(picture, &record), nullptr);
    EXPECT_EQ(record->type, DAT_BITMAP);
    EXPECT_EQ(objectProperty(record, "TIME"), "25");
    EXPECT_EQ(data.find("single/pic/0"), nullptr);
}

// The byte view finds what get finds, in the whole file or singly, without a DATAFILE record.
TEST_F(DataFileTest, BytesOfAnObjectAreFoundAsGetFindsIt) {
    OwnedDataFile data(QUORBEL_TEST_DATAFILE);
    loadWhole(data);
    data.setFileName(bgDataFilePath());
    EXPECT_EQ(data.bytes("shared"), std::optional<std::string_view>("whole\n"));
    const std::string name = "Single/NOTE";
    EXPECT_EQ(data.bytes(name), std::optional<std::string_view>("loaded by itself\n"));
    EXPECT_EQ(name, "Single/NOTE") << "the caller's name is left as it was";
    EXPECT_EQ(data.bytes("no/such/object"), std::nullopt);
    data.unloadAll();
}

TEST_F(DataFileTest, AMissingObjectIsNullWithANullRecord) {
    for (const std::string& file : {bgDataFilePath(), missingFile}) {
        OwnedDataFile data(QUORBEL_TEST_DATAFILE);
        loadWhole(data);
        data.setFileName(file);
        std::string name = "No/Such/Object";
        DATAFILE* record = reinterpret_cast<DATAFILE*>(&name);
        EXPECT_EQ(data.get(name, &record), nullptr) << file;
        EXPECT_EQ(record, nullptr) << file;
        EXPECT_EQ(data.find("no/such/object"), nullptr);
    }
}

TEST_F(DataFileTest, UnloadFreesOnlySingleObjects) {
    OwnedDataFile data(QUORBEL_TEST_DATAFILE);
    loadWhole(data);
    DATAFILE* helloRecord = nullptr;
    void* hello = data.find("hello", &helloRecord);
    ASSERT_NE(hello, nullptr);
    data.unload(hello);
    data.unload(nullptr);
    int somewhere = 0;
    data.unload(&somewhere);
    EXPECT_EQ(data.find("hello"), hello);
    EXPECT_EQ(textOf(helloRecord), "Hello from the appended datafile.\n");

    data.setFileName(bgDataFilePath());
    std::string name = "single/note";
    void* note = data.get(name);
    ASSERT_NE(note, nullptr);
    data.setFileName(missingFile);
    EXPECT_EQ(data.get(name), note) << "still in the map";
    data.unload(note);
    EXPECT_EQ(data.get(name), nullptr) << "gone from the map, so read again, from a missing file";
    data.setFileName(bgDataFilePath());
    EXPECT_NE(data.get(name), nullptr) << "loaded again";
}

TEST_F(DataFileTest, UnloadAllEmptiesTheWholeFileAndTheSingles) {
    OwnedDataFile data(QUORBEL_TEST_DATAFILE);
    loadWhole(data);
    data.setFileName(bgDataFilePath());
    std::string name = "single/note";
    ASSERT_NE(data.get(name), nullptr);

    data.unloadAll();
    EXPECT_EQ(data.datafile(), nullptr);
    EXPECT_EQ(data.find("hello"), nullptr);
    data.setFileName(missingFile);
    EXPECT_EQ(data.get(name), nullptr) << "the single object is gone too";
}

TEST_F(DataFileTest, LoadLogsBothLinesWhateverTheOutcome) {
    TempFolder folder;
    writeFile(folder / "foreign.dat", "GIF89a this is no datafile at all");
    writeFile(folder / "empty.dat", "");

    const struct {
        std::string file;
        const char* password;
        bool loads;
    } cases[] = {
        {QUORBEL_TEST_DATAFILE, buildSettings::datafilePassword, true},
        {QUORBEL_TEST_DATAFILE, "Wrong12", false},
        {QUORBEL_TEST_DATAFILE, nullptr, false},
        {folder / "foreign.dat", buildSettings::datafilePassword, false},
        {folder / "empty.dat", buildSettings::datafilePassword, false},
        {folder / "missing.dat", buildSettings::datafilePassword, false},
    };
    for (const auto& c : cases) {
        std::ostringstream log;
        gameLog.addStream(&log);
        OwnedDataFile data(c.file);
        packfile_password(c.password);
        EXPECT_EQ(data.load(), c.loads) << c.file << " with " << (c.password ? c.password : "none");
        gameLog.removeStream(&log);
        const std::string text = log.str();
        const std::size_t loading = text.find("Loading datafile(" + c.file + ")!!!!\n");
        EXPECT_NE(loading, std::string::npos) << text;
        EXPECT_NE(text.find("DONE WITH THAT SHIT!!!.1!!\n", loading), std::string::npos) << text;
        EXPECT_EQ(data.datafile() != nullptr, c.loads);
    }
}

// Allegro itself crashes on most of these files; the game refuses them with a warning.
TEST_F(DataFileTest, DamagedFilesAreRefusedWithAWarning) {
    TempFolder folder;
    const std::string whole = readFile(QUORBEL_TEST_DATAFILE);
    const std::string singles = readFile(bgDataFilePath());
    const std::string damaged = folder / "damaged.dat";
    std::ostringstream warnings;
    errorLog.addStream(&warnings);

    for (std::size_t length = 8; length < whole.size(); length += 97) {
        writeFile(damaged, whole.substr(0, length));
        OwnedDataFile data(damaged);
        packfile_password(buildSettings::datafilePassword);
        EXPECT_FALSE(data.load()) << "cut at " << length;
    }
    for (std::size_t length = 8; length < singles.size(); ++length) {
        writeFile(damaged, singles.substr(0, length));
        OwnedDataFile data(damaged);
        for (const char* object : {"single/note", "single/pic/0", "single/pic", "single"}) {
            std::string name = object;
            DATAFILE* record = nullptr;
            EXPECT_EQ(data.get(name, &record), nullptr) << object << " cut at " << length;
            EXPECT_EQ(record, nullptr);
        }
    }
    errorLog.removeStream(&warnings);
    EXPECT_NE(
        warnings.str().find("Warning, datafile \"" + damaged + "\" is damaged and was not read.\n"),
        std::string::npos);
}

// Every object of a loaded tree by path: its type and its content (of a picture its pixel
// rows, of a sample its sound).
void describe(const DATAFILE* objects, const std::string& folder, std::vector<std::string>& out) {
    for (const DATAFILE* object = objects; object && object->type != DAT_END; ++object) {
        const std::string path = folder + objectProperty(object, "NAME");
        std::string what = path + " " + std::to_string(object->type) + " ";
        if (object->type == DAT_FILE) {
            out.push_back(what);
            describe(static_cast<const DATAFILE*>(object->dat), path + "/", out);
            continue;
        }
        if (object->type == DAT_BITMAP) {
            const BITMAP* picture = static_cast<const BITMAP*>(object->dat);
            what += std::to_string(picture->w) + "x" + std::to_string(picture->h) + " ";
            for (int y = 0; y < picture->h; ++y)
                what.append(reinterpret_cast<const char*>(picture->line[y]),
                            std::size_t(picture->w) * 4);
        } else if (object->type == DAT_SAMPLE) {
            const SAMPLE* sample = static_cast<const SAMPLE*>(object->dat);
            const std::size_t bytes =
                std::size_t(sample->len) * (sample->stereo ? 2 : 1) * std::size_t(sample->bits / 8);
            what += std::to_string(sample->bits) + " " + std::to_string(sample->freq) + " ";
            what.append(static_cast<const char*>(sample->data), bytes);
        } else if (object->type == DAT_ID('I', 'T', ' ', ' ')) {
            // Once the module loader is registered, a module is its player's structure of
            // pointers, unlike between two loads.
        } else {
            what.append(static_cast<const char*>(object->dat), std::size_t(object->size));
        }
        out.push_back(what);
    }
}

// A small datafile in folder: "plain.dat" unpacked, and the same packed whole with the
// game's password, whose path is returned (empty when it could not be written).
std::string writePackedWhole(const TempFolder& folder) {
    std::vector<DatafileObject> objects{
        textObject("hello", "hi there\n"),
        datafileFolder("pics", {pictureObject("0", 5, 3, 10, 200, 30),
                                datafileFolder("deep", {textObject("x", "down")})})};
    writeDatafile(folder / "plain.dat", objects);
    const std::string body = readFile(folder / "plain.dat").substr(4);
    const std::string packedWhole = folder / "packed.dat";
    packfile_password(buildSettings::datafilePassword);
    PACKFILE* file = pack_fopen(packedWhole.c_str(), F_WRITE_PACKED);
    if (file) {
        pack_fwrite(body.data(), long(body.size()), file);
        pack_fclose(file);
    }
    packfile_password(nullptr);
    return file ? packedWhole : std::string();
}

// The objects of the file at path as Allegro's own load_datafile reads them with the game's
// password, described; empty when it cannot read the file.
std::vector<std::string> describedByAllegro(const std::string& path) {
    packfile_password(buildSettings::datafilePassword);
    DATAFILE* objects = load_datafile(path.c_str());
    packfile_password(nullptr);
    std::vector<std::string> described;
    if (objects) {
        describe(objects, "", described);
        unload_datafile(objects);
    }
    return described;
}

// The file is read once through the packfile layer into a plain copy in memory, which is what
// gets checked and loaded: the objects must come out as Allegro's own reading of the file gives
// them, however the file is packed.
TEST_F(DataFileTest, TheCopyInMemoryLoadsWhatAllegroReadsWhateverThePacking) {
    set_color_depth(32);
    TempFolder folder;
    const std::string packedWhole = writePackedWhole(folder);
    ASSERT_FALSE(packedWhole.empty());
    // The built test datafile has each object packed by itself.
    for (const std::string& path : {std::string(QUORBEL_TEST_DATAFILE), packedWhole}) {
        const std::vector<std::string> want = describedByAllegro(path);
        std::vector<std::string> got;

        OwnedDataFile data(path);
        packfile_password(buildSettings::datafilePassword);
        ASSERT_TRUE(data.load()) << path;
        describe(data.datafile(), "", got);
        EXPECT_EQ(got, want) << path;
        EXPECT_GT(want.size(), 3u) << path;
        // Nothing read afterwards, as the singles from "bg.dat", may meet the password.
        PACKFILE* plain = pack_fopen((folder / "plain.dat").c_str(), F_READ_PACKED);
        EXPECT_NE(plain, nullptr) << path;
        if (plain)
            pack_fclose(plain);
    }
}

// Read with the password given, the file is decrypted and unpacked by the game itself, with no
// packfile password: the objects must still come out as Allegro's own reading gives them, for
// a file packed whole, one packed object by object, and the game's own.
TEST_F(DataFileTest, DecodedByTheGameTheObjectsAreAllegrosWhateverThePacking) {
    set_color_depth(32);
    TempFolder folder;
    const std::string packedWhole = writePackedWhole(folder);
    ASSERT_FALSE(packedWhole.empty());
    for (const std::string& path :
         {std::string(QUORBEL_TEST_DATAFILE), packedWhole, std::string(QUORBEL_DATAFILE)}) {
        const std::vector<std::string> want = describedByAllegro(path);
        std::vector<std::string> got;

        OwnedDataFile data(path);
        ASSERT_TRUE(data.load(buildSettings::datafilePassword)) << path;
        describe(data.datafile(), "", got);
        EXPECT_TRUE(got == want) << path;
        EXPECT_GT(want.size(), 3u) << path;
    }
    // Read on a thread of its own first, with the pictures laid out there, the same files load
    // the same.
    for (const std::string& path : {packedWhole, std::string(QUORBEL_DATAFILE)}) {
        const std::vector<std::string> want = describedByAllegro(path);
        std::vector<std::string> got;
        OwnedDataFile data(path);
        data.prepare(buildSettings::datafilePassword);
        ASSERT_TRUE(data.load(buildSettings::datafilePassword)) << path;
        describe(data.datafile(), "", got);
        EXPECT_TRUE(got == want) << path;
    }
}

// The game's own reading meets damage of every kind with a warning and no datafile, and a
// damaged picture by itself is left out.
TEST_F(DataFileTest, DecodedByTheGameDamagedFilesAreRefusedWithAWarning) {
    TempFolder folder;
    const std::string good = folder / "good.dat";
    writeDatafile(good, {textObject("hello", "hi there\n"),
                         datafileFolder("pics", {pictureObject("0", 5, 3, 10, 200, 30)})});
    const std::string plain = readFile(good);
    // Offsets into the plain file: the text's sizes before it, the folder's after its type.
    const std::size_t text = plain.find("hi there\n");
    const std::size_t folderSizes = plain.rfind("FILE") + 4;
    ASSERT_NE(text, std::string::npos);
    const auto patched = [&](std::size_t at, const std::string& bytes) {
        std::string copy = plain;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const std::string big("\x7f\xff\xff\xff", 4), one("\0\0\0\1", 4);
    const struct {
        const char* what;
        std::string bytes;
        bool warned;
    } cases[] = {
        {"cut in the middle", plain.substr(0, plain.size() / 2), true},
        {"cut one byte short", plain.substr(0, plain.size() - 1), true},
        {"a byte after the last object", plain + '\0', true},
        {"text bigger than the file", patched(text - 8, big + big), true},
        {"text stored size unlike its size", patched(text - 8, one), true},
        {"count beyond the objects", patched(8, std::string("\0\0\0\3", 4)), true},
        {"negative count", patched(8, "\xff\xff\xff\xff"), true},
        {"folder shorter than its objects", patched(folderSizes, one + one), true},
        {"not a datafile", patched(0, "GIF8"), false},
        {"not a datafile inside", patched(4, "LLA."), false},
        {"empty", std::string(), false},
    };
    for (const auto& c : cases) {
        const std::string damaged = folder / "damaged.dat";
        writeFile(damaged, c.bytes);
        std::ostringstream warnings;
        errorLog.addStream(&warnings);
        OwnedDataFile data(damaged);
        EXPECT_FALSE(data.load("")) << c.what;
        errorLog.removeStream(&warnings);
        EXPECT_EQ(warnings.str().find("Warning, datafile \"" + damaged +
                                      "\" is damaged and was not read.\n") != std::string::npos,
                  c.warned)
            << c.what << ": " << warnings.str();
    }
    // Too few pixels for its size: the picture is left out, the rest loads.
    std::string shortPicture = plain;
    const std::size_t header = shortPicture.find(std::string("\xff\xe0\0\x05\0\x03", 6));
    ASSERT_NE(header, std::string::npos);
    shortPicture[header + 5] = '\x02';
    writeFile(folder / "picture.dat", shortPicture);
    std::ostringstream warnings;
    errorLog.addStream(&warnings);
    OwnedDataFile data(folder / "picture.dat");
    EXPECT_TRUE(data.load(""));
    EXPECT_EQ(data.find("pics/0"), nullptr);
    std::string hello = "hello";
    DATAFILE* record = nullptr;
    EXPECT_NE(data.get(hello, &record), nullptr);
    EXPECT_EQ(textOf(record), "hi there\n");
    errorLog.removeStream(&warnings);
    EXPECT_NE(warnings.str().find("\"pics/0\" in datafile"), std::string::npos) << warnings.str();
}

// A datafile of empty folders nested `depth` deep, written out level by level: a hostile file
// a few megabytes long can nest deeper than any walk by recursion survives.
std::string nestedFolders(int depth) {
    const auto bigEndian = [](std::uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    std::string bytes = "slh.ALL." + bigEndian(1);
    bytes.reserve(bytes.size() + std::size_t(depth) * 16);
    for (int level = depth - 1; level >= 0; --level) {
        // A folder holding `level` more inside it: a count, then one folder's type and sizes.
        const std::uint32_t content = 4 + 16 * std::uint32_t(level);
        bytes += "FILE" + bigEndian(content) + bigEndian(content) + bigEndian(level > 0 ? 1 : 0);
    }
    return bytes;
}

TEST_F(DataFileTest, FoldersNestedBeyondAnyRealDepthAreRefusedNotWalked) {
    TempFolder folder;
    const struct {
        int depth;
        bool loads;
    } cases[] = {{20, true}, {200000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const std::string path = folder / "nested.dat";
        writeFile(path, nestedFolders(c.depth));
        // Loaded whole, decoded by the game, and as the file single objects come from.
        for (const char* how : {"whole", "single"}) {
            SCOPED_TRACE(how);
            std::ostringstream warnings;
            errorLog.addStream(&warnings);
            OwnedDataFile data(path);
            std::string missing = "x";
            if (how == std::string("whole"))
                EXPECT_EQ(data.load(""), c.loads);
            else
                EXPECT_EQ(data.get(missing), nullptr);
            errorLog.removeStream(&warnings);
            EXPECT_EQ(warnings.str().find("\" is damaged and was not read.") != std::string::npos,
                      !c.loads)
                << warnings.str();
        }
    }
}

// Where Allegro would turn a 32-bit picture into the colour depth in use, the game's reading
// gives the same picture: the depth and every pixel.
TEST_F(DataFileTest, DecodedPicturesTakeTheColourDepthAllegroGivesThem) {
    TempFolder folder;
    const std::string path = folder / "pics.dat";
    writeDatafile(path, {pictureObject("0", 5, 3, 10, 200, 30, 128)},
                  buildSettings::datafilePassword);
    for (const int depth : {32, 16}) {
        set_color_depth(depth);
        set_color_conversion(COLORCONV_TOTAL);
        packfile_password(buildSettings::datafilePassword);
        DATAFILE* expected = load_datafile(path.c_str());
        packfile_password(nullptr);
        ASSERT_NE(expected, nullptr);
        OwnedDataFile data(path);
        ASSERT_TRUE(data.load(buildSettings::datafilePassword));
        DATAFILE* record = nullptr;
        const auto* got = static_cast<BITMAP*>(data.find("0", &record));
        const auto* want = static_cast<BITMAP*>(expected[0].dat);
        ASSERT_NE(got, nullptr) << depth;
        EXPECT_EQ(record->type, DAT_BITMAP);
        EXPECT_EQ(bitmap_color_depth(const_cast<BITMAP*>(want)), depth);
        EXPECT_EQ(bitmap_color_depth(const_cast<BITMAP*>(got)),
                  bitmap_color_depth(const_cast<BITMAP*>(want)))
            << depth;
        for (int y = 0; y < want->h; ++y)
            for (int x = 0; x < want->w; ++x)
                EXPECT_EQ(getpixel(const_cast<BITMAP*>(got), x, y),
                          getpixel(const_cast<BITMAP*>(want), x, y))
                    << depth << " at " << x << "," << y;
        unload_datafile(expected);
    }
    set_color_conversion(COLORCONV_NONE);
}

// A 32-bit picture whose every pixel differs, stored with or without an alpha byte.
DatafileObject patternedPicture(const std::string& name, int w, int h, bool alpha) {
    std::string body;
    for (const int value : {alpha ? -32 : 32, w, h})
        body += {char((value >> 8) & 0xff), char(value & 0xff)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            body += {char(x * 7 + y), char(y * 13 + x), char(x ^ y)};
            if (alpha)
                body += char(255 - x - y);
        }
    return DatafileObject{name, "BMP ", body, {}, {}};
}

// Pictures laid out on the decoding thread, before the display has said where a pixel keeps
// each channel, come out as Allegro's own reading makes them under either order the displays
// choose, and unload with the file.
TEST_F(DataFileTest, PicturesLaidOutAheadAreAllegrosInEitherChannelOrder) {
    TempFolder folder;
    const std::string path = folder / "pics.dat";
    writeDatafile(path,
                  {patternedPicture("alpha", 37, 5, true), patternedPicture("opaque", 3, 70, false),
                   datafileFolder("more", {patternedPicture("one", 1, 1, true)})},
                  buildSettings::datafilePassword);
    const int shifts[] = {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32, _rgb_a_shift_32};
    const struct { int r, g, b, a; } orders[] = {{0, 8, 16, 24}, {16, 8, 0, 24}};
    set_color_depth(32);
    for (const auto& order : orders) {
        _rgb_r_shift_32 = order.r;
        _rgb_g_shift_32 = order.g;
        _rgb_b_shift_32 = order.b;
        _rgb_a_shift_32 = order.a;
        packfile_password(buildSettings::datafilePassword);
        DATAFILE* expected = load_datafile(path.c_str());
        packfile_password(nullptr);
        ASSERT_NE(expected, nullptr);
        std::vector<std::string> want;
        describe(expected, "", want);
        unload_datafile(expected);

        OwnedDataFile data(path);
        data.prepare(buildSettings::datafilePassword);
        ASSERT_TRUE(data.load(buildSettings::datafilePassword)) << order.r;
        std::vector<std::string> got;
        describe(data.datafile(), "", got);
        EXPECT_TRUE(got == want) << "red at bit " << order.r;
        EXPECT_EQ(want.size(), 4u);
        data.unloadAll();
    }
    _rgb_r_shift_32 = shifts[0];
    _rgb_g_shift_32 = shifts[1];
    _rgb_b_shift_32 = shifts[2];
    _rgb_a_shift_32 = shifts[3];
}

// Wrong passwords and files that are no datafile are refused; the right one reads the file.
TEST_F(DataFileTest, DecodedByTheGameOnlyTheRightPasswordReadsTheFile) {
    const struct {
        std::string password;
        bool loads;
    } cases[] = {{buildSettings::datafilePassword, true}, {"Wrong12", false}, {"", false}};
    for (const auto& c : cases) {
        OwnedDataFile data(QUORBEL_TEST_DATAFILE);
        EXPECT_EQ(data.load(c.password), c.loads) << c.password;
    }
}

// Allegro stops reading a name at a NUL byte, and loops for ever on some bytes that are no
// UTF-8: neither kind of name reaches it.
TEST_F(DataFileTest, ANameCutShortByANulByteOrNoUtf8NamesNothing) {
    OwnedDataFile data(QUORBEL_TEST_DATAFILE);
    loadWhole(data);
    data.setFileName(bgDataFilePath());
    LogCapture errors(errorLog);
    for (const char* stored : {"hello", "single/note"}) {
        std::string name = std::string(stored) + std::string("\0"
                                                             "0",
                                                             2);
        EXPECT_EQ(data.find(name), nullptr) << stored;
        EXPECT_EQ(data.get(name), nullptr) << stored;
        EXPECT_TRUE(errors.has(std::string("Warning, \"") + stored +
                               "\" is cut short by a NUL byte and names no object."))
            << stored;

        name = std::string(stored) + "\xfd\xbf\xbf\xbf\xbf\xbf";
        EXPECT_EQ(data.find(name), nullptr) << stored;
        EXPECT_EQ(data.get(name), nullptr) << stored;
        EXPECT_TRUE(errors.has("Warning, \"" + name + "\" is no UTF-8 and names no object."))
            << stored;
    }
}

// An hour ahead, every file written so far counts as long unchanged.
std::int64_t anHourOnDataClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
        .count();
}

TEST_F(DataFileTest, ANameTheSinglesFileLackedIsFoundOnceTheFileGainsIt) {
    TempFolder folder;
    const std::string file = folder / "bg.dat";
    platform::setWallClock(anHourOnDataClock);
    const std::unique_ptr<void, void (*)(void*)> clockBack(
        &folder, [](void*) { platform::setWallClock(nullptr); });
    ManualClock ticks;
    OwnedDataFile data(file);
    std::string first = "first";
    EXPECT_EQ(data.get(first), nullptr) << "no file yet";
    writeDatafile(file, {textObject("first", "1")});
    ticks.advance(1000);
    first = "first";
    EXPECT_NE(data.get(first), nullptr) << "the file made";
    for (int look = 0; look < 2; ++look) {
        std::string name = "Later";
        EXPECT_EQ(data.get(name), nullptr) << "look " << look;
    }
    writeDatafile(file, {textObject("first", "1"), textObject("later", "2")});
    // Within a second of the last look, a name the file lacked is still taken as absent.
    std::string name = "Later";
    EXPECT_EQ(data.get(name), nullptr);
    ticks.advance(1000);
    name = "Later";
    DATAFILE* record = nullptr;
    data.get(name, &record);
    EXPECT_EQ(textOf(record), "2");
}

TEST_F(DataFileTest, SinglesComeFromBesideTheProgramNotFromTheCurrentFolder) {
    TempFolder folder;
    writeFile(folder / "bg.dat", "a stray file in a download folder");
    const std::string previous = platform::currentFolder();
    ASSERT_EQ(chdir(folder.path().c_str()), 0);

    OwnedDataFile data(bgDataFilePath());
    std::string name = "single/note";
    DATAFILE* record = nullptr;
    data.get(name, &record);
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(textOf(record), "loaded by itself\n");
    EXPECT_EQ(bgDataFilePath().rfind('/'), platform::executablePath().rfind('/'));
}

// Allegro's file calls need Allegro installed: before that, and after it exits, the file is
// refused with a warning instead of read.
TEST(DataFileWithoutAllegroTest, NothingIsReadAndEachRefusalIsLogged) {
    allegro_exit();
    LogCapture errors(errorLog);

    OwnedDataFile singles(bgDataFilePath());
    std::string name = "Single/Note";
    DATAFILE* record = reinterpret_cast<DATAFILE*>(&name); // anything but null
    EXPECT_EQ(singles.get(name, &record), nullptr);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(singles.bytes("single/note"), std::nullopt);
    EXPECT_EQ(errors.count("Warning, \"single/note\" was not read from datafile \"" +
                           bgDataFilePath() + "\": Allegro is not installed."),
              2)
        << errors.raw();

    OwnedDataFile whole(QUORBEL_TEST_DATAFILE);
    EXPECT_FALSE(whole.load());
    EXPECT_EQ(whole.datafile(), nullptr);
    EXPECT_TRUE(errors.has(std::string("Warning, datafile \"") + QUORBEL_TEST_DATAFILE +
                           "\" was not read: Allegro is not installed."))
        << errors.raw();

    // Once installed, the same objects are read.
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    name = "single/note";
    EXPECT_NE(singles.get(name), nullptr);
}

} // namespace
