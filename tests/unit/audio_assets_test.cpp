// The music and sound effects: the generator's manifest names them all, and in the built
// datafile every module plays through DUMB as the game streams it and every effect is a
// sample the game can use.
#include "support/built_datafile.hpp"

#include <allegro.h>
#include <dumb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Folder named by a build-time macro. The manifest and every staged file it lists are opened
// relative to it.
const std::string audioFolder = QUORBEL_AUDIO_DIR;
// Frames per second used both to render modules and as the rate every effect sample must carry.
constexpr int renderRate = 44100;

// The manifest and the datafile call each of these music/<name>.it, so nine modules are expected.
const std::vector<std::string> musicNames = {"main_menu", "level_1",        "level_2",
                                             "level_3",   "level_4",        "level_5",
                                             "level_6",   "level_complete", "level_lost"};

// Expected values of the effects' SOND property. The tests turn this set into a multiset, so a
// name staged twice shows up as a mismatch.
const std::set<std::string> soundNames = {
    "gameplay::ball collision",
    "gameplay::ball destroyed",
    "gameplay::ball going to explode",
    "gameplay::ball launched",
    "gameplay::byte destroyed",
    "gameplay::fall",
    "gameplay::good",
    "gameplay::mousehit",
    "gameplay::mousethrow",
    "gameplay::pause",
    "gameplay::record scratch",
    "gameplay::unpause",
    "ui::accept",
    "ui::error",
    "ui::move",
    "voc::go",
    "voc::ready",
};

// One non-comment manifest line split into its first four fields. Fields a line lacks stay empty,
// and any beyond the fourth are dropped.
struct ManifestEntry {
    std::string name;
    std::string type;
    std::string file;
    std::string properties;
};

// Blank-separated fields, double quotes around a field that holds blanks.
std::vector<std::string> manifestFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    bool inField = false;
    for (const char character : line) {
        // Quote marks are not kept; each one toggles whether blanks split fields, so the line a "b
        // c" "" gives the fields a, b c and an empty one.
        if (character == '"') {
            quoted = !quoted;
            // Marking the field as started lets a pair of quotes with nothing between them still
            // yield an empty field.
            inField = true;
        } else if (!quoted && (character == ' ' || character == '\t')) {
            if (inField)
                fields.push_back(field);
            field.clear();
            inField = false;
        } else {
            field += character;
            inField = true;
        }
    }
    if (inField)
        fields.push_back(field);
    return fields;
}

std::vector<ManifestEntry> readManifest() {
    std::ifstream in(audioFolder + "/manifest");
    std::vector<ManifestEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # are skipped. A missing manifest yields no entries,
        // which the count check below then catches.
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields = manifestFields(line);
        fields.resize(4);
        entries.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return entries;
}

// Rereads the manifest on every call and keeps its entries in file order.
std::vector<ManifestEntry> entriesOfType(const std::string& type) {
    std::vector<ManifestEntry> found;
    for (const ManifestEntry& entry : readManifest())
        if (entry.type == type)
            found.push_back(entry);
    return found;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Floors silence at -200 dB instead of taking log10 of zero; a level of 0.5 gives about -6.02 dB.
double toDb(double level) {
    return level > 0 ? 20.0 * std::log10(level) : -200.0;
}

// A module read from memory, as the datafile hands its bytes to DUMB.
class Module {
public:
    // If DUMB cannot open the bytes or parse them as an IT module, duh stays null and loaded()
    // reports false.
    explicit Module(const std::string& bytes) : bytes(bytes) {
        DUMBFILE* file = dumbfile_open_memory(bytes.data(), static_cast<long>(bytes.size()));
        if (file) {
            duh = dumb_read_it(file);
            dumbfile_close(file);
        }
    }
    ~Module() {
        if (duh)
            unload_duh(duh);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return duh != nullptr; }
    // DUMB measures length in 65536ths of a second, so 131072 means 2 s. The value only means
    // something once loaded() is true.
    double seconds() const { return duh_get_length(duh) / 65536.0; }

    // Interleaved stereo 16-bit frames from the start, as the game's player mixes them.
    std::vector<std::int16_t> render(double seconds) const {
        // Frames are truncated toward zero, and each frame holds a left and a right sample.
        const long frames = static_cast<long>(seconds * renderRate);
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
        // Starts a two-channel renderer at position 0, so each call plays from the top whatever
        // earlier renders did.
        DUH_SIGRENDERER* renderer = duh_start_sigrenderer(duh, 0, 2, 0);
        const long got =
            duh_render(renderer, 16, 0, 1.0f, 65536.0f / renderRate, frames, out.data());
        duh_end_sigrenderer(renderer);
        // Trims the buffer to what DUMB actually produced; a negative count leaves it empty.
        out.resize(static_cast<std::size_t>(std::max(got, 0L)) * 2);
        return out;
    }

private:
    std::string bytes;
    DUH* duh = nullptr;
};

// The modules of the built datafile, by name, with their bytes.
std::map<std::string, std::string> builtModules() {
    std::map<std::string, std::string> modules;
    // Keys on each object's path, so a second object with the same path would replace the first.
    // The bytes are copied out of the loaded datafile.
    for (const auto& object : BuiltDatafile::game().ofType(DAT_ID('I', 'T', ' ', ' ')))
        modules[object.path] = std::string(static_cast<const char*>(object.object->dat),
                                           std::size_t(object.object->size));
    return modules;
}

double rmsDb(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    // RMS of the range relative to a full scale of 32768. A constant 16384 gives about -6 dB, and
    // an empty range divides by 1 and yields -200 dB.
    return toDb(std::sqrt(sum / double(std::max<std::size_t>(to - from, 1))) / 32768.0);
}

TEST(AudioAssetsTest, ManifestListsEveryModuleAndEffectOnce) {
    std::multiset<std::string> modules;
    for (const ManifestEntry& entry : entriesOfType("IT")) {
        modules.insert(entry.name);
        EXPECT_TRUE(std::ifstream(audioFolder + "/" + entry.file).good()) << entry.file;
        EXPECT_EQ(entry.properties, "") << entry.name;
    }
    std::multiset<std::string> expectedModules;
    for (const std::string& name : musicNames)
        expectedModules.insert("music/" + name + ".it");
    EXPECT_EQ(modules, expectedModules);

    // Effects are numbered from 0 without a gap: the game stops looking at the first gap.
    std::multiset<std::string> sounds;
    const std::vector<ManifestEntry> effects = entriesOfType("SAMP");
    for (std::size_t i = 0; i < effects.size(); ++i) {
        EXPECT_EQ(effects[i].name, "sfx/");
        // rfind from position 0 is a prefix test: it returns 0 only when properties starts with
        // SOND=, whose five characters are cut off before the name is recorded.
        EXPECT_EQ(effects[i].properties.rfind("SOND=", 0), 0u) << effects[i].properties;
        sounds.insert(effects[i].properties.substr(5));
        EXPECT_TRUE(std::ifstream(audioFolder + "/" + effects[i].file).good()) << effects[i].file;
    }
    EXPECT_EQ(sounds, std::multiset<std::string>(soundNames.begin(), soundNames.end()));
    // Nine modules plus seventeen effects make 26 entries, so an entry of any other type makes
    // this fail.
    EXPECT_EQ(readManifest().size(), musicNames.size() + soundNames.size());
}

TEST(AudioAssetsTest, TheBuiltDatafileHoldsEveryModuleAndEffectOnce) {
    ASSERT_TRUE(BuiltDatafile::game().loaded()) << QUORBEL_DATAFILE;
    std::set<std::string> modules;
    for (const auto& [name, bytes] : builtModules()) {
        modules.insert(name);
        EXPECT_FALSE(bytes.empty()) << name;
    }
    std::set<std::string> expectedModules;
    for (const std::string& name : musicNames)
        expectedModules.insert("music/" + name + ".it");
    EXPECT_EQ(modules, expectedModules);

    std::multiset<std::string> sounds;
    for (const auto& object : BuiltDatafile::game().ofType(DAT_SAMPLE))
        sounds.insert(datafileProperty(object.object, "SOND"));
    EXPECT_EQ(sounds, std::multiset<std::string>(soundNames.begin(), soundNames.end()));
}

// The cues that end instead of looping, and the seconds within which they fall silent for
// good: the lost cue is over while the player reads the dialog.
const std::map<std::string, double> endingModules = {{"music/level_lost.it", 6.0}};

// Two rounds of each loop: the first shows the tune is neither silent nor clipped, and no
// quarter second of either falls silent, so the jump back to the loop leaves no gap; a cue
// that ends falls silent once, soon enough, and stays so.
TEST(AudioAssetsTest, EveryModulePlaysThroughDumbAndLoopsWithoutAGapOrEnds) {
    const auto modules = builtModules();
    ASSERT_EQ(modules.size(), musicNames.size());
    for (const auto& [name, bytes] : modules) {
        SCOPED_TRACE(name);
        Module module(bytes);
        ASSERT_TRUE(module.loaded());
        ASSERT_GT(module.seconds(), 2.0);
        ASSERT_LT(module.seconds(), 240.0);
        const std::vector<std::int16_t> samples = module.render(2 * module.seconds());
        // Requires DUMB to have rendered every requested frame of both passes.
        ASSERT_EQ(samples.size(), 2 * std::size_t(2 * module.seconds() * renderRate));

        // Index of the first sample of the second pass, counted in interleaved samples, hence the
        // factor of two.
        const std::size_t firstLoop = std::size_t(module.seconds() * renderRate) * 2;
        EXPECT_GT(rmsDb(samples, 0, firstLoop), -30.0);
        // Counts samples at either rail, including -32768, across both passes; a single hit fails
        // the test.
        const long railed = std::count_if(samples.begin(), samples.end(),
                                          [](std::int16_t v) { return v >= 32767 || v <= -32767; });
        EXPECT_EQ(railed, 0);

        // A quarter second in interleaved samples: 44100 / 4 = 11025 frames, which is 22050
        // samples.
        const std::size_t window = renderRate / 4 * 2;
        const std::size_t none = samples.size();
        std::size_t silentFrom = none;
        // Steps through whole windows only, so a trailing part shorter than a window is never
        // checked.
        for (std::size_t from = 0; from + window <= samples.size(); from += window) {
            const bool silent = rmsDb(samples, from, from + window) <= -60.0;
            // Records the start of the first window at or below -60 dB. After that, any louder
            // window aborts this module.
            if (silent && silentFrom == none)
                silentFrom = from;
            ASSERT_TRUE(silent || silentFrom == none)
                << "sounds again at " << double(from) / 2 / renderRate
                << " s after falling silent at " << double(silentFrom) / 2 / renderRate << " s";
        }
        const auto ending = endingModules.find(name);
        if (ending != endingModules.end())
            EXPECT_LE(double(silentFrom) / 2 / renderRate, ending->second)
                << (silentFrom == none ? "never ends" : "ends late");
        else
            EXPECT_EQ(silentFrom, none)
                << "silent at " << double(silentFrom) / 2 / renderRate << " s";
    }
}

// Loudness is the RMS of one full pass per module. Only the spread between the quietest and the
// loudest is checked, not the absolute level.
TEST(AudioAssetsTest, ModulesAreWithinSixDecibelsOfEachOther) {
    std::map<std::string, double> loudness;
    for (const auto& [name, bytes] : builtModules()) {
        Module module(bytes);
        ASSERT_TRUE(module.loaded()) << name;
        const std::vector<std::int16_t> samples = module.render(module.seconds());
        loudness[name] = rmsDb(samples, 0, samples.size());
    }
    ASSERT_FALSE(loudness.empty());
    const auto [quietest, loudest] =
        std::minmax_element(loudness.begin(), loudness.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_LE(loudest->second - quietest->second, 6.0)
        << quietest->first << " " << quietest->second << " dB, " << loudest->first << " "
        << loudest->second << " dB";
}

// Fields of a RIFF WAVE file as readWav finds them; plainPcm stays false unless a fmt chunk
// declares format tag 1.
struct Wav {
    bool plainPcm = false;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;
};

// Little-endian value of size bytes starting at at, built from the last byte down; the bytes 44 AC
// 00 00 give 44100.
std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Walks the chunks of a RIFF WAVE file; anything but a plain PCM format is reported as such.
Wav readWav(const std::string& path) {
    const std::string bytes = readBytes(path);
    Wav wav;
    // Anything without the RIFF and WAVE tags comes back as a default Wav, which the PCM check
    // then rejects.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return wav;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = le(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // A chunk whose declared size runs past the end of the file stops the walk, and what was
        // read so far is kept.
        if (body + size > bytes.size())
            break;
        if (id == "fmt " && size >= 16) {
            wav.plainPcm = le(bytes, body, 2) == 1;
            wav.channels = int(le(bytes, body + 2, 2));
            wav.rate = int(le(bytes, body + 4, 4));
            // Offset 14 skips the byte rate and block align that sit between the sample rate and
            // the bit depth.
            wav.bits = int(le(bytes, body + 14, 2));
        } else if (id == "data") {
            // Data is read as 16-bit little-endian values whatever bits says. A trailing odd byte
            // is dropped, and several data chunks append to one another.
            for (std::size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<std::int16_t>(le(bytes, body + i, 2)));
        }
        // RIFF pads odd-sized chunks to an even length, so a size of 5 moves on by 14 bytes: 8 of
        // header plus 6.
        at = body + size + (size & 1);
    }
    return wav;
}

// The generator writes plain PCM, which the assembler can read.
TEST(AudioAssetsTest, EveryStagedEffectIsAPlainWave) {
    for (const ManifestEntry& entry : entriesOfType("SAMP")) {
        SCOPED_TRACE(entry.properties);
        const Wav wav = readWav(audioFolder + "/" + entry.file);
        EXPECT_TRUE(wav.plainPcm);
        EXPECT_FALSE(wav.samples.empty());
    }
}

TEST(AudioAssetsTest, EveryEffectIsAQuietEnoughMonoSample) {
    // Full scale lowered by 1 dB: 32768 times 0.8913 truncates to 29204.
    const int minusOneDb = int(32768 * std::pow(10.0, -1.0 / 20));
    const auto effects = BuiltDatafile::game().ofType(DAT_SAMPLE);
    // Seventeen effects are expected in the datafile.
    ASSERT_EQ(effects.size(), soundNames.size());
    for (const auto& object : effects) {
        const std::string sound = datafileProperty(object.object, "SOND");
        SCOPED_TRACE(sound);
        const SAMPLE* sample = static_cast<const SAMPLE*>(object.object->dat);
        EXPECT_EQ(sample->bits, 16);
        EXPECT_EQ(sample->stereo, 0);
        // The mixing rate: an effect made at half of it has nothing in the top octave.
        EXPECT_EQ(sample->freq, renderRate);
        ASSERT_GT(sample->len, 0u);
        // A wrong format has already been reported above. Reading such data as 16-bit mono would
        // give wrong values, so the value checks are skipped.
        if (sample->bits != 16 || sample->stereo)
            continue;
        // Allegro keeps 16-bit samples unsigned, centred on 0x8000.
        std::vector<std::int16_t> values(sample->len);
        const auto* data = static_cast<const std::uint16_t*>(sample->data);
        for (unsigned long i = 0; i < sample->len; ++i)
            values[i] = std::int16_t(int(data[i]) - 0x8000);

        int peak = 0;
        for (std::int16_t v : values)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_LE(peak, minusOneDb);
        EXPECT_GT(rmsDb(values, 0, values.size()), -35.0);
        // Guarding the divisor keeps a zero rate, already reported above, from dividing by zero. A
        // ui:: effect must last under 0.3 s and any other effect under 3 s.
        const double seconds = double(values.size()) / std::max(sample->freq, 1);
        EXPECT_LT(seconds, sound.rfind("ui::", 0) == 0 ? 0.3 : 3.0);
    }
}

} // namespace
