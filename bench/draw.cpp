// One standard scene drawn through our drawing layer and through the bare library, under
// each renderer, printed as frames per second and as the ratio between the two; the
// Direct3D renderer, which has no library beneath it, is compared with the software one.
// Run under a display: xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_draw
#include "app/conf.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/software/screen_buffer.hpp"

#include <allegro.h>
#include <alleggl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Scene {
    BITMAP* background = nullptr;
    BITMAP* ball = nullptr;
    BITMAP* glyph = nullptr;
    std::unique_ptr<Bitmap> backgroundBitmap;
    std::unique_ptr<Bitmap> ballBitmap;
    std::unique_ptr<Bitmap> glyphBitmap;
};

BITMAP* makePicture(int w, int h, int alpha) {
    BITMAP* bmp = create_bitmap_ex(32, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            putpixel(bmp, x, y, makeacol32(x * 255 / w, y * 255 / h, 128, alpha));
    return bmp;
}

Scene makeScene() {
    Scene scene;
    scene.background = makePicture(640, 480, 255);
    scene.ball = makePicture(32, 32, 200);
    scene.glyph = makePicture(8, 12, 230);
    scene.backgroundBitmap = std::make_unique<Bitmap>(scene.background, "");
    scene.ballBitmap = std::make_unique<Bitmap>(scene.ball, "");
    scene.glyphBitmap = std::make_unique<Bitmap>(scene.glyph, "");
    return scene;
}

void freeScene(Scene& scene) {
    scene.backgroundBitmap.reset();
    scene.ballBitmap.reset();
    scene.glyphBitmap.reset();
    destroy_bitmap(scene.background);
    destroy_bitmap(scene.ball);
    destroy_bitmap(scene.glyph);
}

Scene* scene = nullptr;
const Color blended(1, 1, 1, 0.8f);

void drawOurs() {
    drawSprite(scene->backgroundBitmap.get(), 0, 0, Color(1, 1, 1, 1), true);
    for (int i = 0; i < 600; ++i)
        drawSprite(scene->ballBitmap.get(), (i * 37) % 608, (i * 23) % 448, blended);
    for (int i = 0; i < 50; ++i)
        drawRotated(scene->ballBitmap.get(), (i * 53) % 600, (i * 29) % 440, 1.0f, 1.0f, i * 0.02f,
                    blended);
    drawGradientRect(0, 400, 640, 80, Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0.5f),
                     Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0.5f));
    for (int i = 0; i < 200; ++i)
        drawSprite(scene->glyphBitmap.get(), (i * 8) % 632, 20 + (i / 79) * 14, blended);
}

void bareGlQuad(GLuint texture, const Bitmap& bmp, float x, float y) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(x, y);
    glTexCoord2f(bmp.umax, 1);
    glVertex2f(x + bmp.w, y);
    glTexCoord2f(bmp.umax, 1 - bmp.vmax);
    glVertex2f(x + bmp.w, y + bmp.h);
    glTexCoord2f(0, 1 - bmp.vmax);
    glVertex2f(x, y + bmp.h);
    glEnd();
}

void drawBareGl() {
    const Bitmap& back = *scene->backgroundBitmap;
    const Bitmap& ball = *scene->ballBitmap;
    const Bitmap& glyph = *scene->glyphBitmap;
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    bareGlQuad(back.glTexture(), back, 0, 0);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 0.8f);
    for (int i = 0; i < 600; ++i)
        bareGlQuad(ball.glTexture(), ball, float((i * 37) % 608), float((i * 23) % 448));
    for (int i = 0; i < 50; ++i) {
        glPushMatrix();
        glTranslatef(float((i * 53) % 600 + 16), float((i * 29) % 440 + 16), 0);
        glRotatef(i * 0.02f * 360, 0, 0, 1);
        bareGlQuad(ball.glTexture(), ball, -16, -16);
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, 0.5f);
    glBegin(GL_QUADS);
    glVertex2i(0, 400);
    glVertex2i(640, 400);
    glVertex2i(640, 480);
    glVertex2i(0, 480);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 0.8f);
    for (int i = 0; i < 200; ++i)
        bareGlQuad(glyph.glTexture(), glyph, float((i * 8) % 632), float(20 + (i / 79) * 14));
}

void drawBareSoftware() {
    draw_sprite(drawTarget, scene->background, 0, 0);
    set_alpha_blender();
    for (int i = 0; i < 600; ++i)
        draw_trans_sprite(drawTarget, scene->ball, (i * 37) % 608, (i * 23) % 448);
    for (int i = 0; i < 50; ++i)
        rotate_sprite(drawTarget, scene->ball, (i * 53) % 600, (i * 29) % 440,
                      ftofix(i * 0.02 * 255));
    set_trans_blender(255, 255, 255, 127);
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    rectfill(drawTarget, 0, 400, 640, 480, makeacol32(0, 0, 0, 127));
    solid_mode();
    set_alpha_blender();
    for (int i = 0; i < 200; ++i)
        draw_trans_sprite(drawTarget, scene->glyph, (i * 8) % 632, 20 + (i / 79) * 14);
}

void finish() {
    if (currentDriverKind() == DRIVER_OPENGL)
        glFinish();
}

void BM_Ours(benchmark::State& state) {
    for (auto _ : state) {
        drawOurs();
        finish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Bare(benchmark::State& state) {
    for (auto _ : state) {
        if (currentDriverKind() == DRIVER_OPENGL)
            drawBareGl();
        else
            drawBareSoftware();
        finish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Keeps each run's time per frame so the ratio can be printed after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    settings.fullscreen = false;
    double softwareSeconds = 0;
    for (DriverKind kind : {DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D}) {
        if (allegro_init() != 0)
            return 1;
        const std::string name = kind == DRIVER_OPENGL     ? "OpenGL"
                                 : kind == DRIVER_SOFTWARE ? "Software"
                                                           : "Direct3D";
        const bool direct3d = kind == DRIVER_DIRECT3D;
        try {
            Conf conf(1, kind);
            Scene built = makeScene();
            scene = &built;
            // Direct3D draws only inside a scene.
            conf.beginFrame();
            benchmark::ClearRegisteredBenchmarks();
            benchmark::RegisterBenchmark(("scene/" + name + "/ours").c_str(), BM_Ours)
                ->Unit(benchmark::kMillisecond);
            if (!direct3d)
                benchmark::RegisterBenchmark(("scene/" + name + "/bare").c_str(), BM_Bare)
                    ->Unit(benchmark::kMillisecond);
            RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            conf.present();
            const double ours = reporter.seconds["scene/" + name + "/ours"];
            const double bare = reporter.seconds["scene/" + name + "/bare"];
            if (kind == DRIVER_SOFTWARE)
                softwareSeconds = ours;
            if (direct3d && ours > 0 && softwareSeconds > 0)
                std::printf("%s: ours %.1f fps, software renderer %.1f fps, ratio %.3fx (aim <= "
                            "2x)\n",
                            name.c_str(), 1000.0 / ours, 1000.0 / softwareSeconds,
                            ours / softwareSeconds);
            else if (ours > 0 && bare > 0)
                std::printf(
                    "%s: ours %.1f fps, bare library %.1f fps, ratio %.3fx (aim <= 1.25x)\n",
                    name.c_str(), 1000.0 / ours, 1000.0 / bare, ours / bare);
            freeScene(built);
            scene = nullptr;
        } catch (const char* text) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), text);
            return 1;
        }
    }
    return 0;
}
