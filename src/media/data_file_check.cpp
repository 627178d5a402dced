#include "media/data_file_check.hpp"

#include <allegro.h>

#include <cstdint>
#include <cstdlib>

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

bool readObjects(PACKFILE* file, int depth);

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

bool readChunk(PACKFILE* chunk, int type, long size, int depth) {
    if (type == DAT_FILE)
        return depth < deepestFolder && readObjects(chunk, depth + 1);
    if (type == DAT_BITMAP) {
        if (size < 6)
            return false;
        const long bytes = pixelBytes(std::int16_t(pack_mgetw(chunk)));
        const long w = pack_mgetw(chunk), h = pack_mgetw(chunk);
        return bytes > 0 && w > 0 && h > 0 && w * h * bytes == size - 6 &&
               skipBytes(chunk, size - 6);
    }
    if (type == DAT_SAMPLE) {
        if (size < 8)
            return false;
        const int bits = std::int16_t(pack_mgetw(chunk));
        pack_mgetw(chunk); // frequency
        const long length = pack_mgetl(chunk);
        const long channels = bits < 0 ? 2 : 1, bytes = std::abs(bits) / 8;
        return (bytes == 1 || bytes == 2) && length >= 0 && length * channels * bytes == size - 8 &&
               skipBytes(chunk, size - 8);
    }
    return skipBytes(chunk, size);
}

// The objects of one datafile or folder, with their properties, as Allegro's loader reads them.
bool readObjects(PACKFILE* file, int depth) {
    const long count = pack_mgetl(file);
    if (count < 0)
        return false;
    for (long read = 0; read < count;) {
        const long type = pack_mgetl(file);
        if (type == DAT_END) // also what a read past the end gives
            return false;
        if (type == DAT_PROPERTY) {
            pack_mgetl(file);
            const long size = pack_mgetl(file);
            if (size < 0 || !skipBytes(file, size))
                return false;
            continue;
        }
        PACKFILE* chunk = pack_fopen_chunk(file, FALSE);
        if (!chunk)
            return false;
        const bool whole = readChunk(chunk, int(type), chunk->normal.todo, depth);
        if (!pack_fclose_chunk(chunk) || !whole)
            return false;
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

DataFileCheck checkDataFile(const std::string& file) {
    PACKFILE* packfile = pack_fopen(file.c_str(), F_READ_PACKED);
    if (!packfile)
        return DataFileCheck::unreadable;
    DataFileCheck result = DataFileCheck::unreadable;
    // Loading one object walks on past the count the file gives, so nothing may follow.
    if (pack_mgetl(packfile) == DAT_MAGIC)
        result = readObjects(packfile, 0) && pack_getc(packfile) == EOF ? DataFileCheck::whole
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
    return result;
}
