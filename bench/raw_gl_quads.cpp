// raw_gl_quads N SIZE FRAMES: the scene of QuadScene.h without the engine, straight on SDL and
// OpenGL as a hand-written program would draw it: every frame all vertices in one upload into
// one buffer and one draw call, a two-line shader, drawn into the window. The yardstick for
// "bench_quads N SIZE FRAMES core", timed side by side as whole processes.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "QuadScene.h"

using OstrinBench::QuadScene;

namespace {

// One corner of a quad as it lies in the array buffer; the three attribute pointers below read it
// by offsetof with a stride of sizeof(Vertex), so fields and types must match them. Only tx and ty
// feed a_texCoord, while tx2 and ty2 are carried in the stride unread.
struct Vertex {
    float x, y, z;
    uint32_t color;  // 0xAARRGGBB
    float tx, ty, tx2, ty2;
};

// Turns pixel coordinates into clip space with u_scale set to 2/width and 2/height: x = 0 gives -1
// and x = width gives +1, while y is flipped so that y = 0 is the top edge (+1).
const char* const kVertexSource = R"(#version 120
attribute vec3 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform vec2 u_scale;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position.x * u_scale.x - 1.0, 1.0 - a_position.y * u_scale.y, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// The texel times the vertex colour; with the opaque white the frame loop writes, the texel passes
// through unchanged.
const char* const kFragmentSource = R"(#version 120
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() { gl_FragColor = texture2D(u_texture, v_texCoord) * v_color; }
)";

// On a compile error the log, cut to 1024 bytes, goes to standard error and the process exits with
// 1, so main only ever attaches compiled shaders.
GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(1);
    }
    return shader;
}

}  // namespace

// Exits with 2 for bad arguments and 1 when SDL or the OpenGL context cannot start.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s N SIZE FRAMES\n", argv[0]);
        return 2;
    }
    int count = 0, size = 0, frames = 0;
    if (!OstrinBench::ReadSceneArguments(argv, count, size, frames)) return 2;
    // The offscreen driver is only a default: with overwrite 0, an SDL_VIDEODRIVER already in the
    // environment wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    // The scene needs neither depth nor stencil: the window gets none.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("raw_gl_quads", 0, 0, OstrinBench::kScreenWidth, OstrinBench::kScreenHeight,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "OpenGL: %s\n", SDL_GetError());
        return 1;
    }
    // No vertical sync, so the measured rate is the work a frame takes and not the display's
    // refresh.
    SDL_GL_SetSwapInterval(0);

    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexSource));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragmentSource));
    // Bound before linking, so the locations are fixed at 0, 1 and 2, the indices the enable loop
    // and glVertexAttribPointer calls use.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / OstrinBench::kScreenWidth,
                2.0f / OstrinBench::kScreenHeight);
    // Texture unit 0, the active unit when the texture is bound below.
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

    std::vector<uint32_t> texels(static_cast<size_t>(size) * size);
    for (int i = 0; i < size * size; ++i) texels[i] = OstrinBench::QuadTexel(i);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // With GL_BGRA and the _REV packed type, each uint32 is read as 0xAARRGGBB whatever the byte
    // order of the machine.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());

    GLuint vertexArray = 0, buffers[2] = {};
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(2, buffers);
    // Six indices a quad (two triangles over its four corners), uploaded once because they never
    // change; 32-bit because 50000 quads already make 200000 vertices.
    std::vector<uint32_t> indices(static_cast<size_t>(count) * 6);
    OstrinBench::WriteQuadIndices(indices.data(), count);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    for (int attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    // A size of GL_BGRA reads the four colour bytes in BGRA order and normalises them to 0..1, so
    // the 0xAARRGGBB word reaches a_color as RGBA.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, tx)));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, OstrinBench::kScreenWidth, OstrinBench::kScreenHeight);
    glClearColor(0, 0, 0, 1);

    QuadScene scene(count, static_cast<float>(size));
    std::vector<Vertex> vertices(static_cast<size_t>(count) * 4);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        scene.Step();
        for (size_t i = 0; i < scene.Count(); ++i) {
            OstrinBench::QuadVertices(scene, i, &vertices[i * 4]);
            // Colour forced to opaque white for every corner, after QuadVertices has written the
            // rest.
            for (int k = 0; k < 4; ++k) vertices[i * 4 + k].color = 0xFFFFFFFFu;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        // The whole vertex array in one upload that replaces the buffer's contents every frame.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, nullptr);
        SDL_GL_SwapWindow(window);
    }
    // Waits for the queued GPU work so that it counts in the elapsed time; for example, 500 frames
    // in 2.0 seconds print fps 250.0.
    glFinish();
    std::printf("raw_gl_quads quads %d size %d frames %d fps %.1f\n", count, size, frames,
                frames / OstrinBench::Seconds(start));

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
