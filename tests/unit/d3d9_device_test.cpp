/*
 * Checks the Direct3D 9 layer's device: how Clear rounds colours into the 16-bit R5G6B5 back
 * buffer, how Present converts and stretches the back buffer into Allegro bitmaps of each colour
 * depth, which calls the layer refuses and with which error code, the nesting rules for scenes and
 * locks, the one texture format it makes, and texture reference counting. Most tests draw through
 * D3dCanvas, which owns a device with a back buffer of the given size and reads pixels back as an
 * Image. The D3d9DeviceTest fixture makes a bare 8x8 device for the tests that look at the
 * returned codes of single calls.
 */
#include "support/d3d9_canvas.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Back-buffer settings the layer accepts: R5G6B5, windowed, discarded swaps and a 16-bit depth
// buffer. hDeviceWindow stays null unless a test sets it, and the failing-call test changes one
// field of these at a time.
D3DPRESENT_PARAMETERS gameParameters(UINT width, UINT height) {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    return parameters;
}

// Direct3D object and device for the tests that look at the calls themselves.
class D3d9DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        startAllegroWithoutDisplay();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS parameters = gameParameters(8, 8);
        // An 8x8 device is enough for the calls checked directly; it is given no window, which the
        // last Present check in the failing-call test relies on.
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
    }
    // An ASSERT in SetUp returns early and may leave device or d3d null, so each is checked before
    // it is released.
    void TearDown() override {
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// Each case clears a fresh 3x2 canvas and reads every pixel back. 0x80 lands on {132, 130, 132}:
// the 5-bit level 16 reads back as 128 | 4 and the 6-bit level 32 as 128 | 2.
TEST(D3d9ClearTest, TheClearColourIsRoundedToTheNearestLevels) {
    struct Case {
        D3DCOLOR colour;
        Rgb expected;
    };
    const Case cases[] = {
        {0xFF000000, {0, 0, 0}},
        {0xFFFFFFFF, {255, 255, 255}},
        {0xFF808080, {132, 130, 132}},
        // 12 and 13 lie either side of 12.3, the middle between the 5-bit levels 1 and 2;
        // 5 and 3 are nearer to the levels 1 (8 and 4) than to 0.
        {0xFF0C0C0C, {8, 12, 8}},
        {0xFF0D0D0D, {16, 12, 16}},
        {0xFF050303, {8, 4, 0}},
        {0xFF040202, {0, 0, 0}},
        // Alpha plays no part.
        {0x00FF0000, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new canvas per case, so no earlier clear can show through.
        D3dCanvas canvas(3, 2);
        canvas.device->Clear(0, nullptr, D3DCLEAR_TARGET, c.colour, 1.0f, 0);
        const Image image = canvas.capture();
        for (const Rgb& pixel : image.pixels)
            ASSERT_EQ(pixel, c.expected) << std::hex << c.colour;
    }
}

TEST(D3d9ClearTest, EveryLevelSurvivesTheTripThroughEightBits) {
    // A level read back and cleared to again must stay the same level, or a pixel would
    // drift each time something transparent is blended over it.
    D3dCanvas canvas(1, 1);
    // Covers all 64 green levels and, through level & 31, all 32 red and blue levels, each one
    // twice.
    for (int level = 0; level < 64; ++level) {
        // A 5-bit level widened to 8 bits by repeating its top bits below it: level 17 gives 136 |
        // 4 = 140.
        const int five = ((level & 31) << 3) | ((level & 31) >> 2);
        // The same widening for 6 bits: level 33 gives 132 | 2 = 134.
        const int six = (level << 2) | (level >> 4);
        canvas.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, five, six, five), 1.0f,
                             0);
        const Rgb first = canvas.capture().at(0, 0);
        // Clearing to the colour just read back must land on the same level again.
        canvas.device->Clear(0, nullptr, D3DCLEAR_TARGET,
                             D3DCOLOR_ARGB(255, first.r, first.g, first.b), 1.0f, 0);
        ASSERT_EQ(canvas.capture().at(0, 0), (Rgb{five, six, five}));
        // An alpha-0 white rectangle drawn over it, under the canvas's own blend state, must leave
        // the level unchanged too.
        canvas.draw(rectangle(0, 0, 1, 1, 0x00FFFFFF));
        ASSERT_EQ(canvas.capture().at(0, 0), (Rgb{five, six, five}));
    }
}

// One device per depth, its own window an Allegro bitmap of that depth; the window is 8x8 while
// the back buffer is 4x3.
TEST(D3d9PresentTest, PresentConvertsToTheTargetsDepthAndFillsTheWholeTarget) {
    startAllegroWithoutDisplay();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    for (int depth : {15, 16, 24, 32}) {
        SCOPED_TRACE(testing::Message() << depth << "-bit target");
        // The device's own window is a bitmap larger than the back buffer; the override a
        // smaller one.
        BITMAP* window = create_bitmap_ex(depth, 8, 8);
        BITMAP* small = create_bitmap_ex(depth, 2, 2);
        // Both bitmaps start green, so any pixel Present misses stays green and fails the check.
        clear_to_color(window, makecol_depth(depth, 0, 255, 0));
        clear_to_color(small, makecol_depth(depth, 0, 255, 0));
        D3DPRESENT_PARAMETERS parameters = gameParameters(4, 3);
        parameters.hDeviceWindow = d3d9::windowFromBitmap(window);
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
        // The whole 4x3 back buffer is made magenta.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
        // With no override window Present writes into the device's own window bitmap.
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // The third argument names an override window, and the back buffer goes there instead.
        EXPECT_EQ(device->Present(nullptr, nullptr, d3d9::windowFromBitmap(small), nullptr),
                  D3D_OK);
        // The expected value is made at the bitmap's own depth, so each pass checks the conversion
        // into 15, 16, 24 or 32 bits.
        const int magenta = makecol_depth(depth, 255, 0, 255);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(getpixel(window, x, y), magenta) << "at " << x << ", " << y;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                ASSERT_EQ(getpixel(small, x, y), magenta) << "at " << x << ", " << y;
        // Released each pass, so every depth gets its own device.
        device->Release();
        destroy_bitmap(window);
        destroy_bitmap(small);
    }
    d3d->Release();
}

TEST(D3d9PresentTest, ATargetOfAnotherSizeShowsTheBackBufferStretchedOverIt) {
    // A 4x3 back buffer, its left half magenta, its right half blue.
    D3dCanvas canvas(4, 3);
    canvas.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
    // Columns 2 and 3 of the back buffer are blue; columns 0 and 1 stay magenta.
    canvas.draw(rectangle(2, 0, 2, 3, 0xFF0000FF));
    struct Case {
        int width;
        int height;
    };
    // Larger both ways, narrower but as tall, and wider but shorter: each target stretches
    // differently in each direction.
    for (const Case c : {Case{8, 6}, Case{2, 3}, Case{5, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // A 32-bit target, so the expected pixels are plain makecol32 colours.
        BITMAP* target = create_bitmap_ex(32, c.width, c.height);
        clear_to_color(target, makecol32(0, 255, 0));
        ASSERT_EQ(canvas.device->Present(nullptr, nullptr, d3d9::windowFromBitmap(target), nullptr),
                  D3D_OK);
        // Each target pixel shows the back-buffer pixel under it: the halves stay halves.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // The test expects target column x to show back-buffer column x * 4 / width,
                // rounded down; for width 5, columns 0 to 2 show magenta and 3 and 4 blue (3 * 4 /
                // 5 = 2).
                const bool left = (x * 4) / c.width < 2;
                EXPECT_EQ(getpixel(target, x, y),
                          left ? makecol32(255, 0, 255) : makecol32(0, 0, 255))
                    << "at " << x << ", " << y;
            }
        destroy_bitmap(target);
    }
}

// Each refused call must return its own error code; the create lambda also checks that no device
// comes out of a failed CreateDevice.
TEST_F(D3d9DeviceTest, CallsOutsideWhatTheLayerDoesFail) {
    D3DPRESENT_PARAMETERS parameters = gameParameters(8, 8);
    IDirect3DDevice9* other = nullptr;
    // p is taken by value, so each case works on its own copy of the parameters.
    auto create = [&](D3DPRESENT_PARAMETERS p, D3DDEVTYPE type = D3DDEVTYPE_HAL) {
        const HRESULT result = d3d->CreateDevice(D3DADAPTER_DEFAULT, type, nullptr, 0, &p, &other);
        EXPECT_EQ(other, nullptr);
        return result;
    };
    D3DPRESENT_PARAMETERS p = parameters;
    // A 32-bit back buffer is not available, unlike the R5G6B5 one gameParameters asks for.
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    EXPECT_EQ(create(p), D3DERR_NOTAVAILABLE);
    p = parameters;
    // A zero width and a huge height are invalid calls rather than unavailable ones.
    p.BackBufferWidth = 0;
    EXPECT_EQ(create(p), D3DERR_INVALIDCALL);
    p = parameters;
    p.BackBufferHeight = 100000;
    EXPECT_EQ(create(p), D3DERR_INVALIDCALL);
    p = parameters;
    p.AutoDepthStencilFormat = D3DFMT_A8R8G8B8;
    // A depth-stencil format the layer does not have is reported as not available.
    EXPECT_EQ(create(p), D3DERR_NOTAVAILABLE);
    // A device type other than HAL, adapter 1 instead of the default, and SDK version 31 are all
    // refused.
    EXPECT_EQ(create(parameters, D3DDEVTYPE(2)), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &other),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Direct3DCreate9(31), nullptr);

    // Only the state values the layer implements are taken: source blend 3, render state 7, any
    // texture stage but 0, and this colour operation are not.
    EXPECT_EQ(device->SetRenderState(D3DRS_SRCBLEND, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(7), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1),
              D3DERR_INVALIDCALL);
    // Address mode 2 and a vertex format other than d3d9::pretransformedFvf are refused.
    EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3DERR_INVALIDCALL);
    // A null scissor rectangle, and Clear given a count of 1 with no rectangles, are invalid.
    EXPECT_EQ(device->SetScissorRect(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // No window was given and none is named.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3d9DeviceTest, ScenesDoNotNestAndDrawingNeedsOne) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    // 112 bytes hold exactly four vertices at the 28-byte stride the stream source requires; a
    // 24-byte stride is refused.
    ASSERT_EQ(device->CreateVertexBuffer(112, 0, d3d9::pretransformedFvf, D3DPOOL_MANAGED, &buffer,
                                         nullptr),
              D3D_OK);
    device->SetFVF(d3d9::pretransformedFvf);
    EXPECT_EQ(device->SetStreamSource(0, buffer, 0, 24), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 28), D3D_OK);

    // EndScene before any BeginScene, and drawing outside a scene, both fail.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // A scene cannot be begun inside another.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    // Four vertices hold two triangles of a fan, not three.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 3), D3DERR_INVALIDCALL);
    // Starting at vertex 1, two fan triangles need vertices 1 to 4, one past the buffer's four.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 2), D3DERR_INVALIDCALL);
    // An unknown primitive type is refused even inside a scene.
    EXPECT_EQ(device->DrawPrimitive(D3DPRIMITIVETYPE(4), 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    buffer->Release();
}

TEST_F(D3d9DeviceTest, LocksDoNotNestAndMustBeUndone) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(112, 0, d3d9::pretransformedFvf, D3DPOOL_MANAGED, &buffer,
                                         nullptr),
              D3D_OK);
    void* data = nullptr;
    // Unlock with nothing locked fails.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    // 113 bytes is one more than the buffer holds.
    EXPECT_EQ(buffer->Lock(0, 113, &data, 0), D3DERR_INVALIDCALL);
    // A size of 0 locks the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    buffer->Release();

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    // The texture was made with one level, so level 1 does not exist.
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // A pitch of 16 is four A8R8G8B8 texels of 4 bytes each, with no padding at the row's end.
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_NE(locked.pBits, nullptr);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    // A second unlock, with nothing locked, fails.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(D3d9DeviceTest, TexturesAreMadeOnlyInTheOneFormat) {
    // Given a non-null value first, so the test sees each failing call write nullptr.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    // R5G6B5 textures are refused; A8R8G8B8 is the format that is made.
    EXPECT_EQ(D3DXCreateTexture(device, 4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
    // A null device, a zero width and a width of 16384 are all invalid calls.
    EXPECT_EQ(D3DXCreateTexture(nullptr, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTexture(device, 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTexture(device, 16384, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
}

TEST(D3d9LifetimeTest, ABoundTextureLivesUntilTheDeviceLetsGoOfIt) {
    D3dCanvas canvas(4, 4);
    IDirect3DTexture9* texture = nullptr;
    D3DXCreateTexture(canvas.device, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    *static_cast<std::uint32_t*>(locked.pBits) = 0xFF0000FF;
    texture->UnlockRect(0);
    canvas.device->SetTexture(0, texture);
    // The caller's reference goes; the device's keeps the texels alive for the draw.
    EXPECT_EQ(texture->Release(), 1u);
    // White diffuse over the whole canvas, so every pixel shows the one blue texel.
    canvas.draw(rectangle(0, 0, 4, 4, 0xFFFFFFFF));
    EXPECT_EQ(canvas.capture().at(2, 2), (Rgb{0, 0, 255}));
    // Unbinding drops the device's reference; the next draw shows the red diffuse alone.
    canvas.device->SetTexture(0, nullptr);
    canvas.draw(rectangle(0, 0, 4, 4, 0xFFFF0000));
    EXPECT_EQ(canvas.capture().at(2, 2), (Rgb{255, 0, 0}));
}

} // namespace
