/*
 * Keeps a grid of vertices, stored row by row, laid over a texture rectangle, and draws each cell
 * between four neighbouring nodes as one quad. The constructor only sizes the grid. SetTextureRect
 * gives every node its place and texture coordinates; until it runs, the cell sizes are 0 and
 * every node sits at the origin. The per-node setters and getters go through Node, which turns
 * indices outside the grid into null. Render copies each cell's corners into the one shared quad,
 * offsets them and hands it to the core.
 */
#include "core/gfx/DistortionMesh.h"

#include <string>

#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Far beyond any effect, and small enough that the node array always fits in memory.
constexpr long long kMaxNodes = 1 << 20;

}  // namespace

ostDistortionMesh::ostDistortionMesh(int columns, int rows) {
    quad_.blend = BLEND_COLORMUL | BLEND_ALPHABLEND | BLEND_ZWRITE;
    // The product is taken in long long, so a request such as 70000 x 70000 is compared with
    // kMaxNodes instead of overflowing int first.
    if (columns < 1 || rows < 1 || static_cast<long long>(columns) * rows > kMaxNodes) {
        CLog::Instance().Warning("Distortion mesh of " + std::to_string(columns) + " x " + std::to_string(rows) +
                                  " nodes refused.");
        // columns_ and rows_ stay 0, so every grid loop runs zero times and Node answers null for
        // any index.
        return;
    }
    columns_ = columns;
    rows_ = rows;
    ostVertex node;
    // New nodes are opaque white at depth 0.5, the same values Clear uses by default.
    node.z = 0.5f;
    node.col = 0xFFFFFFFF;
    nodes_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), node);
}

const ostVertex* ostDistortionMesh::Node(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
    return &nodes_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

ostVertex* ostDistortionMesh::Node(int column, int row) {
    // Reuses the const overload, so both overloads share one bounds check.
    return const_cast<ostVertex*>(static_cast<const ostDistortionMesh*>(this)->Node(column, row));
}

void ostDistortionMesh::SetTextureRect(float x, float y, float w, float h) {
    rectX_ = x;
    rectY_ = y;
    rectWidth_ = w;
    rectHeight_ = h;
    // Texture coordinates are divided by the whole texture's size. Without a texture they are
    // divided by the rectangle's own size, so a rectangle at 0,0 spans 0..1.
    float tw = w, th = h;
    if (quad_.tex) {
        tw = static_cast<float>(core_->Texture_GetWidth(quad_.tex));
        th = static_cast<float>(core_->Texture_GetHeight(quad_.tex));
    }
    // A zero, negative or NaN size becomes 1, so the divisions below stay finite.
    if (!(tw > 0.0f)) tw = 1.0f;
    if (!(th > 0.0f)) th = 1.0f;
    // A single column or row has no cells across it: its nodes stay on the rectangle's edge
    // instead of being divided by zero into infinity.
    cellWidth_ = columns_ > 1 ? w / static_cast<float>(columns_ - 1) : 0.0f;
    cellHeight_ = rows_ > 1 ? h / static_cast<float>(rows_ - 1) : 0.0f;
    for (int i = 0; i < rows_; ++i) {
        for (int j = 0; j < columns_; ++j) {
            ostVertex& node = *Node(j, i);
            // A worked case: a 3 x 2 grid with w = 100 and h = 40 gives cells of 50 by 40. Node
            // (2, 1) then sits at (100, 40), and with x = y = 0 on a 200 x 80 texture it samples
            // (0.5, 0.5).
            node.x = static_cast<float>(j) * cellWidth_;
            node.y = static_cast<float>(i) * cellHeight_;
            node.tx = (x + static_cast<float>(j) * cellWidth_) / tw;
            node.ty = (y + static_cast<float>(i) * cellHeight_) / th;
        }
    }
}

void ostDistortionMesh::GetTextureRect(float* x, float* y, float* w, float* h) const {
    if (x) *x = rectX_;
    if (y) *y = rectY_;
    if (w) *w = rectWidth_;
    if (h) *h = rectHeight_;
}

void ostDistortionMesh::Clear(uint32_t color, float z) {
    for (int i = 0; i < rows_; ++i) {
        for (int j = 0; j < columns_; ++j) {
            ostVertex& node = *Node(j, i);
            // Only place, colour and depth are reset; the texture coordinates from SetTextureRect
            // stay.
            node.x = static_cast<float>(j) * cellWidth_;
            node.y = static_cast<float>(i) * cellHeight_;
            node.col = color;
            node.z = z;
        }
    }
}

void ostDistortionMesh::SetZ(int column, int row, float z) {
    if (ostVertex* node = Node(column, row)) node->z = z;
}

float ostDistortionMesh::GetZ(int column, int row) const {
    const ostVertex* node = Node(column, row);
    return node ? node->z : 0.0f;
}

void ostDistortionMesh::SetColor(int column, int row, uint32_t color) {
    if (ostVertex* node = Node(column, row)) node->col = color;
}

uint32_t ostDistortionMesh::GetColor(int column, int row) const {
    const ostVertex* node = Node(column, row);
    return node ? node->col : 0;
}

void ostDistortionMesh::SetDisplacement(int column, int row, float dx, float dy, int reference) {
    ostVertex* node = Node(column, row);
    if (!node) return;
    // The node stores its position from the mesh origin, so relative offsets are turned into that.
    // OSTDISP_TOPLEFT, like any unknown value, stores dx and dy as given. For example, node (1, 0)
    // with 50-wide cells and dx = 5 gets x = 55.
    if (reference == OSTDISP_NODE) {
        dx += static_cast<float>(column) * cellWidth_;
        dy += static_cast<float>(row) * cellHeight_;
    } else if (reference == OSTDISP_CENTER) {
        // The centre is half the grid's span: 3 columns of 50 add 50.
        dx += static_cast<float>(columns_ - 1) * cellWidth_ * 0.5f;
        dy += static_cast<float>(rows_ - 1) * cellHeight_ * 0.5f;
    }
    node->x = dx;
    node->y = dy;
}

void ostDistortionMesh::GetDisplacement(int column, int row, float* dx, float* dy, int reference) const {
    const ostVertex* node = Node(column, row);
    // Both outputs must be given. An unknown reference leaves them as they were.
    if (!node || !dx || !dy) return;
    switch (reference) {
        case OSTDISP_NODE:
            *dx = node->x - static_cast<float>(column) * cellWidth_;
            *dy = node->y - static_cast<float>(row) * cellHeight_;
            break;
        case OSTDISP_TOPLEFT:
            *dx = node->x;
            *dy = node->y;
            break;
        case OSTDISP_CENTER:
            *dx = node->x - static_cast<float>(columns_ - 1) * cellWidth_ * 0.5f;
            *dy = node->y - static_cast<float>(rows_ - 1) * cellHeight_ * 0.5f;
            break;
        default: break;
    }
}

void ostDistortionMesh::Render(float x, float y) {
    // Each cell pairs a node with the next column and row, so C x R nodes make (C-1)(R-1) quads; a
    // single row or column makes none.
    for (int i = 0; i + 1 < rows_; ++i) {
        for (int j = 0; j + 1 < columns_; ++j) {
            const ostVertex* corners[4] = {Node(j, i), Node(j + 1, i), Node(j + 1, i + 1), Node(j, i + 1)};
            for (int k = 0; k < 4; ++k) {
                // The offset goes into the copy in quad_, so the stored nodes keep their
                // origin-relative places from call to call.
                quad_.v[k] = *corners[k];
                quad_.v[k].x += x;
                quad_.v[k].y += y;
            }
            // One draw per cell, each with the texture and blend mode held in quad_.
            core_->Gfx_RenderQuad(&quad_);
        }
    }
}

}  // namespace OstrinEngine
