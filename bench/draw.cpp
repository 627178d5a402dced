// One standard scene drawn through our drawing layer and through the bare library, under
// each renderer, printed as frames per second and as the ratio between the two; the
// Direct3D renderer, which has no library beneath it, is compared with the software one.
// Each ratio is the median over repetitions in which the renderers take turns. A full ball
// board is timed too, against the same sprites drawn from a list made beforehand: the ratio
// is what the board's own work costs.
// Run under a display: xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_draw [reps]
#include "app/conf.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "media/data_file.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/opengl/opengl_renderer.hpp"
#include "media/render/software/screen_buffer.hpp"

#include "platform/allegro_gl.hpp"
#include "renderer_turns.hpp"

#include <allegro.h>

#include <algorithm>
#include <chrono>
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

// Seconds per frame of `draw`, over a tenth of a second of wall time.
double secondsPerFrame(void (*draw)()) {
    using Clock = std::chrono::steady_clock;
    draw();
    finish();
    int frames = 0;
    const Clock::time_point start = Clock::now();
    std::chrono::duration<double> spent{};
    do {
        draw();
        finish();
        ++frames;
        spent = Clock::now() - start;
    } while (spent.count() < 0.1);
    return spent.count() / frames;
}

void drawBare() {
    if (currentDriverKind() == DRIVER_OPENGL)
        drawBareGl();
    else
        drawBareSoftware();
}

struct Timings {
    std::vector<double> ours;
    std::vector<double> bare;
    std::vector<double> board;
    std::vector<double> boardList;
};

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

void timeInTurns(void (*ours)(), void (*other)(), std::vector<double>& oursTimes,
                 std::vector<double>* otherTimes) {
    for (int round = 0; round < roundsPerRepetition; ++round) {
        if (otherTimes && round % 2)
            otherTimes->push_back(secondsPerFrame(other));
        oursTimes.push_back(secondsPerFrame(ours));
        if (otherTimes && !(round % 2))
            otherTimes->push_back(secondsPerFrame(other));
    }
}

// One repetition under one renderer: ours and the bare library taking turns.
void timeOnce(DriverKind kind, Timings& timings) {
    Conf conf(1, kind);
    Scene built = makeScene();
    scene = &built;
    // Direct3D draws only inside a scene; it has no bare library and is paired with the
    // software renderer's own rounds.
    conf.beginFrame();
    timeInTurns(drawOurs, drawBare, timings.ours,
                kind != DRIVER_DIRECT3D ? &timings.bare : nullptr);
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

} // namespace

int main(int argc, char** argv) {
    const int repetitions = repetitionsFrom(argc, argv, 7);
    std::map<DriverKind, Timings> timings;
    if (!runRenderersInTurns(repetitions,
                             [&timings](DriverKind kind, int) { timeOnce(kind, timings[kind]); }))
        return 1;
    for (DriverKind kind : benchRenderers) {
        const Timings& t = timings[kind];
        const std::vector<double>& base =
            kind == DRIVER_DIRECT3D ? timings[DRIVER_SOFTWARE].ours : t.bare;
        const std::vector<double> ratios = pairRatios(t.ours, base);
        if (ratios.empty())
            continue;
        std::printf("%s: ours %.1f fps, %s %.1f fps, ratio %.3fx (median of %d interleaved "
                    "rounds; aim <= %s)\n",
                    rendererTitle(kind), 1.0 / median(t.ours),
                    kind == DRIVER_DIRECT3D ? "software renderer" : "bare library",
                    1.0 / median(base), median(ratios), int(ratios.size()),
                    kind == DRIVER_DIRECT3D   ? "1.3x"
                    : kind == DRIVER_SOFTWARE ? "0.8x"
                                              : "1.1x");
        const std::vector<double> boardRatios = pairRatios(t.board, t.boardList);
        if (!boardRatios.empty())
            std::printf("%s board: %.1f fps, from a list %.1f fps, ratio %.3fx (aim <= 1.3x)\n",
                        rendererTitle(kind), 1.0 / median(t.board), 1.0 / median(t.boardList),
                        median(boardRatios));
    }
    return 0;
}
