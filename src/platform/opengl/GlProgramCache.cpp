/*
 * Builds the GLSL programs of the OpenGL device. Create compiles the single vertex shader, which
 * must exist before Link can make any program. Fixed turns a description of the fixed texture
 * stages into fragment source, links it and caches the result under a packed key. LinkPixelShader
 * wraps a pixel shader's text with the shared declarations and an alpha test chosen by a uniform.
 * Destroy deletes the cached programs and the vertex shader, while programs from LinkPixelShader
 * belong to the caller, who frees them with DeleteProgram.
 */
#include "platform/opengl/GlProgramCache.h"

#include <vector>

#include "platform/GfxDevice.h"
#include "platform/opengl/GlHeaders.h"

namespace OstrinEngine::platform {
namespace {

// Positions go through view x projection as row vectors; the transform also turns y over where
// the surface's rows count down from the top. Half a pixel moves the system's pixel centres (on
// whole coordinates) onto OpenGL's. Depth 0..1 becomes OpenGL's -1..1.
const char* const kVertexSource = R"(#version 120
attribute vec3 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord0;
attribute vec2 a_texCoord1;
uniform mat4 u_transform;
uniform mat4 u_textureMatrix;
uniform vec2 u_pixelOffset;
varying vec4 ost_Color;
varying vec2 ost_TexCoord0;
varying vec2 ost_TexCoord1;
void main() {
    vec4 p = u_transform * vec4(a_position, 1.0);
    p.z = p.z * 2.0 - p.w;
    p.xy += u_pixelOffset * p.w;
    gl_Position = p;
    ost_Color = a_color;
    ost_TexCoord0 = a_texCoord0;
    ost_TexCoord1 = (u_textureMatrix * vec4(a_texCoord1, 1.0, 0.0)).xy;
}
)";

// Declarations every fragment program starts with, after its version line; the varyings match the
// vertex shader's outputs by name.
const char* const kFragmentPrelude = R"(varying vec4 ost_Color;
varying vec2 ost_TexCoord0;
varying vec2 ost_TexCoord1;
uniform sampler2D ost_Texture0;
uniform sampler2D ost_Texture1;
)";

// Maps an alpha comparison to a GLSL condition on the rounded alpha a; Always and any unknown
// value give true.
const char* Compare(uint32_t func) {
    switch (static_cast<CompareFunc>(func)) {
    case CompareFunc::Never: return "false";
    case CompareFunc::Less: return "a < u_alphaRef";
    case CompareFunc::Equal: return "a == u_alphaRef";
    case CompareFunc::LessEqual: return "a <= u_alphaRef";
    case CompareFunc::Greater: return "a > u_alphaRef";
    case CompareFunc::NotEqual: return "a != u_alphaRef";
    case CompareFunc::GreaterEqual: return "a >= u_alphaRef";
    default: return "true";
    }
}

// Names the GLSL value of an argument: the stage's own texture sample, the interpolated vertex
// colour, or, for any other value, the result of the stages so far (cur).
std::string Argument(uint32_t arg, int stage) {
    switch (static_cast<TextureArg>(arg)) {
    case TextureArg::Texture: return stage == 0 ? "t0" : "t1";
    case TextureArg::Diffuse: return "ost_Color";
    default: return "cur";
    }
}

// The operation on two arguments; empty for Disable.
std::string Operation(uint32_t op, const std::string& a, const std::string& b) {
    // Add clamps each channel at one; any unknown operation also gives the empty string, which
    // FixedFragmentSource reads as the stage being off.
    switch (static_cast<TextureOp>(op)) {
    case TextureOp::SelectArg1: return a;
    case TextureOp::SelectArg2: return b;
    case TextureOp::Modulate: return a + " * " + b;
    case TextureOp::Add: return "min(" + a + " + " + b + ", 1.0)";
    default: return std::string();
    }
}

// For example, stage 0 modulating Texture by Diffuse in colour and alpha, with stage 1 disabled,
// writes cur = vec4(t0.rgb * ost_Color.rgb, t0.a * ost_Color.a); and the loop stops at stage 1.
std::string FixedFragmentSource(const GlCombiner& c) {
    std::string s = "#version 120\n";
    s += kFragmentPrelude;
    s += "uniform float u_alphaRef;\nvoid main() {\n    vec4 cur = ost_Color;\n";
    // An untextured stage samples white, so modulating by it leaves the other argument as it is.
    s += c.textured[0] ? "    vec4 t0 = texture2D(ost_Texture0, ost_TexCoord0);\n" : "    vec4 t0 = vec4(1.0);\n";
    s += c.textured[1] ? "    vec4 t1 = texture2D(ost_Texture1, ost_TexCoord1);\n" : "    vec4 t1 = vec4(1.0);\n";
    for (int stage = 0; stage < 2; ++stage) {
        const std::string color = Operation(c.colorOp[stage], Argument(c.colorArg1[stage], stage) + ".rgb",
                                            Argument(c.colorArg2[stage], stage) + ".rgb");
        if (color.empty()) break;  // this stage and the ones after it are off
        std::string alpha = Operation(c.alphaOp[stage], Argument(c.alphaArg1[stage], stage) + ".a",
                                      Argument(c.alphaArg2[stage], stage) + ".a");
        // A disabled alpha operation keeps the alpha of the stages before it while the colour
        // still changes.
        if (alpha.empty()) alpha = "cur.a";
        s += "    cur = vec4(" + color + ", " + alpha + ");\n";
    }
    // With the test off or set to Always, no test is written and u_alphaRef goes unused.
    if (c.alphaTest && static_cast<CompareFunc>(c.alphaFunc) != CompareFunc::Always) {
        // Alpha is rounded onto 0..255, so u_alphaRef is compared in that scale: an alpha of 0.5
        // gives 128.
        s += "    float a = floor(cur.a * 255.0 + 0.5);\n";
        s += std::string("    if (!(") + Compare(c.alphaFunc) + ")) discard;\n";
    }
    s += "    gl_FragColor = cur;\n}\n";
    return s;
}

// Creates and compiles one shader; on failure it copies the info log into errors, deletes the
// shader and leaves shader at 0.
bool Compile(GLenum type, const std::string& source, unsigned& shader, std::string* errors) {
    shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero; at least one byte keeps the copied string
    // terminated when the log is empty.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (errors) *errors = log.data();
    glDeleteShader(shader);
    shader = 0;
    return false;
}

}  // namespace

// Packs every field, masked to its width, into the key: 15 bits per stage and 5 for the alpha
// test, 35 in all, so equal combinations share one cached program.
uint64_t GlCombiner::Key() const {
    uint64_t key = 0;
    auto put = [&key](uint64_t value, int bits) { key = (key << bits) | (value & ((1u << bits) - 1)); };
    for (int stage = 0; stage < 2; ++stage) {
        put(colorOp[stage], 3);
        put(colorArg1[stage], 2);
        put(colorArg2[stage], 2);
        put(alphaOp[stage], 3);
        put(alphaArg1[stage], 2);
        put(alphaArg2[stage], 2);
        put(textured[stage] ? 1 : 0, 1);
    }
    put(alphaTest ? 1 : 0, 1);
    put(alphaFunc, 4);
    return key;
}

GlProgramCache::~GlProgramCache() = default;

// Must succeed before Fixed or LinkPixelShader, since Link refuses to run without the vertex
// shader.
bool GlProgramCache::Create(std::string* errors) { return Compile(GL_VERTEX_SHADER, kVertexSource, vertexShader_, errors); }

void GlProgramCache::Destroy() {
    // Only cached fixed programs are deleted here; pixel shader programs stay with their owners.
    for (auto& entry : fixed_) DeleteProgram(entry.second);
    fixed_.clear();
    if (vertexShader_) glDeleteShader(vertexShader_);
    vertexShader_ = 0;
}

void GlProgramCache::DeleteProgram(GlProgram& program) {
    if (program.program) glDeleteProgram(program.program);
    // Resetting the struct puts the locations back to -1 and the versions to zero, so a deleted
    // program shows as program 0.
    program = GlProgram{};
}

bool GlProgramCache::Link(const std::string& fragmentSource, GlProgram& out, std::string* errors) {
    unsigned fragment = 0;
    // Without a vertex shader, or when the fragment shader does not compile, nothing is created
    // and out keeps its value.
    if (!vertexShader_ || !Compile(GL_FRAGMENT_SHADER, fragmentSource, fragment, errors)) return false;
    const unsigned program = glCreateProgram();
    glAttachShader(program, vertexShader_);
    glAttachShader(program, fragment);
    // Bound before linking, so attributes 0 to 3 are the same in every program and one vertex
    // layout fits all of them.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord0");
    glBindAttribLocation(program, 3, "a_texCoord1");
    glLinkProgram(program);
    // The linked program keeps its code, so the fragment shader can go now; the vertex shader
    // stays attached and alive for the next link.
    glDetachShader(program, fragment);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        if (errors) *errors = log.data();
        glDeleteProgram(program);
        return false;
    }
    // GL gives -1 for a uniform the program lacks or never reads, such as u_alphaFunc in fixed
    // programs; setting a uniform at -1 does nothing.
    out = GlProgram{};
    out.program = program;
    out.transform = glGetUniformLocation(program, "u_transform");
    out.textureMatrix = glGetUniformLocation(program, "u_textureMatrix");
    out.pixelOffset = glGetUniformLocation(program, "u_pixelOffset");
    out.alphaRef = glGetUniformLocation(program, "u_alphaRef");
    out.alphaFunc = glGetUniformLocation(program, "u_alphaFunc");
    // Samplers never change units.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "ost_Texture0"), 0);
    glUniform1i(glGetUniformLocation(program, "ost_Texture1"), 1);
    return true;
}

GlProgram* GlProgramCache::Fixed(const GlCombiner& combiner) {
    const uint64_t key = combiner.Key();
    auto found = fixed_.find(key);
    // A cached entry with program 0 records a combination that failed, so it is not compiled again
    // and keeps returning null.
    if (found != fixed_.end()) return found->second.program ? &found->second : nullptr;
    // The entry is made before linking so that a failure is cached too; the link errors are
    // dropped.
    GlProgram& program = fixed_[key];
    std::string errors;
    if (!Link(FixedFragmentSource(combiner), program, &errors)) return nullptr;
    return &program;
}

bool GlProgramCache::LinkPixelShader(const std::string& text, GlProgram& out, std::string* errors) {
    // A "#version" line of the file's own stays first; otherwise GLSL 1.20.
    std::string version = "#version 120\n", body = text;
    // The directive is taken only when nothing but whitespace comes before it; a #version found
    // later stays in the body.
    const size_t at = body.find("#version");
    if (at != std::string::npos && body.find_first_not_of(" \t\r\n") == at) {
        const size_t end = body.find('\n', at);
        version = body.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        body.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
        // A version on the text's last line gets a newline so the prelude starts on a line of its
        // own.
        if (version.back() != '\n') version += '\n';
    }
    std::string source = version + kFragmentPrelude;
    source += "uniform float u_alphaRef;\nuniform int u_alphaFunc;\n#line 1\n";
    source += body;
    // u_alphaFunc 1 to 7 picks the same comparisons as Compare, in the order of its cases; 0 and
    // any other value let every fragment pass.
    source += R"(
void main() {
    vec4 c = ps_main();
    float a = floor(c.a * 255.0 + 0.5);
    bool pass = true;
    if (u_alphaFunc == 1) pass = false;
    else if (u_alphaFunc == 2) pass = a < u_alphaRef;
    else if (u_alphaFunc == 3) pass = a == u_alphaRef;
    else if (u_alphaFunc == 4) pass = a <= u_alphaRef;
    else if (u_alphaFunc == 5) pass = a > u_alphaRef;
    else if (u_alphaFunc == 6) pass = a != u_alphaRef;
    else if (u_alphaFunc == 7) pass = a >= u_alphaRef;
    if (!pass) discard;
    gl_FragColor = c;
}
)";
    return Link(source, out, errors);
}

}  // namespace OstrinEngine::platform
