// Locks of the OpenGL device's textures, whose pixels live only in the driver: what a lock
// shows is what the texture holds, exactly, whatever part is locked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "CoreTestFixture.h"
#include "GlTestFixture.h"

namespace OstrinEngine::testing {
namespace {

// Fixture for the lock tests. Filled gives a texture whose every texel is known from Texel, and
// Contents reads the whole texture back, so each test can compare a lock against plain numbers.
class TextureLockOpenGLTest : public GlFixture {
protected:
    // A 16 by 8 texture. Every lock in these tests is indexed with stride kW, so a part lock's
    // rows are read kW texels apart, not the part's width apart.
    static constexpr int kW = 16, kH = 8;

    // Every alpha, every channel value somewhere: a lock that rounds or drops alpha shows.
    static uint32_t Texel(int x, int y, uint32_t salt = 0) {
        // i is the texel's row-major index plus the salt. Unsigned arithmetic wraps, and only the
        // low bits of each product are kept.
        const uint32_t i = static_cast<uint32_t>(y * kW + x) + salt;
        // Alpha is the low byte of i*37, placed in the top byte. Colour is the low 24 bits of i
        // times the large constant. Example: Texel(1, 0) has i = 1, so alpha is 0x25 and colour is
        // 0x3779B1, giving 0x253779B1. Texel(0, 0) is 0.
        return ((i * 37u) & 0xFFu) << 24 | ((i * 2654435761u) & 0xFFFFFFu);
    }
    // The whole texture through a read-only lock, rows kW apart.
    std::vector<uint32_t> Contents(ostTexture texture) {
        // The second argument true makes this a read-only lock.
        const uint32_t* locked = core->Texture_Lock(texture, true);
        EXPECT_NE(locked, nullptr);
        // On a failed lock this returns an empty vector. The caller's comparison then fails
        // instead of reading through a null pointer.
        if (!locked) return {};
        // The vector copies all kW*kH texels before the unlock, so the result no longer depends on
        // the locked memory.
        std::vector<uint32_t> texels(locked, locked + kW * kH);
        core->Texture_Unlock(texture);
        return texels;
    }
    ostTexture Filled() {
        const ostTexture texture = core->Texture_Create(kW, kH);
        // Checks the width first, so a texture of another size fails here rather than as scattered
        // mismatches later.
        EXPECT_EQ(core->Texture_GetWidth(texture), kW);
        // A writable lock. The texels written below are what Unlock must keep.
        uint32_t* locked = core->Texture_Lock(texture, false);
        EXPECT_NE(locked, nullptr);
        // After a failed lock the texture is returned unfilled. The EXPECT above has already
        // recorded the failure.
        if (!locked) return texture;
        // Fills the texture row-major with stride kW, so texel (x, y) holds Texel(x, y). Every
        // later comparison relies on that value.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) locked[y * kW + x] = Texel(x, y);
        core->Texture_Unlock(texture);
        return texture;
    }
};

// A lock rectangle in texels. A zero width or height is read by the tests as the full extent.
struct Part {
    int left, top, width, height;
};
// 0 x 0 is the whole texture.
const Part kParts[] = {{0, 0, 0, 0}, {5, 3, 2, 2}, {0, 7, 16, 1}, {15, 0, 1, 8}, {3, 1, 9, 6}};

// A new texture has to read as zeros through a whole lock and also through a part lock.
TEST_F(TextureLockOpenGLTest, ANewTextureLocksAsZerosWholeAndInPart) {
    const ostTexture texture = core->Texture_Create(kW, kH);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Contents(texture), std::vector<uint32_t>(kW * kH, 0u));
    // A part at (3, 2), 4 wide and 3 high. With stride kW, part[y*kW + x] is texel (3+x, 2+y).
    const uint32_t* part = core->Texture_Lock(texture, true, 3, 2, 4, 3);
    ASSERT_NE(part, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(part[y * kW + x], 0u) << x << "," << y;
    core->Texture_Unlock(texture);
}

TEST_F(TextureLockOpenGLTest, APartLockShowsExactlyThoseTexelsRowsAWholeTextureApart) {
    const ostTexture texture = Filled();
    for (const Part& p : kParts) {
        SCOPED_TRACE(::testing::Message() << "part at " << p.left << "," << p.top);
        const uint32_t* locked = core->Texture_Lock(texture, true, p.left, p.top, p.width, p.height);
        ASSERT_NE(locked, nullptr);
        // The zero fallback: {0,0,0,0} gives w = 16 and h = 8, while {0,7,16,1} is the single
        // bottom row.
        const int w = p.width ? p.width : kW, h = p.height ? p.height : kH;
        int mismatches = 0;
        // Counting mismatches, instead of one EXPECT per texel, gives one failure line per part.
        // Example: for part {5,3,2,2} at x = 1, y = 1, the code reads offset 17 and expects
        // Texel(6, 4).
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) mismatches += locked[y * kW + x] != Texel(p.left + x, p.top + y);
        EXPECT_EQ(mismatches, 0);
        // The unlock comes before the next part's lock, because each part locks the same texture
        // afresh.
        core->Texture_Unlock(texture);
    }
}

TEST_F(TextureLockOpenGLTest, AWrittenPartChangesOnlyItselfAndAReadOnlyLockChangesNothing) {
    const ostTexture texture = Filled();
    // expected starts from the read-back and changes along with every kept write. Each part is
    // therefore checked against what the earlier parts left, and the parts overlap: {3,1,9,6}
    // covers {5,3,2,2}.
    std::vector<uint32_t> expected = Contents(texture);
    for (const Part& p : kParts) {
        SCOPED_TRACE(::testing::Message() << "part at " << p.left << "," << p.top);
        // Gives each part its own salt, so its writes differ from the original texels. For
        // example, the part at (5, 3) gets 5*131 + 3*17 + 1 = 707.
        const uint32_t salt = static_cast<uint32_t>(p.left * 131 + p.top * 17 + 1);
        const int w = p.width ? p.width : kW, h = p.height ? p.height : kH;
        // Written under a read-only lock: not kept.
        uint32_t* locked = core->Texture_Lock(texture, true, p.left, p.top, p.width, p.height);
        ASSERT_NE(locked, nullptr);
        // Writes a constant through the read-only lock. The whole-texture read after the unlock
        // must still equal expected.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) locked[y * kW + x] = 0x12345678u;
        core->Texture_Unlock(texture);
        EXPECT_EQ(Contents(texture), expected);

        // The same part again, now through a writable lock.
        locked = core->Texture_Lock(texture, false, p.left, p.top, p.width, p.height);
        ASSERT_NE(locked, nullptr);
        // Half the part is written; the lock began with what the texture holds.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Before anything is written, the writable lock must show the current contents,
                // including texels changed by earlier parts.
                EXPECT_EQ(locked[y * kW + x], expected[(p.top + y) * kW + p.left + x]);
                // Only texels with even x+y are written, in a checkerboard. The odd ones check
                // that texels left unwritten under a write lock keep their values.
                if ((x + y) % 2) continue;
                locked[y * kW + x] = Texel(p.left + x, p.top + y, salt);
                // expected follows the write, so the whole read after Unlock checks both that the
                // written texels changed and that nothing outside the part did.
                expected[(p.top + y) * kW + p.left + x] = Texel(p.left + x, p.top + y, salt);
            }
        core->Texture_Unlock(texture);
        EXPECT_EQ(Contents(texture), expected);
    }

    // What the locks left is what is drawn: each texel blended over black.
    BeginCleared();
    // The read-back is compared pixel (x, y) against texel (x, y), so the quad is expected to map
    // one texel onto one pixel.
    const ostMaskedQuad quad = MakeQuad(0, 0, kW, kH, texture);
    core->Gfx_RenderQuad(&quad);
    EndAndReadBack();
    int mismatches = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t texel = expected[y * kW + x], alpha = texel >> 24;
            // Shifts 0, 8 and 16 select the three colour bytes. Alpha itself is not compared.
            for (int shift : {0, 8, 16}) {
                // The channel is scaled by alpha over black. Example: channel 177 with alpha 37
                // gives 177*37/255 = 6549/255, which truncates to 25.
                const int want = static_cast<int>(((texel >> shift) & 0xFFu) * alpha / 255u);
                // A difference of one is allowed, such as 26 against the 25 above, to absorb
                // rounding between the drawn blend and this truncating division.
                mismatches += std::abs(static_cast<int>((Pixel(x, y) >> shift) & 0xFFu) - want) > 1;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace OstrinEngine::testing
