// A page of 200 picture lines built from its text and drawn once, against reading the same
// lines with the attribute reader and drawing the pictures directly, measured in one run.
// Then a page of every widget type over the game's datafile and a profiles folder of 20,
// built and first drawn, against constructing the same widgets' pictures, reading the data
// they show and drawing the pictures directly.
//   bench_pages [repetitions]
#include "build_settings.hpp"
#include "core/attribute_list.hpp"
#include "core/profile.hpp"
#include "game/board.hpp"
#include "game/level_settings.hpp"
#include "gui/element_registry.hpp"
#include "gui/gui.hpp"
#include "media/animation.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "media/text_printer.hpp"
#include "pages_widgets.hpp"
#include "renderer_turns.hpp"
#include "widgets/elements.hpp"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Set in main to the 16 by 16 opaque white bitmap before the picture page is timed, and set back
// to null before the widget page, whose text has no Picture line.
Bitmap* picture = nullptr;

// The test word: one picture at its place.
class PictureWidget : public Widget {
public:
    // Every Picture line draws this same bitmap, placed at its drawRect offset by the origin the
    // page passes in, so the page side draws one sprite per line, like the yardstick.
    void draw(int originX, int originY, const Color& colour) override {
        drawSprite(picture, originX + drawRect.x, originY + drawRect.y, colour);
    }
};

std::string pageText() {
    std::string text = "Window title=Bench w=440 h=280\n";
    for (int i = 0; i < 200; ++i)
        text += "Picture name=p" + std::to_string(i) + " \"text=line " + std::to_string(i) + "\" " +
                std::to_string(i % 40) + " " + std::to_string(i % 30) + " 16 16" +
                (i == 0 ? " clickAction=out" : "") + "\n";
    return text;
}

// One line of a page as the yardsticks read it: the word, the attributes with the reader the
// parser uses, and the four numbers.
struct PageLine {
    std::string word;
    AttributeMap attributes;
    int x = 0, y = 0, w = 0, h = 0;
};

// The four numbers are read from whatever readAttributeList leaves in the stream. Attributes
// written after the numbers, as on the widget page's Play button, are not read. A line with no
// numbers, such as the Window line, leaves x, y, w and h at 0.
PageLine readPageLine(const std::string& raw) {
    PageLine read;
    std::istringstream line(raw);
    line >> read.word;
    readAttributeList(line, read.attributes);
    line >> read.x >> read.y >> read.w >> read.h;
    return read;
}

// One clock span around all `runs` calls; callers divide the median span by `runs` to report
// microseconds per call.
template <typename Work> double secondsFor(int runs, Work work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The lines of a level set, in order, up to its first empty line.
std::vector<std::string> levelsOf(const std::string& set) {
    std::vector<std::string> names;
    const auto bytes = gameData.bytes(set);
    // A set the datafile lacks gives an empty list, which benchWidgetPage reports as a failure.
    if (!bytes)
        return names;
    std::istringstream text{std::string(*bytes)};
    std::string line;
    while (std::getline(text, line) && !line.empty())
        names.push_back(line);
    return names;
}

// What the widget page shows, read and drawn without widgets: every line read with the
// attribute reader, each word's pictures constructed and drawn at its place, its text
// printed, and the data it shows read once for each widget that reads it.
class DirectPage {
public:
    DirectPage(std::string text, std::vector<std::string> levels,
               std::vector<std::string> profileFiles)
        : text(std::move(text)), levels(std::move(levels)), profileFiles(std::move(profileFiles)) {}

    // All Animations are constructed afresh on each call, so every timed run pays their loading,
    // as the page side pays to build its widgets. A deque keeps the ones already built in place as
    // more are added. The cursor goes first, at index 0, and is built but never drawn, because
    // drawing starts at each line's `first`.
    void draw(const Color& colour) {
        std::deque<Animation> pictures;
        pictures.emplace_back("GUI/CURSOR/", gameData, true);
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            PageLine line = readPageLine(raw);
            const std::string& word = line.word;
            AttributeMap& attributes = line.attributes;
            const int x = 100 + line.x;
            const int y = 100 + line.y;
            const int h = line.h;
            // The word's own pictures come first, then each entry's; the rows that fit the
            // box are drawn.
            const std::size_t first = pictures.size();
            std::size_t drawn = 0;
            for (const pagesBench::WordPictures& each : pagesBench::wordPictures()) {
                if (word != each.word)
                    continue;
                for (const std::string& name : each.own)
                    pictures.emplace_back(name, gameData, true);
                // A count of -1 in the table means the count comes from the data: the level set's
                // length for LevelSelector, and the number of profile files otherwise
                // (ProfileSelector).
                const int entries = each.entries >= 0         ? each.entries
                                    : word == "LevelSelector" ? int(levels.size())
                                                              : int(profileFiles.size());
                for (int i = 0; i < entries; ++i)
                    for (const std::string& name : each.perEntry)
                        pictures.emplace_back(name, gameData, true);
                // Example: the LevelSelector line has h = 160, so 160 / 86 + 1 gives 2 rows. Five
                // own pictures plus 2 rows of five gives 15 drawn, out of 5 + 5 × levels.size()
                // built. Words with no entries give 0 rows, so only their own pictures are drawn.
                const int rows = std::min(entries, h / 86 + 1);
                drawn = each.own.size() + std::size_t(rows) * each.perEntry.size();
            }
            // Image has no table entry; its one picture is named by src and is the only one drawn
            // for that line.
            if (word == "Image") {
                pictures.emplace_back(attributes["src"], gameData, true);
                drawn = 1;
            }
            for (std::size_t i = first; i < first + drawn; ++i)
                if (Bitmap* frame = pictures[i].currentFrame())
                    drawSprite(frame, x, y, colour);
            // The data is read after the pictures are drawn, and the caption is then printed at
            // the same place as the pictures.
            readData(word, attributes, x, y, colour);
            const auto caption = attributes.find("text");
            if (caption != attributes.end())
                TextPrinter(x, y, colour, 0) << caption->second;
        }
    }

private:
    // Each call reloads every profile file. ProfileSelector, LocalHighscore and LevelSelector each
    // call it, so one page draw loads the 20 files three times.
    int loadProfiles() {
        int total = 0;
        for (const std::string& file : profileFiles) {
            Profile profile;
            if (profile.load(file))
                total += profile.totalScore();
        }
        return total;
    }
    // Thumbnail loads the named level into a board and draws its background, then the board itself
    // at 0.3 scale, at the line's place.
    void readData(const std::string& word, AttributeMap& attributes, int x, int y,
                  const Color& colour) {
        if (word == "ProfileSelector" || word == "LocalHighscore") {
            sink += loadProfiles();
        } else if (word == "LevelSelector") {
            for (const std::string& name : levels) {
                LevelSettings settings;
                readLevelSettingsFromDataFile(settings, name, gameData);
                sink += settings.index;
            }
            sink += loadProfiles();
        } else if (word == "Thumbnail") {
            CirclesBase board;
            board.loadLevelFromDataFile(attributes["level"], gameData);
            Animation background(board.settings.background, gameData, true);
            if (Bitmap* frame = background.currentFrame())
                drawSprite(frame, x, y, colour);
            BoardView view{x, y, 0.3f};
            view.draw(board, colour);
        }
    }

    std::string text;
    std::vector<std::string> levels;
    std::vector<std::string> profileFiles;

public:
    // Sums what readData reads, so the reading leaves a result behind.
    long long sink = 0;
};

// The page of every widget type against the direct yardstick; false when the game's data is
// not there.
bool benchWidgetPage(int repetitions, RecordingRenderer& recorder) {
    gameData.setFileName(QUORBEL_DATAFILE);
    packfile_password(buildSettings::datafilePassword);
    const bool loaded = gameData.load();
    packfile_password(nullptr);
    if (!loaded) {
        std::fprintf(stderr, "pages: the game's datafile did not load\n");
        return false;
    }
    loadDefaultFont();
    const std::string set = "levels/set1";
    const std::vector<std::string> levels = levelsOf(set);
    if (levels.empty()) {
        std::fprintf(stderr, "pages: %s lists no level\n", set.c_str());
        return false;
    }

    const auto folder = std::filesystem::temp_directory_path() /
                        ("quorbel_pages_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    profilesFolder = folder.string() + "/";
    std::vector<std::string> profileFiles;
    for (int i = 0; i < 20; ++i) {
        Profile profile;
        profile.name = "player" + std::to_string(i);
        // The step grows with i % 3: player0 gets all 60 ids, player1 every second id (30), and
        // player2 ids 1, 4, …, 58 (20). The score for player2 at id 4 is 1000 + 2 × 4 = 1008.
        for (int id = 1; id <= 60; id += 1 + i % 3)
            (void)profile.setHighscore(std::uint16_t(id), 1000 + i * id);
        profileFiles.push_back(profilesFolder + profile.name);
        if (!profile.save(profileFiles.back())) {
            std::fprintf(stderr, "pages: cannot write profiles in %s\n", profilesFolder.c_str());
            std::filesystem::remove_all(folder);
            return false;
        }
    }

    std::string text = pagesBench::widgetPageText();
    // Only the first occurrence is replaced. "LEVEL" also appears later, in an Image line's
    // GUI/LEVEL/ACTIVE/, but the Thumbnail line comes earlier, so that path stays as it is. SET is
    // replaced first, and the set name has no "LEVEL" in it.
    const auto replace = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("SET", set);
    replace("LEVEL", levels.front());
    widgets::registerWidgetElements();
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    DirectPage direct(text, levels, profileFiles);
    // Fewer runs per repetition than the picture page's 50, since each run here loads pictures and
    // files.
    const int runs = 5;

    {
        // Every line but the window's must build a widget, or the figure leaves one out.
        Gui page;
        std::istringstream in(text);
        page.parse(in, AttributeMap());
        // Counts lines by their newlines, so the widget page's 40 lines must give 39 widgets, one
        // for each line after the Window line.
        const auto lines = std::count(text.begin(), text.end(), '\n');
        // Set to null after each page, both here and in buildAndDraw, so the next page starts with
        // no active Gui.
        activeGui = nullptr;
        if (long(page.widgets.size()) != lines - 1) {
            std::fprintf(stderr, "pages: %zu widgets from %ld lines\n", page.widgets.size(),
                         long(lines - 1));
            std::filesystem::remove_all(folder);
            return false;
        }
    }
    const auto buildAndDraw = [&] {
        {
            Gui page;
            std::istringstream in(text);
            page.parse(in, AttributeMap());
            page.draw(white, false);
        }
        activeGui = nullptr;
        // Drawing goes to the recorder set as renderer in main. Both sides empty it after every
        // run, so each run starts with an empty recorder.
        recorder.clear();
    };
    const auto readAndDraw = [&] {
        direct.draw(white);
        recorder.clear();
    };

    std::vector<double> pages;
    std::vector<double> bases;
    for (int r = 0; r < repetitions; ++r) {
        // Turn about, so a machine that speeds up or slows down weighs on both alike.
        if (r % 2 == 0) {
            pages.push_back(secondsFor(runs, buildAndDraw));
            bases.push_back(secondsFor(runs, readAndDraw));
        } else {
            bases.push_back(secondsFor(runs, readAndDraw));
            pages.push_back(secondsFor(runs, buildAndDraw));
        }
    }
    std::filesystem::remove_all(folder);
    // Example: a median of 0.01 s for 5 runs prints 2000.0 us per page.
    std::printf("widget page built and drawn   %8.1f us\n", median(pages) / runs * 1e6);
    std::printf("widget pictures drawn direct  %8.1f us\n", median(bases) / runs * 1e6);
    // The median of the per-repetition ratios, each pairing a page time with the yardstick time
    // taken next to it.
    std::printf("widget page / direct          %8.2fx (aim: at most 1.5x)\n",
                median(pairRatios(pages, bases)));
    clearDefaultFont();
    gameData.unloadAll();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = repetitionsFrom(argc, argv, 15);
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        return 1;
    RecordingRenderer recorder;
    // Every draw in both benches goes to the recorder, so neither needs a display. It is unset
    // only after the texture caches are released.
    setCurrentRenderer(&recorder);
    // A 32-bit 16 by 16 bitmap filled with opaque white; Bitmap wraps it, and main destroys it
    // after the renderer is unset.
    BITMAP* source = create_bitmap_ex(32, 16, 16);
    clear_to_color(source, makeacol32(255, 255, 255, 255));
    Bitmap bitmap(source, "");
    picture = &bitmap;
    // Each Picture line of the page builds a PictureWidget through this registration.
    registerElement("Picture", [] { return std::unique_ptr<Widget>(new PictureWidget); });

    const std::string text = pageText();
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    const int runs = 50;

    const auto buildAndDraw = [&] {
        Gui page;
        std::istringstream in(text);
        page.parse(in, AttributeMap());
        page.draw(white, false);
        recorder.clear();
    };
    const auto readAndDraw = [&] {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            // Only Picture lines are drawn: the Window line is read and skipped, and no caption is
            // printed, matching what PictureWidget draws.
            const PageLine line = readPageLine(raw);
            if (line.word == "Picture")
                drawSprite(picture, 100 + line.x, 100 + line.y, white);
        }
        recorder.clear();
    };

    std::vector<double> pages;
    std::vector<double> bases;
    for (int r = 0; r < repetitions; ++r) {
        pages.push_back(secondsFor(runs, buildAndDraw));
        bases.push_back(secondsFor(runs, readAndDraw));
    }
    std::printf("page built and drawn   %8.1f us\n", median(pages) / runs * 1e6);
    std::printf("lines read and drawn   %8.1f us\n", median(bases) / runs * 1e6);
    std::printf("page / lines           %8.2fx (aim: at most 2x)\n",
                median(pairRatios(pages, bases)));
    picture = nullptr;
    const bool widgetPage = benchWidgetPage(repetitions, recorder);
    releaseTextureCaches();
    setCurrentRenderer(nullptr);
    destroy_bitmap(source);
    // The exit status reflects only whether the widget page ran; the picture page always prints
    // its figures.
    return widgetPage ? 0 : 1;
}
