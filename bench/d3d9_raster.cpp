// Fill rate of the software Direct3D device: alpha-blended 32 x 32 sprites, a full-screen
// quad and the present, next to Allegro drawing the same sprites the way the software
// renderer does.
#include "media/render/direct3d/direct3d_renderer.hpp"
#include "platform/d3d9/d3d9.hpp"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
constexpr int spriteCount = 300;
constexpr int spriteSide = 32;

// A ball-like sprite: opaque in the middle, soft at the rim, clear in the corners.
std::uint32_t ballTexel(int x, int y) {
    // Offsets are doubled so the centre falls between pixels: for the 32-pixel side x runs 0..31
    // and dx runs -31..31, and rim is 1024, the doubled radius squared. The corner (0,0) gives
    // 1922, clear; (0,15) gives 962, past 768, so 128; (15,15) gives 2, opaque.
    const int dx = 2 * x - spriteSide + 1, dy = 2 * y - spriteSide + 1;
    const int distance = dx * dx + dy * dy, rim = spriteSide * spriteSide;
    const int alpha = distance >= rim ? 0 : distance > rim * 3 / 4 ? 128 : 255;
    // Red stays within a byte, 40 to 226, and green likewise, 200 down to 45.
    return D3DCOLOR_ARGB(alpha, 40 + 6 * x, 200 - 5 * y, 90);
}

// Sprite positions spread over the screen, the same every run.
std::vector<std::pair<int, int>> spritePositions() {
    std::vector<std::pair<int, int>> positions;
    unsigned seed = 12345;
    for (int i = 0; i < spriteCount; ++i) {
        // A linear congruential step with a fixed seed, so every benchmark and every run places
        // the sprites alike; the low eight bits are dropped, and the modulo keeps each sprite
        // wholly on screen, x below 608 and y below 448.
        seed = seed * 1103515245u + 12345u;
        const int x = int((seed >> 8) % (screenWidth - spriteSide));
        seed = seed * 1103515245u + 12345u;
        const int y = int((seed >> 8) % (screenHeight - spriteSide));
        positions.emplace_back(x, y);
    }
    return positions;
}

// The device as the game sets it up, with a ball texture and a screen-sized background.
class Scene {
public:
    // BeginScene is called once here and EndScene in the destructor, so every draw a benchmark
    // makes falls inside one open scene.
    Scene() {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = screenWidth;
        parameters.BackBufferHeight = screenHeight;
        parameters.BackBufferFormat = D3DFMT_R5G6B5;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.Windowed = 1;
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
        // The buffer returned here is the one quad locks and refills on every draw.
        buffer = prepareDrawingDevice(device);
        ball = makeTexture(spriteSide, spriteSide, ballTexel);
        // The background is larger than the screen; the full-screen quad samples only its top-left
        // 640 x 480 texels.
        background = makeTexture(1024, 512, [](int x, int y) {
            return D3DCOLOR_ARGB(200, x & 0xFF, y & 0xFF, (x + y) & 0xFF);
        });
        device->BeginScene();
    }
    ~Scene() {
        // The scene is closed and the textures and buffer are released before the device that made
        // them, and the device before the Direct3D object.
        device->EndScene();
        ball->Release();
        background->Release();
        buffer->Release();
        device->Release();
        d3d->Release();
    }
    // The destructor releases the objects, so a copy would release them twice.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // One draw as the game makes it: lock, four vertices, unlock, texture, fan.
    void quad(IDirect3DTexture9* texture, float x, float y, float w, float h, float umax,
              float vmax, D3DCOLOR colour) {
        // Corners go top-left, top-right, bottom-right, bottom-left, so a two-triangle fan covers
        // the rectangle, with texture coordinates running from 0 to umax and vmax.
        const d3d9::PretransformedVertex corners[4] = {{x, y, 0, 1, colour, 0, 0},
                                                       {x + w, y, 0, 1, colour, umax, 0},
                                                       {x + w, y + h, 0, 1, colour, umax, vmax},
                                                       {x, y + h, 0, 1, colour, 0, vmax}};
        void* data = nullptr;
        // Offset and size 0 lock the whole buffer; the lock, copy and unlock on every draw are
        // part of what is timed.
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, corners, sizeof(corners));
        buffer->Unlock();
        device->SetTexture(0, texture);
        device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DTexture9* ball = nullptr;
    IDirect3DTexture9* background = nullptr;

private:
    template <class Texel> IDirect3DTexture9* makeTexture(int width, int height, Texel texel) {
        IDirect3DTexture9* texture = nullptr;
        // One level of 32-bit ARGB texels, so each texel is written as one 32-bit word.
        D3DXCreateTexture(device, width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<char*>(locked.pBits) +
                                                 y * locked.Pitch)[x] = texel(x, y);
        texture->UnlockRect(0);
        return texture;
    }
};

// As a rate, the total is divided by the elapsed time, giving pixels per second.
void setPixelRate(benchmark::State& state, double pixelsPerIteration) {
    state.counters["pixels"] = benchmark::Counter(pixelsPerIteration * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// 300 sprites blended with the given destination factor and tinted by the colour.
void D3dSprites(benchmark::State& state, DWORD destinationBlend, D3DCOLOR colour) {
    Scene scene;
    scene.device->SetRenderState(D3DRS_DESTBLEND, destinationBlend);
    const auto positions = spritePositions();
    for (auto _ : state)
        for (const auto& [x, y] : positions)
            scene.quad(scene.ball, float(x), float(y), spriteSide, spriteSide, 1, 1, colour);
    // 300 x 32 x 32 = 307200 pixels per iteration, the clear corners included.
    setPixelRate(state, spriteCount * spriteSide * spriteSide);
}
// INVSRCALPHA is ordinary alpha blending with untinted white; the other case keeps the destination
// whole and adds the tinted source onto it.
BENCHMARK_CAPTURE(D3dSprites, alpha, D3DBLEND_INVSRCALPHA, 0xFFFFFFFF)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(D3dSprites, tintedAdditive, D3DBLEND_ONE, 0xC080FF80)
    ->Unit(benchmark::kMicrosecond);

void D3dFullScreenQuad(benchmark::State& state) {
    Scene scene;
    // 640/1024 = 0.625 and 480/512 = 0.9375, so screen pixels map one to one onto texels.
    for (auto _ : state)
        scene.quad(scene.background, 0, 0, screenWidth, screenHeight, 640.0f / 1024, 480.0f / 512,
                   0xFFFFFFFF);
    setPixelRate(state, screenWidth * screenHeight);
}
BENCHMARK(D3dFullScreenQuad)->Unit(benchmark::kMicrosecond);

void D3dFullScreenGradient(benchmark::State& state) {
    Scene scene;
    // Each corner has its own colour at alpha 0x80, so the fill interpolates vertex colours over
    // the whole screen.
    const d3d9::PretransformedVertex corners[4] = {
        {0, 0, 0, 1, 0x80FF0000, 0, 0},
        {screenWidth, 0, 0, 1, 0x8000FF00, 0, 0},
        {screenWidth, screenHeight, 0, 1, 0x800000FF, 0, 0},
        {0, screenHeight, 0, 1, 0x80FFFFFF, 0, 0}};
    for (auto _ : state) {
        void* data = nullptr;
        scene.buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, corners, sizeof(corners));
        scene.buffer->Unlock();
        // With no texture bound, only the vertex colours are drawn.
        scene.device->SetTexture(0, nullptr);
        scene.device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    }
    setPixelRate(state, screenWidth * screenHeight);
}
BENCHMARK(D3dFullScreenGradient)->Unit(benchmark::kMicrosecond);

void D3dClearAndPresent(benchmark::State& state) {
    Scene scene;
    BITMAP* target = create_bitmap_ex(32, screenWidth, screenHeight);
    for (auto _ : state) {
        // One iteration is a clear and a present, the present going through the window made for
        // this 640 x 480 bitmap.
        scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        scene.device->Present(nullptr, nullptr, d3d9::windowFromBitmap(target), nullptr);
    }
    destroy_bitmap(target);
    setPixelRate(state, screenWidth * screenHeight);
}
BENCHMARK(D3dClearAndPresent)->Unit(benchmark::kMicrosecond);

// The software renderer's way: 32-bit RGBA sprites blended onto a 32-bit buffer.
void AllegroAlphaSprites(benchmark::State& state) {
    BITMAP* target = create_bitmap_ex(32, screenWidth, screenHeight);
    BITMAP* sprite = create_bitmap_ex(32, spriteSide, spriteSide);
    clear_bitmap(target);
    for (int y = 0; y < spriteSide; ++y)
        for (int x = 0; x < spriteSide; ++x) {
            const std::uint32_t texel = ballTexel(x, y);
            // The ARGB texel is split into makeacol32's red, green, blue and alpha, so Allegro
            // gets the same picture as the device texture.
            putpixel(
                sprite, x, y,
                makeacol32((texel >> 16) & 0xFF, (texel >> 8) & 0xFF, texel & 0xFF, texel >> 24));
        }
    // The alpha blender makes draw_trans_sprite blend by each sprite pixel's own alpha, as the
    // alpha device case does.
    set_alpha_blender();
    const auto positions = spritePositions();
    for (auto _ : state)
        for (const auto& [x, y] : positions)
            draw_trans_sprite(target, sprite, x, y);
    destroy_bitmap(sprite);
    destroy_bitmap(target);
    setPixelRate(state, spriteCount * spriteSide * spriteSide);
}
BENCHMARK(AllegroAlphaSprites)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keyed by the full name, such as "D3dSprites/alpha"; a later report with the same name
        // replaces the earlier one.
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    // Allegro starts without a system driver, enough for memory bitmaps and blending; failing
    // that, nothing is run.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times;
    // A ratio is printed only when both benchmarks ran and the divisor is positive, so filtering
    // one out drops its line; 2000 us against 500 us prints 4.00.
    auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
        if (t.count(a) && t.count(b) && t.at(b) > 0)
            std::printf("%s: %.2f\n", what, t.at(a) / t.at(b));
    };
    ratio("alpha sprites, device time / Allegro time", "D3dSprites/alpha", "AllegroAlphaSprites");
    ratio("full-screen quad / 300 alpha sprites", "D3dFullScreenQuad", "D3dSprites/alpha");
    benchmark::Shutdown();
    return 0;
}
