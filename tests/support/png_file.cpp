/*
 * Turns 0xRRGGBB pixels into an uncompressed RGB PNG file. savePng checks the size first, then
 * encode builds the raw rows, storedZlib wraps them with a zlib header and Adler-32, and chunk
 * frames the IHDR, IDAT and IEND chunks, each with its length and CRC-32.
 */
#include "support/png_file.hpp"

#include <algorithm>
#include <array>
#include <fstream>

namespace {

// PNG without compression: stored deflate blocks need no library and any viewer reads them.
class PngWriter {
public:
    // Each row starts with filter byte 0 (none), then three bytes per pixel with red first, so 2x1
    // pixels make 7 bytes. The pixel count must already match width times height.
    static std::string encode(const std::vector<std::uint32_t>& pixels, int width, int height) {
        std::string rows;
        rows.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
        for (int y = 0; y < height; ++y) {
            rows += '\0';
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p =
                    pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                rows += char((p >> 16) & 0xFF);
                rows += char((p >> 8) & 0xFF);
                rows += char(p & 0xFF);
            }
        }
        std::string header;
        appendBig(header, std::uint32_t(width));
        appendBig(header, std::uint32_t(height));
        header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
        std::string out("\x89PNG\r\n\x1a\n", 8);
        chunk(out, "IHDR", header);
        chunk(out, "IDAT", storedZlib(rows));
        chunk(out, "IEND", "");
        return out;
    }

private:
    // PNG stores integers big-endian, so 0x01020304 appends the bytes 01 02 03 04.
    static void appendBig(std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((value >> shift) & 0xFF);
    }

    // CRC-32 with the reflected polynomial 0xEDB88320; the table is built once, on the first call.
    static std::uint32_t crc(const std::string& bytes) {
        static const std::array<std::uint32_t, 256> table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char byte : bytes)
            c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    }

    // The CRC covers the type and the data, but not the length before them.
    static void chunk(std::string& out, const char* type, const std::string& data) {
        appendBig(out, std::uint32_t(data.size()));
        const std::string body = type + data;
        out += body;
        appendBig(out, crc(body));
    }

    static std::string storedZlib(const std::string& data) {
        std::string out("\x78\x01", 2);
        std::size_t at = 0;
        do {
            // A stored block's length is 16 bits, so 150000 bytes go out as 65535, 65535 and
            // 18930, and only the last block is flagged final. Empty data still gets one empty
            // final block from the do-while.
            const std::size_t size = std::min<std::size_t>(65535, data.size() - at);
            const bool last = at + size == data.size();
            out += char(last ? 1 : 0);
            out += char(size & 0xFF);
            out += char(size >> 8);
            out += char(~size & 0xFF);
            out += char((~size >> 8) & 0xFF);
            out.append(data, at, size);
            at += size;
        } while (at < data.size());
        // Adler-32 of the uncompressed rows, appended big-endian after the last block.
        std::uint32_t a = 1, b = 0;
        for (unsigned char byte : data) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        appendBig(out, (b << 16) | a);
        return out;
    }
};

} // namespace

bool savePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
             int height) {
    // Returns before opening the file, so nothing is created when the size is wrong.
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << PngWriter::encode(pixels, width, height);
    // False when the file could not be opened or written.
    return bool(file);
}
