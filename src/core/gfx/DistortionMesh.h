#pragma once
// A texture rectangle drawn as a grid of quads whose nodes can be moved, recoloured and given
// depth one by one (water, waving flags).
#include <cstdint>
#include <vector>

#include "core/CoreReference.h"
#include "core/OST.h"

namespace OstrinEngine {

// What a displacement is relative to.
enum {
    OSTDISP_NODE = 0,     // the node's place in the grid
    OSTDISP_TOPLEFT = 1,  // the mesh origin
    OSTDISP_CENTER = 2,   // the centre of the rectangle
};

class ostDistortionMesh {
public:
    // Nodes per row and per column. A size of zero or below (or too many nodes) is refused:
    // the mesh is empty (IsValid false) and draws nothing. A single column or row has cells
    // of no size there and draws nothing.
    ostDistortionMesh(int columns, int rows);
    ostDistortionMesh(const ostDistortionMesh& other) = default;
    ostDistortionMesh& operator=(const ostDistortionMesh& other) = default;

    bool IsValid() const { return !nodes_.empty(); }
    int GetRows() const { return rows_; }
    int GetColumns() const { return columns_; }

    // One quad per cell, the origin at (x, y).
    void Render(float x, float y);
    // Every node back to its grid place with that colour and depth.
    void Clear(uint32_t color = 0xFFFFFFFF, float z = 0.5f);

    void SetTexture(ostTexture texture) { quad_.tex = texture; }
    ostTexture GetTexture() const { return quad_.tex; }
    // Lays the grid over the rectangle (texels of the texture) and resets every node's place.
    void SetTextureRect(float x, float y, float w, float h);
    void GetTextureRect(float* x, float* y, float* w, float* h) const;
    void SetBlendMode(int blend) { quad_.blend = blend; }
    int GetBlendMode() const { return quad_.blend; }

    // One node; indices outside the grid are ignored (getters answer 0).
    void SetZ(int column, int row, float z);
    float GetZ(int column, int row) const;
    void SetColor(int column, int row, uint32_t color);
    uint32_t GetColor(int column, int row) const;
    // reference: OSTDISP_*; another value sets as OSTDISP_TOPLEFT and gets nothing.
    void SetDisplacement(int column, int row, float dx, float dy, int reference);
    void GetDisplacement(int column, int row, float* dx, float* dy, int reference) const;

private:
    const ostVertex* Node(int column, int row) const;
    ostVertex* Node(int column, int row);

    CoreReference core_;
    std::vector<ostVertex> nodes_;  // row by row
    int rows_ = 0, columns_ = 0;
    float cellWidth_ = 0.0f, cellHeight_ = 0.0f;
    float rectX_ = 0.0f, rectY_ = 0.0f, rectWidth_ = 0.0f, rectHeight_ = 0.0f;
    ostMaskedQuad quad_;
};

}  // namespace OstrinEngine
