// Renders an Impulse Tracker module through DUMB to a 16-bit stereo WAV file: the player the
// game streams its music with, so the review hears what a player hears.
#include <dumb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr long defaultRate = 44100;

void putLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& frames, long rate) {
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames.size() * 2);
    out.write("RIFF", 4);
    putLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, 2, 2);
    putLe(out, static_cast<std::uint32_t>(rate), 4);
    putLe(out, static_cast<std::uint32_t>(rate * 4), 4);
    putLe(out, 4, 2);
    putLe(out, 16, 2);
    out.write("data", 4);
    putLe(out, dataBytes, 4);
    for (std::int16_t v : frames) {
        putLe(out, static_cast<std::uint16_t>(v), 2);
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: render_it MODULE.it OUTPUT.wav LOOPS [RATE]\n";
        return 2;
    }
    // A higher rate than the game's gives the checks a reference with nothing folded back.
    const long rate = argc == 5 ? std::strtol(argv[4], nullptr, 10) : defaultRate;
    if (rate < 8000 || rate > 384000) {
        std::cerr << argv[4] << ": the rate is 8000 to 384000\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DUMBFILE* file = dumbfile_open_memory(bytes.data(), static_cast<long>(bytes.size()));
    DUH* duh = file ? dumb_read_it(file) : nullptr;
    if (file) {
        dumbfile_close(file);
    }
    if (!duh) {
        std::cerr << argv[1] << ": DUMB cannot read it\n";
        return 1;
    }
    // The length is in 1/65536 s; render that many loops, plus a second past the last seam.
    const long loops = std::strtol(argv[3], nullptr, 10);
    const long frames =
        static_cast<long>(static_cast<long long>(duh_get_length(duh)) * loops * rate / 65536) +
        rate;
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    DUH_SIGRENDERER* renderer = duh_start_sigrenderer(duh, 0, 2, 0);
    const long got = duh_render(renderer, 16, 0, 1.0f, 65536.0f / rate, frames, out.data());
    out.resize(static_cast<std::size_t>(got) * 2);
    duh_end_sigrenderer(renderer);
    unload_duh(duh);
    if (!writeWav(argv[2], out, rate)) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
