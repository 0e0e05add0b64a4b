#pragma once
// The scene every quad benchmark draws, whatever draws it: N quads of SIZE x SIZE pixels on a
// 1024 x 768 screen, each moving, bouncing off the edges and turning every frame, all with one
// texture of opaque texels, alpha-blended. bench/love_quads/main.lua builds the same one.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace OstrinBench {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// N, SIZE and FRAMES from argv[1..3]; false, said on stderr, when one is not a positive number.
inline bool ReadSceneArguments(char** argv, int& count, int& size, int& frames) {
    count = std::atoi(argv[1]);
    size = std::atoi(argv[2]);
    frames = std::atoi(argv[3]);
    if (count > 0 && size > 0 && frames > 0) return true;
    std::fprintf(stderr, "N, SIZE and FRAMES must be positive\n");
    return false;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The indices of `count` quads of four vertices each, two triangles a quad.
inline void WriteQuadIndices(uint32_t* indices, int count) {
    for (int q = 0; q < count; ++q) {
        const uint32_t n = static_cast<uint32_t>(q) * 4;
        const uint32_t quad[6] = {n, n + 1, n + 2, n + 2, n + 3, n};
        for (int k = 0; k < 6; ++k) indices[q * 6 + k] = quad[k];
    }
}

// Texel i of the texture, rows from the top: opaque, colours scattered.
inline uint32_t QuadTexel(int i) { return 0xFF000000u | ((static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFFu); }

class QuadScene {
public:
    QuadScene(int count, float size) : size_(size) {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777216.0f;
        };
        movers_.resize(static_cast<size_t>(count));
        for (Mover& m : movers_)
            m = {next() * kScreenWidth, next() * kScreenHeight, next() * 4 - 2, next() * 4 - 2, next() * 6.283f,
                 next() * 0.1f - 0.05f};
    }
    void Step() {
        for (Mover& m : movers_) {
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < 0 || m.x > kScreenWidth) m.vx = -m.vx;
            if (m.y < 0 || m.y > kScreenHeight) m.vy = -m.vy;
            m.angle += m.spin;
        }
    }
    // Quad i's corners, top-left, top-right, bottom-right, bottom-left, as x and y in turn; its
    // texture coordinates are (0,0), (1,0), (1,1), (0,1) in that order.
    void Corners(size_t i, float xy[8]) const {
        const Mover& m = movers_[i];
        const float h = size_ / 2, c = std::cos(m.angle) * h, s = std::sin(m.angle) * h;
        const float dx[4] = {-c + s, c + s, c - s, -c - s};
        const float dy[4] = {-s - c, s - c, s + c, -s + c};
        for (int k = 0; k < 4; ++k) {
            xy[2 * k] = m.x + dx[k];
            xy[2 * k + 1] = m.y + dy[k];
        }
    }
    size_t Count() const { return movers_.size(); }

    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};

private:
    struct Mover {
        float x, y, vx, vy, angle, spin;
    };
    float size_;
    std::vector<Mover> movers_;
};

// Quad i of the scene into four vertices of any layout with x, y, z, tx, ty, tx2 and ty2 (the
// core's, the device's, a plain GL program's); the colour is the caller's.
template <typename VertexT>
void QuadVertices(const QuadScene& scene, size_t i, VertexT* v) {
    float xy[8];
    scene.Corners(i, xy);
    for (int k = 0; k < 4; ++k) {
        v[k].x = xy[2 * k];
        v[k].y = xy[2 * k + 1];
        v[k].z = 0.5f;
        v[k].tx = QuadScene::kU[k];
        v[k].ty = QuadScene::kV[k];
        v[k].tx2 = v[k].ty2 = 0;
    }
}

}  // namespace OstrinBench
