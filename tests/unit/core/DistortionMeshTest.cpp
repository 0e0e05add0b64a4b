// Distortion meshes on the recording device: the grid laid over a texture rectangle, moved
// nodes, one quad per cell, and sizes that are refused.
#include "core/gfx/DistortionMesh.h"

#include <gtest/gtest.h>

#include "CoreTestFixture.h"
#include "core/gfx/Sprite.h"

namespace OstrinEngine {
namespace {

class DistortionMeshTest : public testing::TexturedCoreFixture {
protected:
    static int Triangles(const std::vector<platform::FakeGfxDevice::DrawCall>& draws) {
        int count = 0;
        for (const auto& call : draws) count += call.primitiveCount;
        return count;
    }
};

// A 2 x 2 mesh has a single cell that covers the whole rectangle. With no node moved, its one quad
// must match a sprite of the same rectangle vertex for vertex and in the same order.
TEST_F(DistortionMeshTest, ATwoByTwoMeshDrawsWhatASpriteDraws) {
    ostDistortionMesh mesh(2, 2);
    mesh.SetTexture(texture);
    // The mesh's own default blend mode includes BLEND_ZWRITE, as the next test checks. Setting
    // BLEND_DEFAULT here keeps the mesh's draw comparable with the sprite's.
    mesh.SetBlendMode(BLEND_DEFAULT);
    mesh.SetTextureRect(0, 0, 64, 32);
    const auto meshDraws = RecordScene([&] { mesh.Render(10, 20); });
    ASSERT_EQ(meshDraws.size(), 1u);
    const std::vector<platform::Vertex> meshVertices = meshDraws[0].vertices;

    ostSprite sprite(texture, 0, 0, 64, 32);
    const auto spriteDraws = RecordScene([&] { sprite.Render(10, 20); });
    ASSERT_EQ(spriteDraws.size(), 1u);
    ASSERT_EQ(meshVertices.size(), spriteDraws[0].vertices.size());
    for (size_t i = 0; i < meshVertices.size(); ++i) {
        const platform::Vertex &m = meshVertices[i], &s = spriteDraws[0].vertices[i];
        EXPECT_EQ(m.x, s.x) << i;
        EXPECT_EQ(m.y, s.y) << i;
        EXPECT_EQ(m.z, s.z) << i;
        EXPECT_EQ(m.color, s.color) << i;
        EXPECT_EQ(m.tx, s.tx) << i;
        EXPECT_EQ(m.ty, s.ty) << i;
    }
}

TEST_F(DistortionMeshTest, OneQuadPerCellWithTheNodesValues) {
    // 4 x 3 nodes make (4 - 1) x (3 - 1) = 6 cells, so the expected counts are 12 triangles and 24
    // vertices, four per quad.
    ostDistortionMesh mesh(4, 3);  // 3 x 2 cells
    EXPECT_EQ(mesh.GetBlendMode(), BLEND_COLORMUL | BLEND_ALPHABLEND | BLEND_ZWRITE);
    mesh.SetTexture(texture);
    // The width of 30 spread over 3 cell columns and the height of 20 over 2 cell rows give 10 x
    // 10 cells. Texture coordinates are pixel positions divided by the 64 x 32 texture, so the
    // left edge is 16 / 64.
    mesh.SetTextureRect(16, 8, 30, 20);  // cells of 10 x 10
    // Node (1, 1) is the first cell's bottom-right corner, which is that quad's vertex 2. Its
    // color and z are checked there, while vertex 0 keeps the defaults of white and 0.5.
    mesh.SetColor(1, 1, 0x80FF0000);
    mesh.SetZ(1, 1, 0.25f);
    // Render places node (0, 0) at the given point, so node (1, 1) lands at 100 + 10, 200 + 10.
    const auto draws = RecordScene([&] { mesh.Render(100, 200); });
    EXPECT_EQ(Triangles(draws), 12);
    ASSERT_EQ(draws.size(), 1u);
    const auto& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 24u);
    // The first cell: nodes (0, 0), (0, 1), (1, 1), (1, 0) as columns and rows.
    EXPECT_EQ(v[0].x, 100.0f);
    EXPECT_EQ(v[0].y, 200.0f);
    EXPECT_FLOAT_EQ(v[0].tx, 16.0f / 64);
    EXPECT_FLOAT_EQ(v[0].ty, 8.0f / 32);
    EXPECT_EQ(v[2].x, 110.0f);
    EXPECT_EQ(v[2].y, 210.0f);
    EXPECT_FLOAT_EQ(v[2].tx, 26.0f / 64);
    EXPECT_FLOAT_EQ(v[2].ty, 18.0f / 32);
    EXPECT_EQ(v[2].color, 0x80FF0000u);
    EXPECT_EQ(v[2].z, 0.25f);
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].z, 0.5f);
    // The last cell's bottom-right node is the rectangle's far corner.
    EXPECT_EQ(v[22].x, 130.0f);
    EXPECT_EQ(v[22].y, 220.0f);
    EXPECT_FLOAT_EQ(v[22].tx, 46.0f / 64);
    EXPECT_FLOAT_EQ(v[22].ty, 28.0f / 32);
}

// Node (1, 1) rests at (10, 10), and so does the center of the 20 x 20 rectangle. A move of (5, 0)
// from the node therefore reads as (15, 10) from the top left and as (5, 0) from the center.
TEST_F(DistortionMeshTest, DisplacementsByReferenceAndClear) {
    ostDistortionMesh mesh(3, 3);
    // Even without a texture, the rectangle alone sizes the cells: 20 / 2 = 10.
    mesh.SetTextureRect(0, 0, 20, 20);  // no texture: cells of 10
    mesh.SetDisplacement(1, 1, 5, 0, OSTDISP_NODE);
    struct Case {
        int reference;
        float dx, dy;
    } cases[] = {{OSTDISP_NODE, 5, 0}, {OSTDISP_TOPLEFT, 15, 10}, {OSTDISP_CENTER, 5, 0}};
    for (const Case& c : cases) {
        float dx = -1, dy = -1;
        mesh.GetDisplacement(1, 1, &dx, &dy, c.reference);
        EXPECT_EQ(dx, c.dx) << c.reference;
        EXPECT_EQ(dy, c.dy) << c.reference;
    }
    float dx = -1, dy = -1;
    mesh.GetDisplacement(1, 1, &dx, &dy, 7);  // an unknown reference writes nothing
    EXPECT_EQ(dx, -1.0f);
    mesh.SetDisplacement(2, 0, 1, 2, 7);  // ...and sets as relative to the origin
    // Read back from the top left, the node sits at exactly the given (1, 2).
    mesh.GetDisplacement(2, 0, &dx, &dy, OSTDISP_TOPLEFT);
    EXPECT_EQ(dx, 1.0f);
    EXPECT_EQ(dy, 2.0f);
    // Node (0, 2) rests at (0, 20) and the center is (10, 10), so (-3, 4) from the center is (7,
    // 14) from the top left.
    mesh.SetDisplacement(0, 2, -3, 4, OSTDISP_CENTER);
    mesh.GetDisplacement(0, 2, &dx, &dy, OSTDISP_TOPLEFT);
    EXPECT_EQ(dx, 7.0f);
    EXPECT_EQ(dy, 14.0f);

    // Outside the grid: ignored, and the getters answer 0.
    mesh.SetDisplacement(3, 0, 99, 99, OSTDISP_TOPLEFT);
    // Column 3 above, column -1 here, and row 3 and column 3 below are each just outside the 0..2
    // range.
    mesh.SetColor(-1, 0, 0);
    EXPECT_EQ(mesh.GetColor(0, 3), 0u);
    EXPECT_EQ(mesh.GetZ(3, 3), 0.0f);

    // Clear puts every node back at its grid position and gives all nine nodes the given color and
    // z, as the loop checks.
    mesh.Clear(0xFF00FF00, 0.75f);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            mesh.GetDisplacement(column, row, &dx, &dy, OSTDISP_NODE);
            EXPECT_EQ(dx, 0.0f);
            EXPECT_EQ(dy, 0.0f);
            EXPECT_EQ(mesh.GetColor(column, row), 0xFF00FF00u);
            EXPECT_EQ(mesh.GetZ(column, row), 0.75f);
        }
    }
}

// A size with fewer than two nodes on an axis has no cell. Zero, negative and overly large sizes
// are refused. Either way, every later call must be accepted without drawing.
TEST_F(DistortionMeshTest, SizesWithoutCellsDrawNothingAndBadSizesAreRefused) {
    struct Case {
        int columns, rows;
        bool valid;
    } cases[] = {{0, 3, false}, {3, 0, false}, {-2, 4, false}, {4, -1, false}, {1 << 16, 1 << 16, false},
                 {1, 3, true},  {3, 1, true},  {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        ostDistortionMesh mesh(c.columns, c.rows);
        EXPECT_EQ(mesh.IsValid(), c.valid);
        mesh.SetTexture(texture);
        mesh.SetTextureRect(0, 0, 64, 32);
        mesh.SetDisplacement(0, 0, 1, 1, OSTDISP_NODE);
        // No cell, no quad, and no infinite or undefined coordinates.
        EXPECT_EQ(Triangles(RecordScene([&] { mesh.Render(0, 0); })), 0);
        float dx = 0, dy = 0;
        // For every case, valid or refused, the getter must hand back finite numbers even where an
        // axis has no cell to size.
        mesh.GetDisplacement(0, 0, &dx, &dy, OSTDISP_TOPLEFT);
        EXPECT_TRUE(std::isfinite(dx) && std::isfinite(dy));
    }
    // Only the first case's refusal line is checked; it names columns first, then rows.
    EXPECT_TRUE(Logged("Distortion mesh of 0 x 3 nodes refused."));
}

TEST_F(DistortionMeshTest, CopiesAreWholeAndIndependent) {
    // The value 37 marks this particular core: a later ostCreate sees it only while some reference
    // to this core is still alive.
    core->System_SetStateInt(OST_FXVOLUME, 37);
    {
        ostDistortionMesh mesh(3, 2);
        mesh.SetTexture(texture);
        mesh.SetTextureRect(0, 0, 20, 10);
        mesh.SetColor(2, 1, 0xFF0000FF);
        // The copy is taken before the original changes node (2, 1), so the copy's unchanged color
        // shows that node data are duplicated, not shared.
        ostDistortionMesh copy(mesh);
        mesh.SetColor(2, 1, 0);
        EXPECT_EQ(copy.GetColor(2, 1), 0xFF0000FFu);
        EXPECT_EQ(copy.GetTexture(), texture);
        ostDistortionMesh assigned(1, 1);
        assigned = copy;
        // Self-assignment through a const reference must leave the mesh whole: still 3 columns and
        // 2 cells, drawn as 4 triangles.
        const ostDistortionMesh& self = assigned;
        assigned = self;
        EXPECT_EQ(assigned.GetColumns(), 3);
        EXPECT_EQ(Triangles(RecordScene([&] { assigned.Render(0, 0); })), 4);
    }
    // Each mesh gave back exactly its own core reference.
    OST* again = ostCreate();
    EXPECT_EQ(again->System_GetStateInt(OST_FXVOLUME), 37);
    again->Release();
    // Releasing both remaining references must end the core. A fresh ostCreate then starts without
    // the marker, which a leaked mesh reference would have prevented.
    core->Release();
    core = static_cast<OST_Impl*>(ostCreate());
    EXPECT_NE(core->System_GetStateInt(OST_FXVOLUME), 37);
}

}  // namespace
}  // namespace OstrinEngine
