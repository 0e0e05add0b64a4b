#pragma once
// The GLSL programs of the OpenGL device. One vertex program serves all. The fixed texture
// stages (modulate, add, select; a texture or white per stage) and the alpha test are built
// into a fragment program per combination in use; pixel shaders are linked with the same
// vertex program.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace OstrinEngine::platform {

// A linked program, its uniforms, and the versions of the device values last given to it.
struct GlProgram {
    unsigned program = 0;
    int transform = -1, textureMatrix = -1, pixelOffset = -1, alphaRef = -1, alphaFunc = -1;
    uint64_t transformVersion = 0, textureMatrixVersion = 0, pixelOffsetVersion = 0, alphaVersion = 0;
};

// What the fixed stages do: per stage colour and alpha operations and arguments (the device's
// enum values), whether a texture is bound, and the alpha test.
struct GlCombiner {
    uint32_t colorOp[2], colorArg1[2], colorArg2[2], alphaOp[2], alphaArg1[2], alphaArg2[2];
    bool textured[2];
    bool alphaTest;
    uint32_t alphaFunc;

    uint64_t Key() const;
};

class GlProgramCache {
public:
    GlProgramCache() = default;
    ~GlProgramCache();
    GlProgramCache(const GlProgramCache&) = delete;
    GlProgramCache& operator=(const GlProgramCache&) = delete;

    bool Create(std::string* errors);
    void Destroy();
    // The program of a combination, compiled on first use; null when it does not compile.
    GlProgram* Fixed(const GlCombiner& combiner);
    // Links a pixel shader's text (defining vec4 ps_main()) with the vertex program.
    bool LinkPixelShader(const std::string& text, GlProgram& out, std::string* errors);
    static void DeleteProgram(GlProgram& program);

private:
    bool Link(const std::string& fragmentSource, GlProgram& out, std::string* errors);

    unsigned vertexShader_ = 0;
    std::unordered_map<uint64_t, GlProgram> fixed_;
};

}  // namespace OstrinEngine::platform
