#include "media/data_file_check.hpp"

#include <allegro.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

// Nested folders deeper than this are taken as damage.
constexpr int deepestFolder = 32;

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

// With out, the objects are also written there unpacked, damaged content made refused objects.
bool readObjects(PACKFILE* file, int depth, const std::string& folder, ContentByPath& content,
                 std::string* out);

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

bool copyBytes(PACKFILE* file, std::string& out, long count) {
    if (count < 0)
        return false;
    const std::size_t at = out.size();
    out.resize(at + std::size_t(count));
    return count == 0 || pack_fread(out.data() + at, count, file) == count;
}

// Reads a property's value; a NAME longer than any real one is taken as no name.
bool readProperty(PACKFILE* file, long id, long size, std::string& name, std::string* out) {
    if (size < 0)
        return false;
    if (out) {
        putLong(*out, DAT_PROPERTY);
        putLong(*out, id);
        putLong(*out, size);
        const std::size_t at = out->size();
        if (!copyBytes(file, *out, size))
            return false;
        if (id == DAT_ID('N', 'A', 'M', 'E') && size <= 1024)
            name.assign(*out, at, std::string::npos);
        return true;
    }
    if (id != DAT_ID('N', 'A', 'M', 'E') || size > 1024)
        return skipBytes(file, size);
    name.resize(std::size_t(size));
    return size == 0 || pack_fread(name.data(), size, file) == size;
}

bool readChunk(PACKFILE* chunk, int type, long size, int depth, const std::string& path,
               ContentByPath& content, std::string* out) {
    if (type == DAT_FILE)
        return depth < deepestFolder && readObjects(chunk, depth + 1, path + "/", content, out);
    if (out) {
        const std::size_t at = out->size();
        if (!copyBytes(chunk, *out, size))
            return false;
        if (checksContent(type))
            content.emplace(
                path, !contentIsWhole(
                          type, reinterpret_cast<const unsigned char*>(out->data() + at), size));
        return true;
    }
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
bool readObjects(PACKFILE* file, int depth, const std::string& folder, ContentByPath& content,
                 std::string* out) {
    const long count = pack_mgetl(file);
    if (count < 0)
        return false;
    if (out)
        putLong(*out, count);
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
            if (int(id) == DAT_END || !readProperty(file, id, size, name, out))
                return false;
            continue;
        }
        PACKFILE* chunk = pack_fopen_chunk(file, FALSE);
        if (!chunk)
            return false;
        // The body goes straight after its header, whose type and sizes are known only once
        // it is read: copying every folder into its parent would copy the file once a level.
        const std::size_t header = out ? out->size() : 0;
        if (out)
            out->append(12, '\0');
        const bool whole = readChunk(chunk, int(type), chunk->normal.todo, depth,
                                     folder + lowerCase(name), content, out);
        if (!pack_fclose_chunk(chunk) || !whole)
            return false;
        if (out) {
            const std::size_t body = header + 12;
            long storedType = type;
            // Each damaged picture or sample by itself, made an empty refused object.
            if (checksContent(type) &&
                !contentIsWhole(int(type),
                                reinterpret_cast<const unsigned char*>(out->data() + body),
                                long(out->size() - body))) {
                storedType = refusedObjectType;
                out->resize(body);
            }
            const long size = long(out->size() - body);
            std::string fields;
            putLong(fields, storedType);
            putLong(fields, size);
            putLong(fields, size);
            out->replace(header, 12, fields);
        }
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
        result =
            readObjects(packfile, 0, std::string(), content, nullptr) && pack_getc(packfile) == EOF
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

bool copyLeavingOutDamaged(const std::string& from, const std::string& to) {
    PACKFILE* in = pack_fopen(from.c_str(), F_READ_PACKED);
    if (!in)
        return false;
    std::string objects;
    ContentByPath content;
    const bool read =
        pack_mgetl(in) == DAT_MAGIC && readObjects(in, 0, std::string(), content, &objects);
    pack_fclose(in);
    if (!read)
        return false;
    PACKFILE* out = pack_fopen(to.c_str(), F_WRITE_NOPACK);
    if (!out)
        return false;
    const bool written =
        pack_mputl(DAT_MAGIC, out) != EOF &&
        pack_fwrite(objects.data(), long(objects.size()), out) == long(objects.size());
    return pack_fclose(out) == 0 && written;
}
