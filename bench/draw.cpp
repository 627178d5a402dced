// One standard scene drawn through our drawing layer and through the bare library, under
// each renderer, printed as frames per second and as the ratio between the two; the
// Direct3D renderer, which has no library beneath it, is compared with the software one,
// which draws the same scene inside the Direct3D run into a back buffer of its own, in short
// rounds taking turns with Direct3D's, so the two meet the same load on the machine. Each
// ratio is the median over rounds in which the two sides take turns. The software and
// Direct3D renderers draw on this thread alone, so their ratios are of this thread's
// processor time, which waiting for a processor that other programs hold does not stretch;
// OpenGL's drawing finishes on the driver's threads, so its ratios are of wall time. The fps
// are of wall time. A full ball board is timed too, against the same sprites drawn from a
// list made beforehand: the ratio is what the board's own work costs.
// Last, what showing a frame costs at larger modes, beside 640x480.
// Run under a display: xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/bench_draw [reps]
#include "app/conf.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "media/data_file.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/opengl/opengl_renderer.hpp"
#include "media/render/software/screen_buffer.hpp"
#include "media/render/software/software_renderer.hpp"

#include "platform/allegro_gl.hpp"
#include "platform/clock.hpp"
#include "renderer_turns.hpp"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    // Under OpenGL, the bare library's own textures of the same padded pixels: the game's
    // small pictures live in shared textures of its own making.
    GLuint bareBackground = 0;
    GLuint bareBall = 0;
    GLuint bareGlyph = 0;
};

GLuint bareTexture(const Bitmap& bmp) {
    return makeGlTextureFrom(bmp.texture()->pixels);
}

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
    if (currentDriverKind() == DRIVER_OPENGL) {
        scene.bareBackground = bareTexture(*scene.backgroundBitmap);
        scene.bareBall = bareTexture(*scene.ballBitmap);
        scene.bareGlyph = bareTexture(*scene.glyphBitmap);
    }
    return scene;
}

void freeScene(Scene& scene) {
    for (const GLuint name : {scene.bareBackground, scene.bareBall, scene.bareGlyph})
        if (name)
            glDeleteTextures(1, &name);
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
    bareGlQuad(scene->bareBackground, back, 0, 0);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 0.8f);
    for (int i = 0; i < 600; ++i)
        bareGlQuad(scene->bareBall, ball, float((i * 37) % 608), float((i * 23) % 448));
    for (int i = 0; i < 50; ++i) {
        glPushMatrix();
        glTranslatef(float((i * 53) % 600 + 16), float((i * 29) % 440 + 16), 0);
        glRotatef(i * 0.02f * 360, 0, 0, 1);
        bareGlQuad(scene->bareBall, ball, -16, -16);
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
        bareGlQuad(scene->bareGlyph, glyph, float((i * 8) % 632), float(20 + (i / 79) * 14));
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

// Seconds per frame of one round: wall time, and this thread's processor time.
struct FrameCost {
    double wall = 0;
    double processor = 0;
};

// The cost of a frame of `draw`, over `round` seconds of wall time.
FrameCost secondsPerFrame(void (*draw)(), double round = 0.1) {
    using Clock = std::chrono::steady_clock;
    draw();
    finish();
    int frames = 0;
    const std::uint64_t processorStart = platform::threadCpuMicroseconds();
    const Clock::time_point start = Clock::now();
    std::chrono::duration<double> spent{};
    do {
        draw();
        finish();
        ++frames;
        spent = Clock::now() - start;
    } while (spent.count() < round);
    const double processor = double(platform::threadCpuMicroseconds() - processorStart) / 1e6;
    return {spent.count() / frames, processor / frames};
}

void drawBare() {
    if (currentDriverKind() == DRIVER_OPENGL)
        drawBareGl();
    else
        drawBareSoftware();
}

struct Timings {
    std::vector<FrameCost> ours;
    std::vector<FrameCost> bare;
    std::vector<FrameCost> board;
    std::vector<FrameCost> boardList;
    // Under Direct3D: the software renderer's rounds, in turn with `ours`.
    std::vector<FrameCost> software;
};

// The wall or the processor seconds of each round.
std::vector<double> seconds(const std::vector<FrameCost>& rounds, bool processor) {
    std::vector<double> out;
    for (const FrameCost& round : rounds)
        out.push_back(processor ? round.processor : round.wall);
    return out;
}

// Frames per second from the rounds' wall time.
double fps(const std::vector<FrameCost>& rounds) {
    return 1.0 / median(seconds(rounds, false));
}

// Every cell filled: the eight colours in turn, with a pit or a bonus now and then.
struct BoardScene {
    Circles board;
    BoardPicture list;

    BoardScene() {
        for (int i = 1; i < CirclesBase::cellCount; ++i)
            board.cells()[i].setType(i % 37 == 0 ? PIT : i % 23 == 0 ? COIN5 : BLACK + i % 8);
        // Loads the sprites, and gives the list the board draws.
        board.compose(Color(), list);
    }
};

BoardScene* boardScene = nullptr;

void drawBoard() {
    boardScene->board.draw(Color());
}

void drawBoardList() {
    const BoardPicture& list = boardScene->list;
    for (const SpritePlacement& p : list.pits)
        drawRotated(p.frame, p.x, p.y, p.scale, p.scale, p.rotation, p.colour);
    if (list.pitMask)
        drawPie(list.pitMask->picture, list.pitMask->x, list.pitMask->y, list.pitMask->radius, 0.0f,
                6.2831853f, list.pitMask->colour);
    for (const SpritePlacement& p : list.pieces)
        drawRotated(p.frame, p.x, p.y, p.scale, p.scale, p.rotation, p.colour);
}

// Rounds of ours and the other in turn within one repetition, the one going first changing
// from round to round: ours, bare, bare, ours, ours, bare...
constexpr int roundsPerRepetition = 4;

void timeInTurns(void (*ours)(), void (*other)(), std::vector<FrameCost>& oursTimes,
                 std::vector<FrameCost>* otherTimes) {
    for (int round = 0; round < roundsPerRepetition; ++round) {
        if (otherTimes && round % 2)
            otherTimes->push_back(secondsPerFrame(other));
        oursTimes.push_back(secondsPerFrame(ours));
        if (otherTimes && !(round % 2))
            otherTimes->push_back(secondsPerFrame(other));
    }
}

// The software renderer beside the Direct3D one: its own copies of the pictures (the texture
// cache tells pictures apart by address) and a 32-bit back buffer, as its own set-up makes.
class SoftwareBeside {
public:
    SoftwareBeside() : direct3D(currentRenderer()), direct3DTarget(drawTarget) {
        setCurrentRenderer(&renderer);
        pictures = makeScene();
        target = create_bitmap_ex(32, SCREEN_W, SCREEN_H);
        clear_bitmap(target);
        setCurrentRenderer(direct3D);
    }
    ~SoftwareBeside() {
        setCurrentRenderer(&renderer);
        freeScene(pictures);
        destroy_bitmap(target);
        setCurrentRenderer(direct3D);
        drawTarget = direct3DTarget;
    }
    SoftwareBeside(const SoftwareBeside&) = delete;
    SoftwareBeside& operator=(const SoftwareBeside&) = delete;

    // The cost of a frame of the scene through the software renderer.
    FrameCost round(double seconds) {
        Scene* direct3DScene = scene;
        scene = &pictures;
        drawTarget = target;
        setCurrentRenderer(&renderer);
        const FrameCost cost = secondsPerFrame(drawOurs, seconds);
        setCurrentRenderer(direct3D);
        drawTarget = direct3DTarget;
        scene = direct3DScene;
        return cost;
    }

private:
    SoftwareRenderer renderer;
    Renderer* direct3D;
    BITMAP* direct3DTarget;
    Scene pictures;
    BITMAP* target = nullptr;
};

// Direct3D and the software renderer in short rounds in turn, the one going first changing
// from round to round, so that a change of load in the machine weighs on both alike.
constexpr int pairsPerRepetition = 16;
constexpr double pairRoundSeconds = 0.02;

void timeAgainstSoftware(Timings& timings) {
    SoftwareBeside software;
    for (int pair = 0; pair < pairsPerRepetition; ++pair) {
        if (pair % 2)
            timings.software.push_back(software.round(pairRoundSeconds));
        timings.ours.push_back(secondsPerFrame(drawOurs, pairRoundSeconds));
        if (!(pair % 2))
            timings.software.push_back(software.round(pairRoundSeconds));
    }
}

// One repetition under one renderer: ours and the bare library taking turns.
void timeOnce(DriverKind kind, Timings& timings) {
    Conf conf(1, kind);
    Scene built = makeScene();
    scene = &built;
    // Direct3D draws only inside a scene; it has no bare library and takes turns with the
    // software renderer instead.
    conf.beginFrame();
    if (kind == DRIVER_DIRECT3D)
        timeAgainstSoftware(timings);
    else
        timeInTurns(drawOurs, drawBare, timings.ours, &timings.bare);
    conf.present();
    freeScene(built);
    scene = nullptr;

    BoardScene board;
    boardScene = &board;
    conf.beginFrame();
    timeInTurns(drawBoard, drawBoardList, timings.board, &timings.boardList);
    conf.present();
    boardScene = nullptr;
}

// What showing a frame costs at a mode of another size than the design screen: under the
// software and Direct3D renderers the 640x480 frame stretched over the mode, under OpenGL its
// projection. Wall time, since the window's update runs partly in the X server.
struct ModeSize {
    int w;
    int h;
};
constexpr ModeSize presentSizes[] = {{640, 480}, {800, 600}, {1280, 960}};
constexpr int presentSizeCount = int(sizeof(presentSizes) / sizeof(presentSizes[0]));

struct PresentTimings {
    // Per size: a frame begun and shown with nothing drawn, and the scene drawn and shown.
    std::vector<FrameCost> present[presentSizeCount];
    std::vector<FrameCost> frame[presentSizeCount];
};

void presentOnly() {
    beginFrame();
    presentFrame();
}

void drawAndPresent() {
    beginFrame();
    clearFrame();
    drawOurs();
    presentFrame();
}

// One repetition of one renderer at one size; false when the mode cannot be had.
bool timePresents(DriverKind kind, int size, PresentTimings& timings) {
    if (allegro_init() != 0)
        return false;
    gameData.setFileName(QUORBEL_DATAFILE);
    settings.screenWidth = presentSizes[size].w;
    settings.screenHeight = presentSizes[size].h;
    try {
        Conf conf(1, kind);
        Scene built = makeScene();
        scene = &built;
        timeInTurns(presentOnly, drawAndPresent, timings.present[size], &timings.frame[size]);
        freeScene(built);
        scene = nullptr;
    } catch (const char* text) {
        std::fprintf(stderr, "%s at %dx%d: %s\n", rendererTitle(kind), presentSizes[size].w,
                     presentSizes[size].h, text);
        return false;
    }
    return true;
}

void reportPresents(int repetitions) {
    std::map<DriverKind, PresentTimings> timings;
    for (int repetition = 0; repetition < repetitions; ++repetition)
        for (int size = 0; size < presentSizeCount; ++size)
            for (DriverKind kind : benchRenderers)
                if (!timePresents(kind, size, timings[kind]))
                    return;
    settings.screenWidth = 640;
    settings.screenHeight = 480;
    for (DriverKind kind : benchRenderers) {
        const PresentTimings& t = timings[kind];
        const double basePresent = median(seconds(t.present[0], false));
        const double baseFrame = median(seconds(t.frame[0], false));
        for (int size = 0; size < presentSizeCount; ++size) {
            const double present = median(seconds(t.present[size], false));
            const double frame = median(seconds(t.frame[size], false));
            std::printf("%s at %dx%d: present %.2f ms (%.2fx of 640x480), whole frame %.2f ms "
                        "(%.2fx; wall time, median of %d rounds)\n",
                        rendererTitle(kind), presentSizes[size].w, presentSizes[size].h,
                        present * 1e3, present / basePresent, frame * 1e3, frame / baseFrame,
                        int(t.present[size].size()));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = repetitionsFrom(argc, argv, 7);
    std::map<DriverKind, Timings> timings;
    if (!runRenderersInTurns(repetitions,
                             [&timings](DriverKind kind, int) { timeOnce(kind, timings[kind]); }))
        return 1;
    for (DriverKind kind : benchRenderers) {
        const Timings& t = timings[kind];
        const bool processor = kind != DRIVER_OPENGL;
        const char* measure = processor ? "processor time" : "wall time";
        const std::vector<FrameCost>& base = kind == DRIVER_DIRECT3D ? t.software : t.bare;
        const std::vector<double> ratios =
            pairRatios(seconds(t.ours, processor), seconds(base, processor));
        if (ratios.empty())
            continue;
        std::printf("%s: ours %.1f fps, %s %.1f fps, ratio %.3fx (%s, median of %d interleaved "
                    "rounds; aim <= %s)\n",
                    rendererTitle(kind), fps(t.ours),
                    kind == DRIVER_DIRECT3D ? "software renderer" : "bare library", fps(base),
                    median(ratios), measure, int(ratios.size()),
                    kind == DRIVER_DIRECT3D   ? "1.3x"
                    : kind == DRIVER_SOFTWARE ? "0.8x"
                                              : "1.1x");
        const std::vector<double> boardRatios =
            pairRatios(seconds(t.board, processor), seconds(t.boardList, processor));
        if (!boardRatios.empty())
            std::printf("%s board: %.1f fps, from a list %.1f fps, ratio %.3fx (%s; aim <= 1.3x)\n",
                        rendererTitle(kind), fps(t.board), fps(t.boardList), median(boardRatios),
                        measure);
    }
    reportPresents(repetitions);
    return 0;
}
