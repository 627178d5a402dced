#include "media/data_file_check.hpp"

#include "platform/memory.hpp"

#include <allegro.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

namespace {

// Nested folders deeper than this are taken as damage.
constexpr int deepestFolder = 32;

// Room for size bytes in large pages where there are enough of them: the decoded copies are
// tens of megabytes, and touching that much new memory a small page at a time costs more than
// unpacking it.
void reserveLarge(std::string& bytes, std::size_t size) {
    bytes.reserve(size);
    platform::preferLargePages(bytes.data(), bytes.capacity());
}

bool skipBytes(PACKFILE* file, long count) {
    char buffer[4096];
    while (count > 0) {
        const long part = count < long(sizeof buffer) ? count : long(sizeof buffer);
        if (pack_fread(buffer, part, file) != part)
            return false;
        count -= part;
    }
    return true;
}

// What the walk found beside the structure: for each object path (lower case, folders joined
// by "/") whether the first object of that path has damaged content.
using ContentByPath = std::map<std::string, bool>;

bool readObjects(PACKFILE* file, int depth, const std::string& folder, ContentByPath& content);

// Bytes a picture's pixel takes in a datafile, by its stored depth. A 32-bit picture is stored
// as 24-bit colour, and with its alpha (depth -32) only when some pixel is not fully clear.
long pixelBytes(int bits) {
    switch (bits) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
    case 32:
        return 3;
    case -32:
        return 4;
    default:
        return 0;
    }
}

int bigEndian16(const unsigned char* bytes) {
    return (bytes[0] << 8) | bytes[1];
}

long bigEndian32(const unsigned char* bytes) {
    return long(std::int32_t(std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                             std::uint32_t(bytes[2]) << 8 | bytes[3]));
}

// Whether a picture or sample of size bytes, beginning with header (its first eight bytes, or
// all when shorter), is as big as its header says. Allegro's loaders trust the header: a
// picture too big to make or a depth it does not know fails the whole file.
bool contentIsWhole(int type, const unsigned char* header, long size) {
    if (type == DAT_BITMAP) {
        if (size < 6)
            return false;
        const long bytes = pixelBytes(std::int16_t(bigEndian16(header)));
        const long w = bigEndian16(header + 2), h = bigEndian16(header + 4);
        return bytes > 0 && w > 0 && h > 0 && w * h * bytes == size - 6;
    }
    if (type == DAT_SAMPLE) {
        if (size < 8)
            return false;
        const int bits = std::int16_t(bigEndian16(header));
        const long length = bigEndian32(header + 4);
        const long channels = bits < 0 ? 2 : 1, bytes = std::abs(bits) / 8;
        return (bytes == 1 || bytes == 2) && std::abs(bits) % 8 == 0 && length >= 0 &&
               length * channels * bytes == size - 8;
    }
    return true;
}

bool checksContent(long type) {
    return type == DAT_BITMAP || type == DAT_SAMPLE;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void putLong(std::string& out, long value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((std::uint32_t(value) >> shift) & 0xff);
}

// Reads a property's value; a NAME longer than any real one is taken as no name.
bool readProperty(PACKFILE* file, long id, long size, std::string& name) {
    if (size < 0)
        return false;
    if (id != DAT_ID('N', 'A', 'M', 'E') || size > 1024)
        return skipBytes(file, size);
    name.resize(std::size_t(size));
    return size == 0 || pack_fread(name.data(), size, file) == size;
}

bool readChunk(PACKFILE* chunk, int type, long size, int depth, const std::string& path,
               ContentByPath& content) {
    if (type == DAT_FILE)
        return depth < deepestFolder && readObjects(chunk, depth + 1, path + "/", content);
    if (!checksContent(type))
        return skipBytes(chunk, size);
    unsigned char header[8] = {};
    const long headerSize = size < 8 ? size : 8;
    if (headerSize > 0 && pack_fread(header, headerSize, chunk) != headerSize)
        return false;
    content.emplace(path, !contentIsWhole(type, header, size));
    return skipBytes(chunk, size - headerSize);
}

// The objects of one datafile or folder, with their properties, as Allegro's loader reads them.
bool readObjects(PACKFILE* file, int depth, const std::string& folder, ContentByPath& content) {
    const long count = pack_mgetl(file);
    if (count < 0)
        return false;
    std::string name;
    for (long read = 0; read < count;) {
        const long type = pack_mgetl(file);
        if (type == DAT_END) // also what a read past the end gives
            return false;
        if (type == DAT_PROPERTY) {
            const long id = pack_mgetl(file);
            const long size = pack_mgetl(file);
            // Allegro keeps the id as an int and ends its list of an object's properties at
            // that one, losing those after.
            if (int(id) == DAT_END || !readProperty(file, id, size, name))
                return false;
            continue;
        }
        PACKFILE* chunk = pack_fopen_chunk(file, FALSE);
        if (!chunk)
            return false;
        const bool whole = readChunk(chunk, int(type), chunk->normal.todo, depth,
                                     folder + lowerCase(name), content);
        if (!pack_fclose_chunk(chunk) || !whole)
            return false;
        name.clear();
        ++read;
    }
    return true;
}

// Reads a big-endian long counted against what is left of the folder being walked.
bool takeLong(PACKFILE* file, long& left, long& value) {
    if (left < 4)
        return false;
    left -= 4;
    value = pack_mgetl(file);
    return true;
}

bool takeBytes(PACKFILE* file, long& left, long count) {
    if (count < 0 || count > left)
        return false;
    left -= count;
    return skipBytes(file, count);
}

// Loading a single object passes over the others by the stored size each chunk gives, and
// into a folder on its path without reading it whole: every such step must land on the next
// object, inside the folder, and the last must end it. A compressed folder is only opened
// through its chunk, which the first walk has read.
bool skipsToTheEnd(PACKFILE* file, long left, int depth) {
    long value = 0;
    if (!takeLong(file, left, value)) // the count, which this walk does not use
        return false;
    while (left > 0) {
        long type = 0, size = 0;
        if (!takeLong(file, left, type))
            return false;
        if (type == DAT_PROPERTY) {
            if (!takeLong(file, left, value) || !takeLong(file, left, size) ||
                !takeBytes(file, left, size))
                return false;
            continue;
        }
        long unpacked = 0;
        if (!takeLong(file, left, size) || !takeLong(file, left, unpacked) || size < 0)
            return false;
        if (type == DAT_FILE && unpacked >= 0) {
            if (size != unpacked || size > left || depth >= deepestFolder ||
                !skipsToTheEnd(file, size, depth + 1))
                return false;
            left -= size;
        } else if (!takeBytes(file, left, size)) {
            return false;
        }
    }
    return left == 0;
}

} // namespace

DataFileCheck checkDataFile(const std::string& file, std::set<std::string>* damagedObjects) {
    if (damagedObjects)
        damagedObjects->clear();
    PACKFILE* packfile = pack_fopen(file.c_str(), F_READ_PACKED);
    if (!packfile)
        return DataFileCheck::unreadable;
    DataFileCheck result = DataFileCheck::unreadable;
    ContentByPath content;
    // Loading one object walks on past the count the file gives, so nothing may follow.
    if (pack_mgetl(packfile) == DAT_MAGIC)
        result = readObjects(packfile, 0, std::string(), content) && pack_getc(packfile) == EOF
                     ? DataFileCheck::whole
                     : DataFileCheck::damaged;
    pack_fclose(packfile);
    if (result != DataFileCheck::whole)
        return result;
    // The walk of single loads needs the length of what follows the magic number.
    long bytes = 0;
    packfile = pack_fopen(file.c_str(), F_READ_PACKED);
    if (!packfile)
        return DataFileCheck::unreadable;
    char buffer[4096];
    for (long got; (got = pack_fread(buffer, sizeof buffer, packfile)) > 0;)
        bytes += got;
    pack_fclose(packfile);
    packfile = pack_fopen(file.c_str(), F_READ_PACKED);
    if (!packfile)
        return DataFileCheck::unreadable;
    if (pack_mgetl(packfile) != DAT_MAGIC || !skipsToTheEnd(packfile, bytes - 4, 0))
        result = DataFileCheck::damaged;
    pack_fclose(packfile);
    if (damagedObjects && result == DataFileCheck::whole) {
        for (const auto& [path, damaged] : content)
            if (damaged)
                damagedObjects->insert(path);
    }
    return result;
}

namespace {

// Allegro's packing: a 4096-byte ring that starts zeroed with its write position 18 bytes
// before its end; a flag byte per eight items, a set bit for a literal byte, a clear one for
// a 12-bit ring position and a 4-bit length (3 to 18 bytes).
constexpr std::size_t ringSize = 4096;
constexpr std::size_t ringStart = ringSize - 18;

// The most a packed byte can unpack to: a flag byte and eight positions of 18 bytes each.
constexpr std::size_t mostUnpackedPerByte = 9;

// Unpacks from packed into to until wanted bytes are out, or until packed ends when grow is
// given: to is then grown as needed. consumed is how many packed bytes that took. Returns how
// many bytes came out.
std::size_t unpackInto(std::string_view packed, char* to, std::size_t wanted, std::size_t& consumed,
                       std::string* grow = nullptr) {
    const auto* in = reinterpret_cast<const unsigned char*>(packed.data());
    const std::size_t end = packed.size();
    std::size_t at = 0, written = 0;
    unsigned flags = 0;
    // Only a whole file packed at once is unpacked without knowing its size.
    const auto growTo = [&] {
        const std::size_t base = std::size_t(to - grow->data());
        grow->resize(grow->size() * 2 + 4096);
        to = grow->data() + base;
        wanted = grow->size() - base;
    };
    for (;;) {
        if (written >= wanted) {
            if (!grow)
                break;
            growTo();
        }
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (at >= end)
                break;
            flags = unsigned(in[at++]) | 0xff00;
        }
        if (flags & 1) {
            if (at >= end)
                break;
            to[written++] = char(in[at++]);
            continue;
        }
        if (at + 2 > end)
            break;
        const std::size_t position = in[at] | ((in[at + 1] & 0xf0u) << 4);
        std::size_t length = (in[at + 1] & 0x0fu) + 3;
        at += 2;
        // How far back the position lies from the ring's write position: a whole ring back
        // when they are the same. Before the first byte the ring holds zeros.
        std::size_t back = ((ringStart + written) - position) & (ringSize - 1);
        if (back == 0)
            back = ringSize;
        if (grow && written + length > wanted)
            growTo();
        for (; length > 0 && written < wanted; --length, ++written)
            to[written] = written >= back ? to[written - back] : '\0';
    }
    consumed = at;
    return written;
}

// Appends exactly wanted unpacked bytes to out; false when packed ends short of them, or its
// last bytes are left over (Allegro would read them as what follows).
bool unpackExactly(std::string_view packed, std::size_t wanted, std::string& out) {
    if (wanted / mostUnpackedPerByte > packed.size())
        return false;
    const std::size_t base = out.size();
    reserveLarge(out, base + wanted);
    out.resize(base + wanted);
    std::size_t consumed = 0;
    const std::size_t written = unpackInto(packed, out.data() + base, wanted, consumed);
    return written == wanted && consumed == packed.size();
}

// A cursor over decoded bytes that fails instead of reading past its end.
struct Reader {
    std::string_view bytes;
    std::size_t at = 0;

    std::size_t left() const { return bytes.size() - at; }
    bool takeLong(long& value) {
        if (left() < 4)
            return false;
        value = bigEndian32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
        at += 4;
        return true;
    }
    bool take(long count, std::string_view& part) {
        if (count < 0 || std::size_t(count) > left())
            return false;
        part = bytes.substr(at, std::size_t(count));
        at += std::size_t(count);
        return true;
    }
};

// What the decoding walk finds beside the plain copy.
struct DecodeWalk {
    ContentByPath content;
    std::string& pictures;
};

bool decodeObjects(Reader& in, int depth, const std::string& folder, std::string& out,
                   DecodeWalk& walk);

// One object's body, unpacked when stored packed, appended to out; a folder's objects only as
// many as its body holds, and no more.
bool decodeBody(Reader& in, long type, int depth, const std::string& path, std::string& out,
                DecodeWalk& walk) {
    long stored = 0, size = 0;
    if (!in.takeLong(stored) || !in.takeLong(size))
        return false;
    std::string_view part;
    if (!in.take(stored, part) || (size >= 0 && size != stored))
        return false;
    if (type == DAT_FILE) {
        if (depth >= deepestFolder)
            return false;
        std::string unpacked;
        // Allegro reads a packed body on from where its packing ends: it must end the body.
        if (size < 0 && !unpackExactly(part, std::size_t(-size), unpacked))
            return false;
        Reader folder{size < 0 ? std::string_view(unpacked) : part};
        return decodeObjects(folder, depth + 1, path + "/", out, walk) && folder.left() == 0;
    }
    // The body goes straight where it stays, unpacked there when packed: a picture first into
    // the side store, where a 32-bit one stays.
    std::string& to = type == DAT_BITMAP ? walk.pictures : out;
    const std::size_t body = to.size();
    if (size < 0) {
        if (!unpackExactly(part, std::size_t(-size), to))
            return false;
    } else {
        to.append(part.data(), part.size());
    }
    if (!checksContent(type))
        return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(to.data() + body);
    const bool whole = contentIsWhole(int(type), bytes, long(to.size() - body));
    walk.content.emplace(path, !whole);
    const int bits = whole && type == DAT_BITMAP ? std::int16_t(bigEndian16(bytes)) : 0;
    std::string header;
    if (!whole) {
        // Each damaged picture or sample by itself, made an empty refused object.
        to.resize(body);
        putLong(header, refusedObjectType);
        out.replace(out.size() - 12, 4, header);
    } else if (type == DAT_BITMAP && (bits == 32 || bits == -32)) {
        putLong(header, referencedPictureType);
        out.replace(out.size() - 12, 4, header);
        putLong(out, long(body));
        putLong(out, long(to.size() - body));
    } else if (type == DAT_BITMAP) {
        out.append(to, body, std::string::npos);
        to.resize(body);
    }
    return true;
}

bool decodeObjects(Reader& in, int depth, const std::string& folder, std::string& out,
                   DecodeWalk& walk) {
    long count = 0;
    if (!in.takeLong(count) || count < 0)
        return false;
    putLong(out, count);
    std::string name;
    for (long read = 0; read < count;) {
        long type = 0;
        if (!in.takeLong(type) || type == DAT_END)
            return false;
        if (type == DAT_PROPERTY) {
            long id = 0, size = 0;
            std::string_view value;
            // Allegro keeps the id as an int and ends its list of an object's properties at
            // that one, losing those after.
            if (!in.takeLong(id) || !in.takeLong(size) || int(id) == DAT_END ||
                !in.take(size, value))
                return false;
            // A NAME longer than any real one is taken as no name.
            if (id == DAT_ID('N', 'A', 'M', 'E') && size <= 1024)
                name.assign(value);
            putLong(out, DAT_PROPERTY);
            putLong(out, id);
            putLong(out, size);
            out.append(value.data(), value.size());
            continue;
        }
        // The header's sizes are known only once the body is out.
        const std::size_t header = out.size();
        putLong(out, type);
        out.append(8, '\0');
        if (!decodeBody(in, type, depth, folder + lowerCase(name), out, walk))
            return false;
        const long size = long(out.size() - header - 12);
        std::string sizes;
        putLong(sizes, size);
        putLong(sizes, size);
        out.replace(header + 4, 8, sizes);
        name.clear();
        ++read;
    }
    return true;
}

// The id a packfile's magic number is stored as under a password, as Allegro makes it.
long encryptedId(long id, std::string_view password) {
    if (password.empty())
        return id;
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < password.size(); ++i)
        mask ^= std::uint32_t(static_cast<unsigned char>(password[i])) << ((i & 3) * 8);
    for (std::size_t i = 0, at = 0; i < 4; ++i) {
        mask ^= std::uint32_t(static_cast<unsigned char>(password[at++])) << (24 - i * 8);
        if (at == password.size())
            at = 0;
    }
    return long(std::int32_t(std::uint32_t(id) ^ mask ^ 42));
}

// The packfile encryption: each byte XORed with the password repeated from the first byte of
// the file, offset being where bytes lie in it.
void decrypt(std::string& bytes, std::string_view password, std::size_t offset) {
    if (password.empty())
        return;
    for (std::size_t i = 0, at = offset % password.size(); i < bytes.size(); ++i) {
        bytes[i] = char(bytes[i] ^ password[at]);
        if (++at == password.size())
            at = 0;
    }
}

// How big the plain copy of these objects comes out, to reserve it at once: growing it would
// copy it again and again. Nothing is checked here; a wrong guess only costs time.
std::size_t plainSize(Reader in, int depth) {
    std::size_t total = 4;
    long value = 0, type = 0, size = 0;
    std::string_view part;
    if (!in.takeLong(value))
        return total;
    while (in.takeLong(type)) {
        if (!in.takeLong(value) || !in.takeLong(size) ||
            !in.take(type == DAT_PROPERTY ? size : value, part))
            break;
        total += 12;
        if (type == DAT_FILE && size >= 0 && depth < deepestFolder)
            total += plainSize(Reader{part}, depth + 1);
        else if (type == DAT_PROPERTY || size >= 0)
            total += part.size();
        else
            total += std::min(std::size_t(-size), part.size() * mostUnpackedPerByte);
    }
    return total;
}

// The decoded bytes from the datafile's own magic number on, made a plain datafile.
DecodedDataFile decodeObjectsOf(std::string_view body) {
    DecodedDataFile result;
    Reader in{body};
    long datafileMagic = 0;
    if (!in.takeLong(datafileMagic) || datafileMagic != DAT_MAGIC)
        return result;
    reserveLarge(result.plain, 8 + plainSize(in, 0));
    putLong(result.plain, F_NOPACK_MAGIC);
    putLong(result.plain, DAT_MAGIC);
    reserveLarge(result.pictures, result.plain.capacity());
    DecodeWalk walk{ContentByPath(), result.pictures};
    // Loading one object walks on past the count the file gives, so nothing may follow.
    if (!decodeObjects(in, 0, std::string(), result.plain, walk) || in.left() != 0) {
        result.check = DataFileCheck::damaged;
        result.plain.clear();
        result.pictures.clear();
        return result;
    }
    result.check = DataFileCheck::whole;
    for (const auto& [path, damaged] : walk.content)
        if (damaged)
            result.damagedObjects.insert(path);
    return result;
}

long longAt(const std::string& bytes, std::size_t at) {
    return bigEndian32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

// In front of an appended datafile the build stores a mark and the BLAKE2b digest of all that
// follows it to the end of the program (tools/append_datafile.py writes it).
constexpr char digestMark[] = "QUORBDIG";
constexpr std::size_t digestMarkSize = sizeof digestMark - 1;
constexpr std::size_t digestSize = crypto_generichash_BYTES;

// The digest stored in front of `start`, empty when no mark stands there.
std::string storedDigest(std::ifstream& file, std::streamoff start) {
    const std::streamoff blockSize = std::streamoff(digestMarkSize + digestSize);
    std::string block(std::size_t(blockSize), '\0');
    if (start < blockSize || !file.seekg(start - blockSize) ||
        !file.read(block.data(), blockSize) || block.compare(0, digestMarkSize, digestMark) != 0)
        return std::string();
    return block.substr(digestMarkSize);
}

StoredDigest compareDigest(const std::string& stored, const std::string& chunk,
                           const std::string& trailer) {
    if (stored.empty())
        return StoredDigest::missing;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, digestSize);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                              chunk.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(trailer.data()),
                              trailer.size());
    unsigned char digest[digestSize];
    crypto_generichash_final(&state, digest, digestSize);
    return sodium_memcmp(digest, stored.data(), digestSize) == 0 ? StoredDigest::matches
                                                                 : StoredDigest::differs;
}

// The decrypted chunk of an appended datafile: its stored size, its size (negative when
// packed) and the datafile from its own magic number on.
DecodedDataFile decodeAppendedChunk(std::string chunk) {
    const long stored = longAt(chunk, 0), unpackedSize = longAt(chunk, 4);
    DecodedDataFile damaged;
    damaged.check = DataFileCheck::damaged;
    if (stored < 0 || std::size_t(stored) != chunk.size() - 8)
        return damaged;
    const std::string_view body = std::string_view(chunk).substr(8);
    if (unpackedSize >= 0)
        return unpackedSize == stored ? decodeObjectsOf(body) : damaged;
    std::string unpacked;
    if (!unpackExactly(body, std::size_t(-unpackedSize), unpacked))
        return damaged;
    chunk = std::string();
    return decodeObjectsOf(unpacked);
}

} // namespace

DecodedDataFile decodeUnpackedDataFile(std::string_view body) {
    return decodeObjectsOf(body);
}

DecodedDataFile decodeDataFile(std::string bytes, std::string_view password) {
    if (bytes.size() < 4)
        return DecodedDataFile();
    decrypt(bytes, password, 0);
    const long magic = longAt(bytes, 0);
    if (magic == encryptedId(F_NOPACK_MAGIC, password))
        return decodeObjectsOf(std::string_view(bytes).substr(4));
    if (magic != encryptedId(F_PACK_MAGIC, password))
        return DecodedDataFile();
    std::string unpacked;
    reserveLarge(unpacked, bytes.size() * 4);
    unpacked.resize(bytes.size() * 4);
    std::size_t consumed = 0;
    unpacked.resize(unpackInto(std::string_view(bytes).substr(4), unpacked.data(), unpacked.size(),
                               consumed, &unpacked));
    bytes = std::string();
    return decodeObjectsOf(unpacked);
}

DecodedDataFile decodeAppendedDataFile(const std::string& program, std::string_view password) {
    std::ifstream file(program, std::ios::binary | std::ios::ate);
    const std::streamoff length = file ? std::streamoff(file.tellg()) : -1;
    if (length < 8)
        return DecodedDataFile();
    // The trailer at the end: a magic number and the size of all that was appended.
    std::string storedTrailer(8, '\0');
    if (!file.seekg(length - 8) || !file.read(storedTrailer.data(), 8))
        return DecodedDataFile();
    std::string trailer = storedTrailer;
    decrypt(trailer, password, std::size_t(length - 8));
    const long size = longAt(trailer, 4);
    if (longAt(trailer, 0) != F_EXE_MAGIC || size < 16 || size > length)
        return DecodedDataFile();
    // What precedes the trailer is one chunk: its stored size, its size (negative when packed)
    // and the datafile from its own magic number on.
    std::string chunk;
    reserveLarge(chunk, std::size_t(size - 8));
    chunk.resize(std::size_t(size - 8));
    if (!file.seekg(length - size) || !file.read(chunk.data(), std::streamsize(chunk.size())))
        return DecodedDataFile();
    const StoredDigest digest =
        compareDigest(storedDigest(file, length - size), chunk, storedTrailer);
    decrypt(chunk, password, std::size_t(length - size));
    DecodedDataFile decoded = decodeAppendedChunk(std::move(chunk));
    decoded.digest = digest;
    return decoded;
}
