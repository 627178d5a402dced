// Named objects of an Allegro datafile: the whole file loaded at once, and objects it lacks
// loaded one by one from the same file name and kept until unloaded.
#pragma once

#include "media/data_file_check.hpp"
#include "platform/files.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct DATAFILE;

// A datafile decoded ahead of its load, its 32-bit pictures' pixels already laid out.
struct PreparedDataFile {
    struct FreePixels {
        void operator()(std::uint32_t* pixels) const { std::free(pixels); }
    };
    using Pixels = std::unique_ptr<std::uint32_t[], FreePixels>;
    using PixelsByOffset = std::unordered_map<std::size_t, std::uint32_t*>;

    DecodedDataFile decoded;
    // The pictures' pixels, one after another, red, green, blue and alpha in byte order; and
    // where each picture's pixels begin, by the picture's offset in decoded.pictures.
    Pixels block;
    PixelsByOffset pixels;
};

class DataFile {
public:
    explicit DataFile(const std::string& fileName);
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Loads the whole file with the packfile password in force, and leaves no password in
    // force; true on success.
    [[nodiscard]] bool load();
    // Reads and decodes the whole file with that password (empty for none) on a thread of its
    // own, while the caller gets on with something else; load(password) takes it up.
    void prepare(const std::string& password);
    // Loads the whole file read with that password, each byte decoded once and no packfile
    // password used: none may be in force. True on success.
    [[nodiscard]] bool load(const std::string& password);
    // Looks the name up in the whole file only; null when absent.
    void* find(const std::string& name, DATAFILE** object = nullptr) const;
    // Looks the name up in the whole file, then among single objects, then loads it by
    // itself. Lower-cases `name` in place when the whole file lacks it.
    void* get(std::string& name, DATAFILE** object = nullptr);
    // get without the whole file, for a caller that looked there already.
    void* getSingle(std::string& name, DATAFILE** object = nullptr);
    // The bytes of the data object get finds under that name, valid until it is unloaded;
    // nothing when it is absent or is no data object (logged).
    std::optional<std::string_view> bytes(const std::string& name);
    // Unloads a single object by its data pointer; anything else is ignored.
    void unload(void* dat);
    void unloadAll();

    void setFileName(const std::string& name) { fileName_ = name; }
    std::string fileName() const { return fileName_; }
    DATAFILE* datafile() const { return whole; }

private:
    bool singlesFileIsSafe();

    DATAFILE* whole = nullptr;
    std::future<PreparedDataFile> prepared;
    // Pixels laid out ahead that loaded pictures keep their rows in, until unloadAll.
    std::vector<PreparedDataFile::Pixels> pictureBlocks;
    // The file and password prepared.
    std::string preparedFile;
    std::string fileName_;
    std::map<void*, std::pair<DATAFILE*, std::string>> singles;
    // The file single objects were last checked in, as it was then, and the outcome.
    std::string checkedFile;
    platform::FileStamp checkedStamp;
    bool checkedFileIsSafe = false;
    // When the stamp was last taken, on the tick clock.
    std::uint64_t checkedAtMs = 0;
    // Lower-cased names that file lacked, while it stays as checked: a name looked for again
    // and again, such as the frame past an animation's last, is not read through each time.
    std::unordered_set<std::string> absentSingles;
    // Its pictures and samples whose content is damaged, never handed to Allegro.
    std::set<std::string> damagedSingles;
};

extern DataFile gameData;

// "bg.dat" in the program's own folder, where the objects missing from the appended datafile
// are loaded from. Never the current folder: a file that happens to lie wherever the game was
// started must not be read as game data. Empty when the program's path is unknown.
std::string bgDataFilePath();

// What a loader of ours keeps in place of an object whose content it refused: Allegro cannot
// take a failed object, so the object stays and every lookup treats it as missing.
void* refusedObject();

// A property of a datafile object ("TIME", "SOND", "NAME"); empty when it has none.
std::string objectProperty(const DATAFILE* object, const char* property);
