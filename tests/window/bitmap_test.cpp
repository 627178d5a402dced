/*
 * Runs each Bitmap case under the OpenGL, software and Direct3D drivers, with a fresh Conf built
 * for that driver. Pictures come from `picture()` as opaque white 32-bit bitmaps and are kept in a
 * list for TearDown to destroy. The cases check how Bitmap pads textures to powers of two and
 * shares them through the texture cache, either by source picture or by case-insensitive name.
 * They also check how holders are counted and how `settings.shouldCache` and `shouldCacheBigStuff`
 * decide whether an entry outlives its last Bitmap. Two subclasses narrow the drivers to the
 * textured ones and to Direct3D alone.
 */
#include "app/conf.hpp"
#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/animation.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/render/software/screen_buffer.hpp"
#include "platform/d3d9/d3d9.hpp"
#include "support/fake_clock.hpp"
#include "support/screen_pixels.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>

namespace {

class BitmapTest : public WindowFixture<::testing::TestWithParam<DriverKind>> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        conf = std::make_unique<Conf>(1, GetParam());
    }
    void TearDown() override {
        // Every picture is destroyed here, so a test that destroys one itself must clear the list,
        // as the resolution test does.
        for (BITMAP* picture : pictures)
            destroy_bitmap(picture);
        WindowFixture::TearDown();
    }
    BITMAP* picture(int w, int h) {
        pictures.push_back(create_bitmap_ex(32, w, h));
        // Opaque white makes picture texels read 0xFFFFFFFF, which sets them apart from zero
        // padding in the texel test.
        clear_to_color(pictures.back(), makeacol32(255, 255, 255, 255));
        return pictures.back();
    }
    bool gl() const { return GetParam() == DRIVER_OPENGL; }
    // OpenGL and Direct3D share textures through the one texture cache.
    bool textured() const { return GetParam() != DRIVER_SOFTWARE; }
    // The holders counted for the texture a Bitmap draws.
    int holders(const Bitmap& bmp) const { return bmp.textureHolders(); }
    // Counts the entries in the shared texture cache.
    std::size_t entries() const { return cachedTextureCount(); }

    std::vector<BITMAP*> pictures;
};

TEST_P(BitmapTest, TexturesArePaddedToPowersOfTwo) {
    struct Case {
        int w, h;
        float umax, vmax;
    };
    // `umax` is width over padded width. 100 pads to 128, giving 0.78125. In the 1x3 case the
    // width is already a power of two, while the height 3 pads to 4, giving `vmax` 0.75. A width
    // of 65 pads to 128.
    for (const Case& c : {Case{64, 32, 1.0f, 1.0f}, Case{100, 50, 0.78125f, 0.78125f},
                          Case{1, 3, 1.0f, 0.75f}, Case{65, 64, 65.0f / 128, 1.0f}}) {
        Bitmap bmp(picture(c.w, c.h), "");
        EXPECT_EQ(bmp.w, c.w);
        EXPECT_EQ(bmp.h, c.h);
        // The software renderer draws the picture unpadded, so both limits stay 1.
        EXPECT_FLOAT_EQ(bmp.umax, textured() ? c.umax : 1.0f) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(bmp.vmax, textured() ? c.vmax : 1.0f) << c.w << "x" << c.h;
        EXPECT_EQ(bmp.glTexture() != 0, gl());
        EXPECT_EQ(bmp.direct3DTexture() != nullptr, GetParam() == DRIVER_DIRECT3D);
        EXPECT_EQ(bmp.allegroBitmap() != nullptr, !textured());
    }
}

TEST_P(BitmapTest, BitmapsOfOnePictureShareOneCountedTexture) {
    BITMAP* source = picture(16, 16);
    Bitmap first(source, "");
    // Under software the differing name changes nothing: the one Allegro bitmap is still shared.
    Bitmap second(source, textured() ? "" : "another name");
    EXPECT_EQ(first.glTexture(), second.glTexture());
    EXPECT_EQ(first.direct3DTexture(), second.direct3DTexture());
    EXPECT_EQ(first.allegroBitmap(), second.allegroBitmap());
    EXPECT_EQ(entries(), 1u);
    // Two Bitmaps give two holders; the copy adds a third, which goes again when the copy's scope
    // ends.
    EXPECT_EQ(holders(first), 2);
    {
        const Bitmap copy(first);
        EXPECT_EQ(holders(first), 3);
    }
    EXPECT_EQ(holders(first), 2);
}

TEST_P(BitmapTest, NamesAreSharedWhateverTheirCase) {
    if (!textured()) {
        Bitmap bmp(picture(8, 8), "GUI/Thing/0");
        // Under software no name reaches the cache at all.
        EXPECT_FALSE(isTextureNameCached("gui/thing/0"));
        return;
    }
    EXPECT_FALSE(isTextureNameCached(""));
    Bitmap first(picture(8, 8), "GUI/Thing/0");
    Bitmap older(picture(8, 8), "twice");
    Bitmap newer(picture(16, 16), "twice");
    EXPECT_TRUE(isTextureNameCached("gui/thing/0"));
    // A null picture with a name looks up an existing texture, ignoring case, and adds a holder,
    // making two.
    const Bitmap byName(nullptr, "gui/thing/0");
    EXPECT_EQ(byName.glTexture(), first.glTexture());
    EXPECT_EQ(byName.direct3DTexture(), first.direct3DTexture());
    EXPECT_EQ(holders(first), 2);
    // The oldest of two textures with one name wins.
    const Bitmap twice(nullptr, "TWICE");
    EXPECT_EQ(twice.glTexture(), older.glTexture());
    EXPECT_EQ(twice.direct3DTexture(), older.direct3DTexture());
    // With a null picture, both an empty name and an unknown name throw a C string.
    EXPECT_THROW(Bitmap(nullptr, ""), const char*);
    EXPECT_THROW(Bitmap(nullptr, "never made"), const char*);
}

// Only textures carry names: the software renderer draws the picture itself.
class TexturedBitmapTest : public BitmapTest {};

TEST_P(TexturedBitmapTest, ANameGivenLaterIsFoundUntilItsTextureGoes) {
    BITMAP* source = picture(8, 8);
    const Bitmap plain(source, "");
    EXPECT_FALSE(isTextureNameCached("late/name"));
    // With big-stuff caching off, "other" goes together with its only Bitmap.
    settings.shouldCacheBigStuff = false;
    {
        const Bitmap named(source, "Late/Name");
        const Bitmap other(picture(8, 8), "other");
        EXPECT_TRUE(isTextureNameCached("late/name"));
        EXPECT_TRUE(isTextureNameCached("OTHER"));
    }
    // "other" went with its last holder; the picture's texture keeps its name while drawn.
    EXPECT_FALSE(isTextureNameCached("other"));
    EXPECT_TRUE(isTextureNameCached("LATE/NAME"));
    // Releasing the caches drops the name even though `plain` still holds the texture.
    releaseTextureCaches();
    EXPECT_FALSE(isTextureNameCached("late/name"));
}

TEST_P(BitmapTest, CachingKeepsTexturesUnlessTurnedOff) {
    BITMAP* source = picture(8, 8);
    { Bitmap bmp(source, ""); }
    // With caching on, the entry stays after its only Bitmap is gone.
    EXPECT_EQ(entries(), 1u);

    settings.shouldCache = false;
    // A texture still drawn survives the setting: only its last holder frees it.
    auto kept = std::make_unique<Bitmap>(source, "");
    const Bitmap copy(*kept);
    kept.reset();
    // The new Bitmap reuses the same cached entry for `source`, and the copy is now its only
    // holder.
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(holders(copy), 1);
}

TEST_P(BitmapTest, TheLastHolderFreesTheTextureWithCachingOff) {
    settings.shouldCache = false;
    settings.shouldCacheBigStuff = false;
    { Bitmap bmp(picture(8, 8), ""); }
    { Bitmap named(picture(8, 8), "named"); }
    EXPECT_EQ(entries(), 0u);
}

// Assignment gives up `second`'s hold on b's texture and takes one on a's, so a's count reaches
// two and the live list keeps its length. The move carries `first`'s hold across without adding
// one, so the count stays two.
TEST_P(BitmapTest, AssignmentAndMovesKeepTheCountsAndTheList) {
    BITMAP* a = picture(8, 8);
    BITMAP* b = picture(16, 16);
    Bitmap first(a, "");
    Bitmap second(b, "");
    const std::size_t listed = Bitmap::liveCount();
    second = first;
    EXPECT_EQ(Bitmap::liveCount(), listed);
    EXPECT_EQ(holders(first), 2);
    EXPECT_EQ(second.w, 8);

    Bitmap moved(std::move(first));
    EXPECT_TRUE(first.movedFrom);
    EXPECT_EQ(holders(moved), 2);
}

TEST_P(BitmapTest, UnloadingAPictureForgetsTheTexturesFoundByIt) {
    settings.shouldCache = false;
    BITMAP* source = picture(8, 8);
    auto held = std::make_unique<Bitmap>(source, "");
    { Bitmap cached(picture(8, 8), ""); }
    settings.shouldCache = true;
    { Bitmap cached(picture(8, 8), ""); }
    const std::size_t before = entries();
    // Forgetting that last picture removes its cached entry.
    forgetTextureSource(pictures.back());
    EXPECT_EQ(entries(), before - 1);
    forgetTextureSource(source);
    // A texture still drawn stays drawable, but no later picture at that address finds it.
    if (textured()) {
        ASSERT_NE(held->texture(), nullptr);
        // The texture stays drawable, but its key is cleared and its single holder is kept.
        EXPECT_EQ(held->texture()->key, nullptr);
        EXPECT_EQ(holders(*held), 1);
    }
    held.reset();
}

TEST_P(BitmapTest, AnimationsFromSingleObjectsKeepTheirTimingWhenCached) {
    TempFolder folder;
    const std::string path = folder / "bg.dat";
    writeDatafile(path, {pictureObject("anim_0", 8, 8, 255, 0, 0, 255, "100"),
                         pictureObject("anim_1", 8, 8, 0, 255, 0, 255, "50")});
    DataFile file(path);
    const Animation first("anim_", file, false);
    ASSERT_EQ(first.frameCount(), 2u);
    EXPECT_EQ(first.frameDuration(0), 100u);
    EXPECT_EQ(first.frameDuration(1), 50u);
    // Under software the frames draw the objects themselves; elsewhere the textures do.
    DATAFILE* object = nullptr;
    std::string name = "anim_0";
    const bool loaded = file.get(name, &object) != nullptr;
    EXPECT_TRUE(loaded);

    // With the file gone from disk, the second Animation can only use what is already loaded or
    // cached.
    std::remove(path.c_str());
    const Animation second("anim_", file, false);
    if (textured()) {
        // Found in the texture cache by name, with the time of the first build.
        ASSERT_EQ(second.frameCount(), 2u);
        EXPECT_EQ(second.frameDuration(0), 100u);
        // 100 plus 50 gives the total of 150.
        EXPECT_EQ(second.totalDuration(), 150u);
    } else {
        // The singly loaded objects are still held.
        EXPECT_EQ(second.frameCount(), 2u);
    }
    file.unloadAll();
}

TEST_P(BitmapTest, PicturesWhoseSourceIsGoneStillDrawAfterAResolutionChange) {
    // Under software the picture itself is drawn, so it stays; elsewhere the source goes as
    // an animation unloads it, and a second Bitmap finds the texture by name alone.
    BITMAP* red = picture(8, 8);
    clear_to_color(red, makeacol32(255, 0, 0, 255));
    const Bitmap fromPicture(red, "");
    std::unique_ptr<Bitmap> byName;
    if (textured()) {
        BITMAP* blue = picture(8, 8);
        clear_to_color(blue, makeacol32(0, 0, 255, 255));
        { const Bitmap named(blue, "pics/blue/0"); }
        byName = std::make_unique<Bitmap>(nullptr, "pics/blue/0");
        for (BITMAP* gone : {red, blue}) {
            forgetTextureSource(gone);
            // Scribbled over first, as freed memory may be.
            clear_to_color(gone, makeacol32(0, 255, 0, 255));
            destroy_bitmap(gone);
        }
        // Emptied so that TearDown does not destroy these pictures a second time.
        pictures.clear();
    }

    // The textures must still draw after the change, even though their sources are destroyed.
    ASSERT_TRUE(conf->changeResolution(0, 640, 480, 32));
    conf->beginFrame();
    conf->clearFrame();
    drawSprite(&fromPicture, 10, 10, Color(1, 1, 1, 1), true);
    if (byName)
        drawSprite(byName.get(), 30, 10, Color(1, 1, 1, 1), true);
    // (12,12) lies inside the 8x8 sprite drawn at (10,10).
    EXPECT_TRUE(near(screenPixel(12, 12), {255, 0, 0})) << screenPixel(12, 12);
    if (byName) {
        EXPECT_TRUE(near(screenPixel(32, 12), {0, 0, 255})) << screenPixel(32, 12);
    }
    conf->present();
}

// The texels of a Direct3D texture, row by row.
std::vector<std::uint32_t> texels(IDirect3DTexture9* texture) {
    // Rows are stepped by `Pitch`, which can exceed the width times four bytes, and only `width()`
    // texels are taken from each row.
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::vector<std::uint32_t> all;
    for (UINT y = 0; y < texture->height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const char*>(locked.pBits) + y * locked.Pitch);
        all.insert(all.end(), row, row + texture->width());
    }
    texture->UnlockRect(0);
    return all;
}

// What only Direct3D textures have: texels written through LockRect, and Release.
class Direct3DBitmapTest : public BitmapTest {};

// A 3x2 picture pads to 4x2. The colour 0x12,0x34,0x56 with alpha 0x78 becomes texel 0x78123456,
// and magenta with alpha 0 becomes 0x00FF00FF. The fourth column of each row is zero padding.
TEST_P(Direct3DBitmapTest, TexelsCarryThePicturesAlphaAndColourPaddedWithZero) {
    BITMAP* source = picture(3, 2);
    putpixel(source, 0, 0, makeacol32(0x12, 0x34, 0x56, 0x78));
    putpixel(source, 2, 1, makeacol32(255, 0, 255, 0));
    const Bitmap bmp(source, "");
    ASSERT_NE(bmp.direct3DTexture(), nullptr);
    EXPECT_EQ(bmp.direct3DTexture()->width(), 4u);
    EXPECT_EQ(bmp.direct3DTexture()->height(), 2u);
    EXPECT_EQ(texels(bmp.direct3DTexture()),
              (std::vector<std::uint32_t>{0x78123456, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF,
                                          0xFFFFFFFF, 0x00FF00FF, 0}));
}

TEST_P(Direct3DBitmapTest, ATextureTheDeviceCannotMakeIsLoggedAndLeavesTheCacheAsItWas) {
    // Padded to 16384 texels across, beyond what the device makes.
    BITMAP* wide = picture(8193, 1);
    const std::size_t before = entries();
    std::ostringstream errors;
    errorLog.addStream(&errors);
    try {
        Bitmap bmp(wide, "");
        ADD_FAILURE() << "a texture 16384 texels wide was made";
    } catch (const char* text) {
        EXPECT_STREQ(text, "The function D3DXCreateTexture failed.");
    }
    errorLog.removeStream(&errors);
    EXPECT_NE(errors.str().find("D3DXCreateTexture failed with: -2005530516\n"), std::string::npos)
        << errors.str();
    // The failed texture leaves no entry behind.
    EXPECT_EQ(entries(), before);
}

TEST_P(Direct3DBitmapTest, TheLastHolderReleasesTheTextureWithCachingOff) {
    settings.shouldCache = false;
    auto bmp = std::make_unique<Bitmap>(picture(8, 8), "");
    IDirect3DTexture9* texture = bmp->direct3DTexture();
    ASSERT_NE(texture, nullptr);
    // Our own hold shows whether the cache let go of its one.
    texture->AddRef();
    bmp.reset();
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

// Test names come from `rendererName` for each driver.
INSTANTIATE_TEST_SUITE_P(Renderers, BitmapTest,
                         ::testing::Values(DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D),
                         [](const auto& info) { return std::string(rendererName(info.param)); });

INSTANTIATE_TEST_SUITE_P(Renderers, TexturedBitmapTest,
                         ::testing::Values(DRIVER_OPENGL, DRIVER_DIRECT3D),
                         [](const auto& info) { return std::string(rendererName(info.param)); });

// Only Direct3D exposes texels and reference counts.
INSTANTIATE_TEST_SUITE_P(Renderer, Direct3DBitmapTest, ::testing::Values(DRIVER_DIRECT3D),
                         [](const auto& info) { return std::string(rendererName(info.param)); });

} // namespace
