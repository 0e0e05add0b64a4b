// ostrin-fuzz-seeds FOLDER: writes the seed corpora of the fuzz targets that need files made by
// a program (pictures, sounds, videos, packs, particle files), each into FOLDER/<target>/. The
// corpora in tests/fuzz/corpus were made with it; the hand-written seeds live there only.
#include <FreeImage.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/ParticleFiles.h"
#include "TestVideoWriter.h"
#include "scene/particles/ParticleSystem.h"
#include "script/ScriptPackKeys.h"
#include "script/ScriptPackWriter.h"

namespace {

using namespace OstrinEngine;
namespace fs = std::filesystem;

// The same marker SplitParts looks for: a seed is a first file followed by "marker NAME\n" and
// that file's bytes, so the newline ahead of each name belongs to the marker and no part's bytes
// end with it.
const std::string kMarker = "\n--8<-- ";

// Set once by main from the command line before any generator runs; every seed and temporary file
// goes under it.
fs::path g_root;

// Makes the target's folder and any folders inside the name, then writes the bytes as they are.
// These filesystem calls throw on failure, which ends the program.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path path = g_root / target / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 32-bit picture whose pixels (0xAARRGGBB) come from `pixel`, as PNG bytes.
template <class Pixel>
std::string Png(int width, int height, Pixel pixel) {
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap, height - 1 - y));
        for (int x = 0; x < width; ++x) row[x] = pixel(x, y);
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, PNG_Z_BEST_COMPRESSION);
    BYTE* bytes = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &bytes, &size);
    // The acquired bytes belong to the memory stream, so they are copied out before it is closed.
    std::string png(reinterpret_cast<const char*>(bytes), size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return png;
}

std::string Sound(int format, int channels, double seconds) {
    // libsndfile writes to a path, so the sound goes through a temporary file that is read back
    // and removed.
    const fs::path path = g_root / "sound.tmp";
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A format this libsndfile cannot write gives an empty seed rather than stopping the run.
    if (!file) return "";
    // The fraction is dropped: 0.05 seconds at 11025 Hz is 551.25, so 551 frames.
    const auto frames = static_cast<sf_count_t>(seconds * info.samplerate);
    std::vector<float> pcm(static_cast<size_t>(frames * channels));
    // i / channels is the frame number, so both samples of a stereo frame hold the same value.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.5f * static_cast<float>(std::sin(0.25 * static_cast<double>(i / channels)));
    sf_writef_float(file, pcm.data(), frames);
    sf_close(file);
    std::string bytes = ReadFile(path);
    fs::remove(path);
    return bytes;
}

// A four-channel module of two orders, one looped square-wave note each.
std::string Module() {
    std::string mod(20, '\0');
    mod.replace(0, 4, "seed");
    std::string sample(30, '\0');
    sample[23] = 16;  // length in words
    sample[25] = 64;  // volume
    sample[29] = 16;  // loop length in words
    mod += sample;
    // Thirty more empty sample records, thirty-one in all, as the "M.K." form expects.
    for (int i = 1; i < 31; ++i) mod += std::string(30, '\0');
    mod += char(2);
    mod += char(127);
    // Order 0 plays pattern 0 and order 1 plays pattern 1, matching the two patterns written
    // below.
    std::string order(128, '\0');
    order[1] = 1;
    mod += order + "M.K.";
    for (int p = 0; p < 2; ++p) {
        // 64 rows of 4 channels at 4 bytes a note gives 1024 bytes. Each row is 16 bytes, so row
        // 16 begins at byte 256.
        std::string pattern(64 * 4 * 4, '\0');
        // Period 428 is split across bytes 0 and 1, and sample 1 goes in the upper half of byte 2.
        pattern[0] = char(428 >> 8);
        pattern[1] = char(428 & 0xFF);
        pattern[2] = char(0x10);
        pattern[16 * 16 + 2] = char(0x0F);  // a speed change on row 16
        pattern[16 * 16 + 3] = char(3);
        mod += pattern;
    }
    // 32 bytes, the 16 words the sample record gives as its length. The first half is high and the
    // second half is low, so the sample is one cycle of a square wave.
    for (int i = 0; i < 32; ++i) mod += char(i < 16 ? 100 : -100);
    return mod;
}

std::string Video(int width, int height, int frames, bool alpha) {
    videogen::TestVideo video = videogen::StandardTestVideo(alpha, frames);
    video.width = width;
    video.height = height;
    // A keyframe every second frame, so even the three-frame seed has more than one.
    video.keyframeInterval = 2;
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed encoding is reported, but whatever bytes it left, possibly none, are still written
    // as the seed.
    if (!videogen::EncodeTestVideo(video, &bytes, &error)) std::fprintf(stderr, "video: %s\n", error.c_str());
    return std::string(bytes.begin(), bytes.end());
}

// The spline path file: steps, closed flag, origin, then the points.
std::string SplinePath() {
    testing::ByteWriter w;
    w.U32(8).U8(1).F32(10.0f).F32(10.0f);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {40, 12}, {44, 40}, {12, 44}}) w.I32(x).I32(y);
    // 4 + 1 + 8 bytes of header plus four points of two 32-bit values each: 45 bytes.
    return w.bytes;
}

void Particles() {
    // Emitting from an image and moving along a path drawn in a picture.
    qimParticleSystemInfo info;
    // Defaults first, so every field not set below holds a value the writer accepts.
    qimParticleSystem::SetDefaults(info);
    info.eLifetime = -1.0f;
    info.ePartLimit = 50;
    info.eEmitterType = EMITTER_IMAGE;
    info.eMoveType = MOVE_TRACE;
    info.eEmission.points[0].value = 200.0f;
    info.eMoveSpeed.points[0].value = 40.0f;
    info.pLifeMin.points[0].value = 0.5f;
    info.pLifeMax.points[0].value = 1.0f;
    info.eSpeedMax.points[0].value = 30.0f;
    info.pSize.points[0].value = 1.0f;
    info.pAlpha.points[0].value = 255.0f;
    info.pColor.count = 2;
    info.pColor.points[0] = {0x00FF8040u, 0.0f};
    info.pColor.points[1] = {0x004080FFu, 1.0f};
    // snprintf stops at the size of the field. These names must match the part names below:
    // "emit.png" sits at the folder root, and the path is found as "Data/Particles/path.png".
    std::snprintf(info.emitterImage, sizeof info.emitterImage, "emit.png");
    std::snprintf(info.movePath, sizeof info.movePath, "path.png");
    const std::string emitter = Png(8, 8, [](int x, int y) { return (x + y) % 3 ? 0xFFFFFFFFu : 0u; });
    // A square path of black pixels with its start in magenta and one crossing in red.
    const std::string path = Png(12, 12, [](int x, int y) {
        // True on columns 2 and 9 and on rows 2 and 9 between 2 and 9: the outline of an 8-by-8
        // square.
        const bool edge = (x == 2 || x == 9) && y >= 2 && y <= 9 ? true : (y == 2 || y == 9) && x >= 2 && x <= 9;
        // The corner is checked before the edge, so magenta replaces black there.
        if (x == 2 && y == 2) return 0xFFFF00FFu;
        if (x == 9 && y == 5) return 0xFFFF0000u;
        return edge ? 0xFF000000u : 0u;
    });
    Write("fuzz_particles", "trace.bin",
          qimParticleSystem::WriteSPSF(info) + kMarker + "emit.png\n" + emitter + kMarker + "Data/Particles/path.png\n" + path);
    // Bouncing, then along a spline path file.
    info.eEmitterType = EMITTER_RECT;
    info.eMoveType = MOVE_SPLINE;
    std::snprintf(info.movePath, sizeof info.movePath, "loop.spl");
    Write("fuzz_particles", "spline.bin",
          qimParticleSystem::WriteSPSF(info) + kMarker + "Data/Particles/loop.spl\n" + SplinePath());
    Write("fuzz_particles", "version10.bin", testing::SampleVersion10("SPS1"));
}

void ScriptPacks() {
    const fs::path path = g_root / "pack.tmp";
    // Each pack is written to a temporary file, read back and removed. Errors from the writer are
    // gathered but not checked.
    auto pack = [&](const CScriptPackKeys& keys, const std::vector<std::pair<std::string, std::string>>& scripts) {
        CScriptPackWriter writer(keys);
        std::string error;
        writer.Open(path.string(), &error);
        for (const auto& [name, source] : scripts) writer.AddScript(CScriptPackWriter::EntryNameFor(name), source, &error);
        writer.Close(&error);
        std::string bytes = ReadFile(path);
        fs::remove(path);
        return bytes;
    };
    Write("fuzz_script_pack", "scripts.bin",
          pack(CScriptPackKeys::Defaults(),
               {{"Data/Scripts/InitGame.lua", "dofile('Data/Scripts/Levels/Room.lua')\nstarted = (started or 0) + 1"},
                {"Data/Scripts/Levels/Room.lua", "room = { name = 'Room', items = { 'key', 'lamp' } }"},
                {"Extras/Data/Scripts/Bonus.lua", "bonus = true"}}));
    CScriptPackKeys keys;
    keys.entryPassword = "seed entry";
    keys.keySecret = "seed secret";
    keys.saltHex = "00112233445566778899aabbccddeeff";
    keys.ivHex = "0f0e0d0c0b0a09080706050403020100";
    keys.stringPassPhrase = "seed phrase";
    // The "keys" part repeats, in key = value lines, the same values the pack was written with,
    // followed by a separate "string" part.
    Write("fuzz_script_pack", "keys.bin",
          pack(keys, {{"Data/Scripts/InitGame.lua", "answer = 42"}}) + kMarker + "keys\n" +
              "# seed keys\nentry_password = seed entry\nkey_secret = seed secret\n"
              "key_salt = 00112233445566778899aabbccddeeff\nkey_iv = 0f0e0d0c0b0a09080706050403020100\n"
              "string_pass_phrase = seed phrase\n" + kMarker + "string\n" + "00FF");
}

void Sounds() {
    Write("fuzz_sound", "mono.wav", Sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.05));
    Write("fuzz_sound", "stereo.aiff", Sound(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 0.02));
    Write("fuzz_sound", "tone.flac", Sound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 0.1));
    Write("fuzz_sound", "tone.ogg", Sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 0.1));
    Write("fuzz_module", "tune.mod", Module());
    // Not the modules of StallingModules.h: the target loads in its own process, where they would
    // run for minutes; the probe that refuses them has its run test (ModuleProbeRunTest).
}

void Videos() {
    Write("fuzz_video", "colour.ogv", Video(32, 16, 3, false));
    Write("fuzz_video", "alpha.ogv", Video(16, 16, 2, true));
}

void Resources() {
    // Each filename the script names is supplied as a part below. The font's page "p.png" is the
    // picture the fuzz environment writes for itself, so no part carries it, and ScopedFiles would
    // refuse one.
    const std::string script =
        "Texture T { filename = t.png resgroup = 1 }\n"
        "Sprite S { texture = T rect = 0,0,8,8 hotspot = 4,4 color = FF80FF80 }\n"
        "Animation A : S { frames = 2 fps = 4 mode = PINGPONG,LOOP }\n"
        "Font F { filename = f.fnt tracking = 1 }\n"
        "Target Off { size = 32, 16 }\n"
        "Distortion D { texture = T rect = 0,0,8,8 mesh = 3,3 }\n"
        "Sound E { filename = e.wav }\n"
        "Music M { filename = m.mod amplify = 60 }\n"
        "Stream O { filename = o.ogg }\n"
        "Particle P { filename = p.psi sprite = S }\n"
        "StringTable Strings { filename = Strings.txt }\n"
        "Resource R { filename = Data\\Raw\\r.bin }\n";
    const std::string font =
        "info face=\"Seed\" size=8\ncommon lineHeight=8 base=6 scaleW=16 scaleH=16 pages=1\n"
        "page id=0 file=\"p.png\"\nchars count=2\n"
        "char id=65 x=0 y=0 width=4 height=6 xoffset=0 yoffset=1 xadvance=5 page=0\n"
        "char id=98 x=4 y=0 width=4 height=6 xoffset=0 yoffset=1 xadvance=5 page=0\n";
    testing::ByteWriter particle;
    particle.U32(0).I32(40).F32(-1.0f).F32(0.5f).F32(1.0f).F32(0.0f).F32(3.0f).U32(0);
    for (float value : {10.0f, 20.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.1f, 0.0f, 1.0f, 0.0f,
                        1.0f, 0.5f, 0.2f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.1f, 0.1f})
        particle.F32(value);
    Write("fuzz_resources", "kinds.bin",
          script + kMarker + "t.png\n" + Png(8, 8, [](int x, int y) { return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 30); }) +
              kMarker + "f.fnt\n" + font + kMarker + "e.wav\n" + Sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.01) +
              kMarker + "m.mod\n" + Module() + kMarker + "o.ogg\n" + Sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 0.05) +
              kMarker + "p.psi\n" + particle.bytes + kMarker + "Strings.txt\n" +
              "[OSTSTRINGTABLE]\nKEY = \"seed\"\n" + kMarker + "Data/Raw/r.bin\n" + std::string("\x00\x01raw", 5));
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one folder is required; anything else is a usage error with exit code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrin-fuzz-seeds FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    fs::create_directories(g_root);
    // Each generator writes only into its own target folders. Temporary files sit directly in the
    // root and are removed again.
    Particles();
    ScriptPacks();
    Sounds();
    Videos();
    Resources();
    return 0;
}
