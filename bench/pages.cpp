// A page of 200 picture lines built from its text and drawn once, against reading the same
// lines with the attribute reader and drawing the pictures directly, measured in one run.
//   bench_pages [repetitions]
#include "core/attribute_list.hpp"
#include "gui/element_registry.hpp"
#include "gui/gui.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "renderer_turns.hpp"

#include <allegro.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

Bitmap* picture = nullptr;

// The test word: one picture at its place.
class PictureWidget : public Widget {
public:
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

template <typename Work> double secondsFor(int runs, Work work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = repetitionsFrom(argc, argv, 15);
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        return 1;
    RecordingRenderer recorder;
    setCurrentRenderer(&recorder);
    BITMAP* source = create_bitmap_ex(32, 16, 16);
    clear_to_color(source, makeacol32(255, 255, 255, 255));
    Bitmap bitmap(source, "");
    picture = &bitmap;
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
            std::istringstream line(raw);
            std::string word;
            line >> word;
            AttributeMap attributes;
            readAttributeList(line, attributes);
            int x = 0, y = 0, w = 0, h = 0;
            line >> x >> y >> w >> h;
            if (word == "Picture")
                drawSprite(picture, 100 + x, 100 + y, white);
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
    releaseTextureCaches();
    setCurrentRenderer(nullptr);
    destroy_bitmap(source);
    return 0;
}
