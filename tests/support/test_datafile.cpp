/*
 * Turns a tree of DatafileObject values into Allegro datafile bytes: objectsBytes writes a count
 * and then each object, and appendObject writes its properties, type and body, recursing through
 * objectsBytes for FILE folders. The other helpers build sample, picture, text, font and Impulse
 * Tracker module objects, and writeDatafile adds the header either as plain bytes or through a
 * password-encrypted packfile.
 */
#include "support/test_datafile.hpp"

#include "build_settings.hpp"
#include "media/data_file.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>

#include <algorithm>
#include <cstdint>

namespace {

// Most significant byte first: 0x01020304 becomes the bytes 01 02 03 04.
void bigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

void bigEndian16(std::string& out, std::uint16_t value) {
    out += char(value >> 8);
    out += char(value & 0xff);
}

// Overwrites bytes already present at at; out must already be long enough, as operator[] checks no
// bounds.
void littleEndian16(std::string& out, std::size_t at, std::uint16_t value) {
    out[at] = char(value & 0xff);
    out[at + 1] = char(value >> 8);
}

void littleEndian32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xff);
}

// Pads with spaces or cuts to exactly four characters: "BMP" becomes "BMP " and "SOUND" becomes
// "SOUN".
void fourCharacters(std::string& out, const std::string& id) {
    out += (id + "    ").substr(0, 4);
}

// Declared ahead because appendObject and objectsBytes call each other for nested folders.
std::string objectsBytes(const std::vector<DatafileObject>& objects);

void appendObject(std::string& out, const DatafileObject& object) {
    // Each property is "prop", its four-character id, a big-endian length and the raw value.
    auto property = [&out](const std::string& id, const std::string& value) {
        fourCharacters(out, "prop");
        fourCharacters(out, id);
        bigEndian32(out, std::uint32_t(value.size()));
        out += value;
    };
    // NAME is always written first, before any extra properties.
    property("NAME", object.name);
    for (const auto& [id, value] : object.properties)
        property(id, value);
    fourCharacters(out, object.type);
    // A folder's body is its serialised children; any other object uses its own body and ignores
    // children.
    const std::string body = object.type == "FILE" ? objectsBytes(object.children) : object.body;
    // The length goes in twice, as the stored and the unpacked size, which match because nothing
    // is compressed.
    bigEndian32(out, std::uint32_t(body.size()));
    bigEndian32(out, std::uint32_t(body.size()));
    out += body;
}

std::string objectsBytes(const std::vector<DatafileObject>& objects) {
    std::string out;
    bigEndian32(out, std::uint32_t(objects.size()));
    for (const DatafileObject& object : objects)
        appendObject(out, object);
    return out;
}

} // namespace

DatafileObject datafileFolder(const std::string& name, std::vector<DatafileObject> children) {
    DatafileObject folder{name, "FILE", {}, {}, std::move(children)};
    return folder;
}

DatafileObject sampleObject(const std::string& name, const std::string& sound, int frequency,
                            int length) {
    std::string body;
    // Header of 8 bits per sample, the frequency and the length, then length bytes of 0x80, the
    // unsigned 8-bit midpoint, which is silence.
    bigEndian16(body, 8);
    bigEndian16(body, std::uint16_t(frequency));
    bigEndian32(body, std::uint32_t(length));
    body.append(std::size_t(length), char(0x80));
    DatafileObject sample{name, "SAMP", body, {}, {}};
    if (!sound.empty())
        sample.properties.emplace_back("SOND", sound);
    return sample;
}

DatafileObject pictureObject(const std::string& name, int w, int h, int r, int g, int b, int a,
                             const std::string& time) {
    std::string body;
    // A negative depth: 32 bits with an alpha byte after red, green and blue.
    bigEndian16(body, std::uint16_t(-32));
    // Width and height are cut to 16 bits.
    bigEndian16(body, std::uint16_t(w));
    bigEndian16(body, std::uint16_t(h));
    // Four bytes per pixel in r, g, b, a order: a 2 by 3 picture has 24 bytes after its 6-byte
    // header.
    for (int i = 0; i < w * h; ++i)
        body += {char(r), char(g), char(b), char(a)};
    DatafileObject picture{name, "BMP ", body, {}, {}};
    if (!time.empty())
        picture.properties.emplace_back("TIME", time);
    return picture;
}

DatafileObject textObject(const std::string& name, const std::string& text) {
    return DatafileObject{name, "DATA", text, {}, {}};
}

DatafileObject fontFolder(std::vector<DatafileObject> glyphs) {
    return datafileFolder("fonts", {datafileFolder("font1", std::move(glyphs))});
}

// With 2 orders, the pattern offset table sits at 194, after the 192-byte header and the order
// bytes, and the pattern at 198; the module is 198 + 8 + 32 = 238 bytes: an 8-byte pattern header,
// then one zero byte ending each of the 32 rows.
std::string tinyModule(const std::string& title) {
    const std::size_t orders = 2;
    const std::size_t rows = 32;
    const std::size_t patternOffsetAt = 192 + orders;
    const std::size_t patternAt = patternOffsetAt + 4;
    std::string module(patternAt + 8 + rows, '\0');
    module.replace(0, 4, "IMPM");
    // Titles longer than 25 characters are cut; the bytes after the title stay zero.
    module.replace(4, std::min<std::size_t>(title.size(), 25), title.substr(0, 25));
    littleEndian16(module, 32, orders);
    littleEndian16(module, 34, 0); // instruments
    littleEndian16(module, 36, 0); // samples
    littleEndian16(module, 38, 1); // patterns
    littleEndian16(module, 40, 0x0214);
    littleEndian16(module, 42, 0x0214);
    littleEndian16(module, 44, 9); // stereo, linear slides
    module[48] = char(128);        // global volume
    module[49] = char(48);         // mixing volume
    module[50] = char(1);          // speed
    module[51] = char(255);        // tempo
    module[52] = char(128);        // separation
    for (std::size_t channel = 0; channel < 64; ++channel) {
        module[64 + channel] = char(32);
        module[128 + channel] = char(64);
    }
    module[192] = char(0);
    module[193] = char(255); // end of the song
    // The only pattern offset points at patternAt, 198.
    littleEndian32(module, patternOffsetAt, std::uint32_t(patternAt));
    littleEndian16(module, patternAt, std::uint16_t(rows)); // packed length: one 0 per row
    littleEndian16(module, patternAt + 2, std::uint16_t(rows));
    return module;
}

DatafileObject moduleObject(const std::string& name, const std::string& title) {
    return DatafileObject{name, "IT  ", tinyModule(title), {}, {}};
}

void writeDatafile(const std::string& path, const std::vector<DatafileObject>& objects) {
    // The header is written by hand, since writeFile bypasses Allegro's packfile layer.
    std::string file = "slh.ALL.";
    file += objectsBytes(objects);
    writeFile(path, file);
}

void writeDatafile(const std::string& path, const std::vector<DatafileObject>& objects,
                   const std::string& password) {
    // Allegro writes the file's magic number and encrypts everything after it.
    packfile_password(password.c_str());
    PACKFILE* file = pack_fopen(path.c_str(), F_WRITE_NOPACK);
    // When the file cannot be opened nothing is written, but the password is still cleared below.
    if (file) {
        const std::string body = "ALL." + objectsBytes(objects);
        pack_fwrite(body.data(), long(body.size()), file);
        pack_fclose(file);
    }
    packfile_password(nullptr);
}

void useAsGameData(const std::string& path, const std::vector<DatafileObject>& objects) {
    writeDatafile(path, objects, buildSettings::datafilePassword);
    gameData.setFileName(path);
}

// Walks the slash-separated parts, reusing a FILE folder of that name or appending one; a trailing
// "/" adds no extra level, and the picture, named "0", goes into the last folder.
void addPicture(std::vector<DatafileObject>& root, const std::string& path, int w, int h, int a) {
    std::vector<DatafileObject>* level = &root;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = path.find('/', start);
        const std::string part = path.substr(start, end - start);
        DatafileObject* folder = nullptr;
        for (DatafileObject& each : *level)
            if (each.name == part && each.type == "FILE")
                folder = &each;
        if (!folder) {
            level->push_back(datafileFolder(part, {}));
            folder = &level->back();
        }
        level = &folder->children;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    level->push_back(pictureObject("0", w, h, 255, 255, 255, a));
}
