#include "media/data_file.hpp"

#include "core/log_channel.hpp"
#include "core/utf8.hpp"
#include "media/bitmap.hpp"
#include "media/data_file_check.hpp"
#include "platform/clock.hpp"
#include "platform/file_replace.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"

#include <allegro.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t absentSinglesLimit = 4096;
constexpr std::uint64_t absentRecheckMs = 1000;

void warnDamaged(const std::string& file, DataFileCheck check,
                 const std::set<std::string>& damaged) {
    if (check == DataFileCheck::damaged)
        errorLog << "Warning, datafile \"" << file << "\" is damaged and was not read.\n";
    for (const std::string& object : damaged)
        errorLog << "Warning, \"" << object << "\" in datafile \"" << file
                 << "\" is damaged and was left out.\n";
}

// Allegro would crash on a damaged file; such a file is not loaded, with a warning. Pictures
// and samples whose content is damaged are named in damaged, and left out.
bool safeToLoad(const std::string& file, std::set<std::string>& damaged) {
    // A FIFO or device named like the file would hold up every object looked up in it.
    if (file != "#" && platform::fileKind(file) == platform::FileKind::other) {
        errorLog << "Warning, datafile \"" << file << "\" is no regular file and was skipped.\n";
        return false;
    }
    const DataFileCheck check = checkDataFile(file, &damaged);
    warnDamaged(file, check, damaged);
    return check == DataFileCheck::whole;
}

void* loadRefused(PACKFILE*, long) {
    return refusedObject();
}

void destroyRefused(void*) {}

void registerRefused() {
    static const bool registered = [] {
        register_datafile_object(refusedObjectType, loadRefused, destroyRefused);
        return true;
    }();
    static_cast<void>(registered);
}

std::string bigEndianLong(long value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((std::uint32_t(value) >> shift) & 0xff);
    return bytes;
}

// What the packfile layer gives after the file's own magic number, with the password in force:
// decrypted and, for a file packed whole, unpacked. Nothing when it cannot be opened.
std::optional<std::string> readDecoded(const std::string& file) {
    PACKFILE* packfile = pack_fopen(file.c_str(), F_READ_PACKED);
    if (!packfile)
        return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    for (long got; (got = pack_fread(buffer, sizeof buffer, packfile)) > 0;)
        bytes.append(buffer, std::size_t(got));
    pack_fclose(packfile);
    return bytes;
}

std::optional<std::string> readWholeFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

DecodedDataFile decodeFile(const std::string& file, const std::string& password) {
    // Allegro reads "#" as the datafile appended to the program itself.
    if (file == "#")
        return platform::executablePath().empty()
                   ? DecodedDataFile()
                   : decodeAppendedDataFile(platform::executablePath(), password);
    std::optional<std::string> stored = readWholeFile(file);
    return stored ? decodeDataFile(std::move(*stored), password) : DecodedDataFile();
}

// The pictures kept beside the plain copy being loaded on this thread, and those of them laid
// out ahead; how many pictures took those.
struct PicturesBeingLoaded {
    const std::string& bytes;
    const PreparedDataFile::PixelsByOffset& pixels;
    int adopted = 0;
};
thread_local PicturesBeingLoaded* picturesBeingLoaded = nullptr;

int readBigEndian16(const unsigned char* bytes) {
    return std::int16_t((bytes[0] << 8) | bytes[1]);
}

// Where a 32-bit pixel keeps each channel, as Allegro's _rgb_*_shift_32 say.
struct PixelLayout {
    unsigned r, g, b, a;
    bool operator==(const PixelLayout& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
};

// How pixels are laid out ahead, before the display says which layout it wants: red in the low
// byte, then green, blue and alpha, which on a little-endian machine is the stored bytes' order.
constexpr PixelLayout aheadLayout{0, 8, 16, 24};

PixelLayout allegrosLayout() {
    return {unsigned(_rgb_r_shift_32), unsigned(_rgb_g_shift_32), unsigned(_rgb_b_shift_32),
            unsigned(_rgb_a_shift_32)};
}

// One row of a stored picture as makeacol32 (with alpha) or makecol32 (without) makes it.
void layOutRow(const unsigned char* from, bool alpha, int w, PixelLayout layout,
               std::uint32_t* to) {
    if (alpha)
        for (int x = 0; x < w; ++x, from += 4)
            to[x] = std::uint32_t(from[0]) << layout.r | std::uint32_t(from[1]) << layout.g |
                    std::uint32_t(from[2]) << layout.b | std::uint32_t(from[3]) << layout.a;
    else
        for (int x = 0; x < w; ++x, from += 3)
            to[x] = std::uint32_t(from[0]) << layout.r | std::uint32_t(from[1]) << layout.g |
                    std::uint32_t(from[2]) << layout.b;
}

// A stored 32-bit picture's header: its size, and whether an alpha byte follows each pixel.
struct StoredPicture {
    bool alpha;
    int w, h;

    explicit StoredPicture(const unsigned char* bytes)
        : alpha(readBigEndian16(bytes) < 0), w(readBigEndian16(bytes + 2)),
          h(readBigEndian16(bytes + 4)) {}
    std::size_t rowBytes() const { return std::size_t(w) * (alpha ? 4 : 3); }
    // Header and pixels; zero for a size no picture has.
    std::size_t length() const { return w > 0 && h > 0 ? 6 + rowBytes() * std::size_t(h) : 0; }
    const unsigned char* row(const unsigned char* bytes, int y) const {
        return bytes + 6 + std::size_t(y) * rowBytes();
    }
};

// Lays out every picture kept beside the plain copy, in aheadLayout, so that the load only points
// the pictures at their pixels. They share one block, in large pages: touching 30 MB of new
// memory a small page at a time is most of what making the pictures costs. This runs while the
// display is set up. Without the memory, the pictures are made at the load.
void layOutAhead(PreparedDataFile& prepared) {
    const std::string& bytes = prepared.decoded.pictures;
    std::vector<std::pair<std::size_t, StoredPicture>> pictures;
    std::size_t pixelCount = 0;
    for (std::size_t at = 0; bytes.size() - at >= 6;) {
        const StoredPicture picture(reinterpret_cast<const unsigned char*>(bytes.data() + at));
        const std::size_t length = picture.length();
        if (length == 0 || length > bytes.size() - at)
            break;
        pictures.emplace_back(at, picture);
        pixelCount += std::size_t(picture.w) * std::size_t(picture.h);
        at += length;
    }
    if (pixelCount == 0)
        return;
    prepared.block.reset(static_cast<std::uint32_t*>(std::malloc(pixelCount * 4)));
    if (!prepared.block)
        return;
    platform::preferLargePages(prepared.block.get(), pixelCount * 4);
    std::uint32_t* pixels = prepared.block.get();
    for (const auto& [at, picture] : pictures) {
        const auto* stored = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        prepared.pixels.emplace(at, pixels);
        for (int y = 0; y < picture.h; ++y, pixels += picture.w)
            layOutRow(picture.row(stored, y), picture.alpha, picture.w, aheadLayout, pixels);
    }
}

PreparedDataFile prepareFile(const std::string& file, const std::string& password) {
    PreparedDataFile prepared{decodeFile(file, password), nullptr, {}};
    layOutAhead(prepared);
    return prepared;
}

// Points a new picture's rows at its pixels laid out ahead, turned into Allegro's layout on the
// way. Its own pixels are freed and left null, as a sub-bitmap's are: Allegro then frees only
// the picture's record, and the block stays with the datafile until that is unloaded.
void adoptPixels(BITMAP* picture, std::uint32_t* pixels) {
    const std::size_t count = std::size_t(picture->w) * std::size_t(picture->h);
    const PixelLayout layout = allegrosLayout();
    if (!(layout == aheadLayout))
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t v = pixels[i];
            pixels[i] = (v & 0xff) << layout.r | (v >> 8 & 0xff) << layout.g |
                        (v >> 16 & 0xff) << layout.b | (v >> 24) << layout.a;
        }
    // Allegro's memory pictures hold malloc'ed pixels.
    std::free(picture->dat);
    picture->dat = nullptr;
    for (int y = 0; y < picture->h; ++y)
        picture->line[y] =
            reinterpret_cast<unsigned char*>(pixels + std::size_t(y) * std::size_t(picture->w));
}

// The picture made as Allegro's own loader makes it, from a datafile of that one picture.
BITMAP* loadPictureThroughAllegro(std::string_view bytes) {
    std::string file = bigEndianLong(F_NOPACK_MAGIC) + bigEndianLong(DAT_MAGIC) + bigEndianLong(1) +
                       bigEndianLong(DAT_PROPERTY) + bigEndianLong(DAT_ID('N', 'A', 'M', 'E')) +
                       bigEndianLong(1) + "p" + bigEndianLong(DAT_BITMAP) +
                       bigEndianLong(long(bytes.size())) + bigEndianLong(long(bytes.size()));
    file.append(bytes.data(), bytes.size());
    const platform::MemoryFile copy(file);
    if (copy.path().empty())
        return nullptr;
    DATAFILE* object = load_datafile_object(copy.path().c_str(), "p");
    if (!object)
        return nullptr;
    BITMAP* picture = static_cast<BITMAP*>(object->dat);
    // The picture is taken out: what unloads the record must leave it alone.
    object->type = refusedObjectType;
    unload_datafile_object(object);
    return picture;
}

// A 32-bit picture whose bytes lie beside the plain copy: made from them, or from its pixels
// laid out ahead, with the same pixels as Allegro's own loader gives, when Allegro would keep
// it at 32 bits.
void* loadReferencedPicture(PACKFILE* file, long size) {
    const long at = pack_mgetl(file), length = pack_mgetl(file);
    PicturesBeingLoaded* pictures = picturesBeingLoaded;
    if (size != 8 || !pictures || at < 0 || length < 6 ||
        std::size_t(length) >
            pictures->bytes.size() - std::min(std::size_t(at), pictures->bytes.size()))
        return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pictures->bytes.data() + at);
    const StoredPicture stored(bytes);
    if (stored.length() != std::size_t(length))
        return nullptr;
    if (get_color_depth() != 32 && get_color_conversion() != COLORCONV_NONE)
        return loadPictureThroughAllegro(
            std::string_view(pictures->bytes.data() + at, std::size_t(length)));
    BITMAP* picture = create_bitmap_ex(32, stored.w, stored.h);
    if (!picture)
        return nullptr;
    const auto ready = pictures->pixels.find(std::size_t(at));
    if (ready != pictures->pixels.end() && is_memory_bitmap(picture)) {
        adoptPixels(picture, ready->second);
        ++pictures->adopted;
        return picture;
    }
    // makeacol32 reads Allegro's shifts again for every pixel, as each store might change
    // them; read once, each row is one simple loop.
    const PixelLayout layout = allegrosLayout();
    for (int y = 0; y < stored.h; ++y)
        layOutRow(stored.row(bytes, y), stored.alpha, stored.w, layout,
                  reinterpret_cast<std::uint32_t*>(picture->line[y]));
    return picture;
}

void destroyReferencedPicture(void* picture) {
    destroy_bitmap(static_cast<BITMAP*>(picture));
}

void registerReferencedPictures() {
    static const bool registered = [] {
        register_datafile_object(referencedPictureType, loadReferencedPicture,
                                 destroyReferencedPicture);
        return true;
    }();
    static_cast<void>(registered);
}

// Loaded, the pictures are pictures like any other.
void retypePictures(DATAFILE* objects) {
    for (DATAFILE* object = objects; object && object->type != DAT_END; ++object) {
        if (object->type == DAT_FILE)
            retypePictures(static_cast<DATAFILE*>(object->dat));
        else if (object->type == referencedPictureType)
            object->type = DAT_BITMAP;
    }
}

// Allegro loads the plain copy from a file of its own: in memory, or without /proc a
// temporary one. No password may be in force while it is read.
DATAFILE* loadPlain(const std::string& plain, const std::string& shown) {
    registerRefused();
    {
        const platform::MemoryFile copy(plain);
        // Without /proc the path names nothing.
        if (!copy.path().empty() &&
            file_size_ex(copy.path().c_str()) == std::uint64_t(plain.size()))
            return load_datafile(copy.path().c_str());
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    const std::string copy = platform::reserveFileBeside(
        ((error ? std::filesystem::path("/tmp") : folder) / "quorbel-data.dat").string());
    DATAFILE* loaded = nullptr;
    if (!copy.empty()) {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        if (out.write(plain.data(), std::streamsize(plain.size())) && out.flush())
            loaded = load_datafile(copy.c_str());
        out.close();
        platform::discardFile(copy);
    }
    if (!loaded)
        errorLog << "Warning, datafile \"" << shown << "\" could not be copied for reading and "
                 << "was not read.\n";
    return loaded;
}

DATAFILE* loadDecoded(PreparedDataFile& prepared, const std::string& shown) {
    const DecodedDataFile& decoded = prepared.decoded;
    // Changed bytes need not break the structure: the objects still load, and any that fail
    // come from bg.dat as for a damaged file.
    if (decoded.digest == StoredDigest::differs)
        errorLog << "Warning, datafile \"" << shown << "\" is damaged: its bytes differ from the "
                 << "digest stored with them.\n";
    else if (decoded.digest == StoredDigest::missing)
        errorLog << "Warning, datafile \"" << shown << "\" carries no digest and may be "
                 << "damaged.\n";
    warnDamaged(shown, decoded.check, decoded.damagedObjects);
    if (decoded.check != DataFileCheck::whole)
        return nullptr;
    registerReferencedPictures();
    PicturesBeingLoaded pictures{decoded.pictures, prepared.pixels};
    picturesBeingLoaded = &pictures;
    DATAFILE* loaded = loadPlain(decoded.plain, shown);
    picturesBeingLoaded = nullptr;
    // Kept only while pictures hold rows in it.
    if (!loaded || pictures.adopted == 0)
        prepared.block.reset();
    retypePictures(loaded);
    return loaded;
}

// Textures cached by a picture must not outlive it: a later picture at the same address
// would find them.
void forgetPictures(DATAFILE* objects) {
    for (DATAFILE* object = objects; object && object->type != DAT_END; ++object) {
        if (object->type == DAT_FILE)
            forgetPictures(static_cast<DATAFILE*>(object->dat));
        else if (object->type == DAT_BITMAP)
            forgetTextureSource(static_cast<BITMAP*>(object->dat));
    }
}

// Allegro reads a name up to its first NUL: the rest would be dropped, and every frame of an
// animation under such a prefix would find the same picture.
bool holdsNul(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

void warnRefused(const std::string& name) {
    errorLog << "Warning, \"" << name << "\" is damaged and was treated as missing.\n";
}

// Allegro's file calls report their errors through a pointer that only installing Allegro
// sets: before that, reading a file would write through null.
bool allegroInstalled() {
    return system_driver && allegro_errno;
}

void warnNotInstalled(const std::string& file) {
    errorLog << "Warning, datafile \"" << file << "\" was not read: Allegro is not installed.\n";
}

} // namespace

DataFile gameData("data.dat");

void* refusedObject() {
    static char refused;
    return &refused;
}

DataFile::DataFile(const std::string& fileName) : fileName_(fileName) {}

bool DataFile::load() {
    gameLog << "Loading datafile(" << fileName_ << ")!!!!\n";
    whole = nullptr;
    if (!allegroInstalled()) {
        warnNotInstalled(fileName_);
    } else {
        const std::optional<std::string> body = readDecoded(fileName_);
        // The copy is plain: no password may be in force while it is read.
        packfile_password(nullptr);
        if (body) {
            PreparedDataFile decoded{decodeUnpackedDataFile(*body), nullptr, {}};
            whole = loadDecoded(decoded, fileName_);
        }
    }
    packfile_password(nullptr);
    gameLog << "DONE WITH THAT SHIT!!!.1!!\n";
    return whole != nullptr;
}

void DataFile::prepare(const std::string& password) {
    const std::string file = fileName_;
    try {
        prepared = std::async(std::launch::async,
                              [file, password] { return prepareFile(file, password); });
        preparedFile = fileName_ + '\n' + password;
    } catch (const std::exception& failure) {
        // Without a thread of its own the file is read when it is loaded.
        errorLog << "Warning, datafile \"" << file << "\" is read later: " << failure.what()
                 << "\n";
    }
}

bool DataFile::load(const std::string& password) {
    gameLog << "Loading datafile(" << fileName_ << ")!!!!\n";
    whole = nullptr;
    const bool wasPrepared = prepared.valid() && preparedFile == fileName_ + '\n' + password;
    PreparedDataFile decoded;
    try {
        if (wasPrepared)
            decoded = prepared.get();
        prepared = {};
        if (!allegroInstalled()) {
            warnNotInstalled(fileName_);
        } else {
            if (!wasPrepared)
                decoded.decoded = decodeFile(fileName_, password);
            whole = loadDecoded(decoded, fileName_);
            if (decoded.block)
                pictureBlocks.push_back(std::move(decoded.block));
        }
    } catch (const std::exception& failure) {
        errorLog << "Warning, datafile \"" << fileName_ << "\" was not read: " << failure.what()
                 << "\n";
    }
    gameLog << "DONE WITH THAT SHIT!!!.1!!\n";
    return whole != nullptr;
}

void* DataFile::find(const std::string& name, DATAFILE** object) const {
    if (!whole || holdsNul(name) || !isUtf8(name))
        return nullptr;
    DATAFILE* found = find_datafile_object(whole, name.c_str());
    if (!found)
        return nullptr;
    if (found->dat == refusedObject()) {
        warnRefused(name);
        return nullptr;
    }
    if (object)
        *object = found;
    return found->dat;
}

void* DataFile::get(std::string& name, DATAFILE** object) {
    if (object)
        *object = nullptr;
    if (void* dat = find(name, object))
        return dat;
    return getSingle(name, object);
}

void* DataFile::getSingle(std::string& name, DATAFILE** object) {
    if (object)
        *object = nullptr;
    if (holdsNul(name)) {
        errorLog << "Warning, \"" << name.c_str() << "\" is cut short by a NUL byte and names "
                 << "no object.\n";
        return nullptr;
    }
    if (!isUtf8(name)) {
        errorLog << "Warning, \"" << name << "\" is no UTF-8 and names no object.\n";
        return nullptr;
    }
    for (char& character : name)
        character = char(std::tolower(static_cast<unsigned char>(character)));
    for (const auto& [dat, entry] : singles) {
        if (entry.second == name) {
            if (object)
                *object = entry.first;
            return dat;
        }
    }

    // Allegro would read an empty file name as the appended datafile itself.
    if (fileName_.empty())
        return nullptr;
    if (!allegroInstalled()) {
        errorLog << "Warning, \"" << name << "\" was not read from datafile \"" << fileName_
                 << "\": Allegro is not installed.\n";
        return nullptr;
    }
    // A page asks for the frame past each of its animations' last all at once: for a moment
    // after a look at the file, a name it lacked, or any name when it could not be read, is
    // taken as absent without another look.
    const bool lookedLately =
        fileName_ == checkedFile && platform::tickMilliseconds() - checkedAtMs < absentRecheckMs;
    if (lookedLately && (!checkedFileIsSafe || absentSingles.count(name)))
        return nullptr;
    if (!singlesFileIsSafe())
        return nullptr;
    if (damagedSingles.count(name)) {
        warnRefused(name);
        return nullptr;
    }
    if (absentSingles.count(name))
        return nullptr;
    DATAFILE* loaded = load_datafile_object(fileName_.c_str(), name.c_str());
    if (!loaded) {
        // Names come from pages and level files too: the list is kept from growing without
        // end. A file changed too lately to be told from its next change is read again.
        if (absentSingles.size() >= absentSinglesLimit)
            absentSingles.clear();
        if (checkedStamp.settled())
            absentSingles.insert(name);
        return nullptr;
    }
    if (loaded->dat == refusedObject()) {
        unload_datafile_object(loaded);
        warnRefused(name);
        return nullptr;
    }
    singles.emplace(loaded->dat, std::make_pair(loaded, name));
    if (object)
        *object = loaded;
    return loaded->dat;
}

std::optional<std::string_view> DataFile::bytes(const std::string& name) {
    std::string lookup = name;
    DATAFILE* object = nullptr;
    const void* dat = get(lookup, &object);
    if (!dat || !object)
        return std::nullopt;
    // Only plain data is its stored size of bytes; a picture, folder or module is a structure
    // of another size that would be read past its end.
    if (object->type != DAT_DATA || object->size < 0) {
        errorLog << "Warning, \"" << name << "\" in datafile \"" << fileName_
                 << "\" is no data object and was taken as missing.\n";
        return std::nullopt;
    }
    return std::string_view(static_cast<const char*>(dat), std::size_t(object->size));
}

bool DataFile::singlesFileIsSafe() {
    // Walked again only when the file changes, not for every object read from it.
    const platform::FileStamp stamp = platform::fileStamp(fileName_);
    checkedAtMs = platform::tickMilliseconds();
    if (fileName_ != checkedFile || stamp != checkedStamp) {
        checkedFile = fileName_;
        checkedStamp = stamp;
        absentSingles.clear();
        checkedFileIsSafe = safeToLoad(fileName_, damagedSingles);
    }
    return checkedFileIsSafe;
}

void DataFile::unload(void* dat) {
    const auto entry = singles.find(dat);
    if (entry == singles.end())
        return;
    if (entry->second.first->type == DAT_BITMAP)
        forgetTextureSource(static_cast<BITMAP*>(dat));
    unload_datafile_object(entry->second.first);
    singles.erase(entry);
}

void DataFile::unloadAll() {
    if (whole) {
        forgetPictures(whole);
        unload_datafile(whole);
        whole = nullptr;
    }
    pictureBlocks.clear();
    for (auto& [dat, entry] : singles) {
        if (entry.first->type == DAT_BITMAP)
            forgetTextureSource(static_cast<BITMAP*>(dat));
        unload_datafile_object(entry.first);
    }
    singles.clear();
}

std::string objectProperty(const DATAFILE* object, const char* property) {
    if (!object)
        return std::string();
    const char* value =
        get_datafile_property(object, DAT_ID(property[0], property[1], property[2], property[3]));
    return value ? std::string(value) : std::string();
}

std::string bgDataFilePath() {
    if (platform::executablePath().empty())
        return std::string();
    return platform::executableFolder() + "bg.dat";
}
