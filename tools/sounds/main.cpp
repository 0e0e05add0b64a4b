// Makes the sample game's sounds into its Data folder, synthesized as 16-bit mono PCM WAV
// files: a music loop, a click, a pick-up chime and a short voice line (a hummed tone pattern).
//
//   ostrin-sounds <game folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/CommandLine.h"

namespace {

constexpr int kRate = 22050;
constexpr float kPi = 3.14159265f;

using Samples = std::vector<float>;  // -1..1

void PutLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool WriteWav(const std::filesystem::path& path, const Samples& samples) {
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::string wav = "RIFF";
    PutLittle(wav, 36 + dataSize, 4);
    wav += "WAVEfmt ";
    PutLittle(wav, 16, 4);
    PutLittle(wav, 1, 2);  // PCM
    PutLittle(wav, 1, 2);  // mono
    PutLittle(wav, kRate, 4);
    PutLittle(wav, kRate * 2, 4);
    PutLittle(wav, 2, 2);
    PutLittle(wav, 16, 2);
    wav += "data";
    PutLittle(wav, dataSize, 4);
    for (float sample : samples) {
        const auto value = static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        PutLittle(wav, static_cast<uint16_t>(value), 2);
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    return static_cast<bool>(out);
}

float NoteFrequency(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

// Adds a note with a quick attack and an exponential decay; partials give it a little body.
void AddNote(Samples& out, float start, float length, float frequency, float level, float decay) {
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(length * kRate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float envelope = std::min(1.0f, t * 200.0f) * std::exp(-t * decay) *
                               std::min(1.0f, (length - t) * 100.0f);  // no click at the end
        const float phase = 2 * kPi * frequency * t;
        out[first + i] += level * envelope * (std::sin(phase) + 0.3f * std::sin(2 * phase) + 0.1f * std::sin(3 * phase));
    }
}

// Eight seconds at 120 beats a minute in A minor: a bass per bar and an arpeggio in eighths.
// Every note ends inside the loop, so it repeats without a seam.
Samples Music() {
    Samples out(static_cast<size_t>(8 * kRate), 0.0f);
    const int roots[4] = {-24, -28, -31, -26};  // A, F, D, E two octaves down
    const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-7, -4, 0}, {-5, -1, 2}};
    for (int bar = 0; bar < 4; ++bar) {
        AddNote(out, bar * 2.0f, 1.9f, NoteFrequency(roots[bar]), 0.30f, 1.2f);
        for (int step = 0; step < 8; ++step) {
            const int note = chords[bar][step % 3] + (step >= 4 ? 12 : 0);
            AddNote(out, bar * 2.0f + step * 0.25f, 0.24f, NoteFrequency(note), 0.12f, 6.0f);
        }
    }
    return out;
}

Samples Click() {
    Samples out(static_cast<size_t>(0.04f * kRate), 0.0f);
    uint32_t noise = 12345;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        noise = noise * 1664525u + 1013904223u;
        const float white = static_cast<float>(noise >> 8) / (1 << 24) * 2.0f - 1.0f;
        out[i] = std::exp(-t * 150.0f) * (0.5f * std::sin(2 * kPi * 1800.0f * t) + 0.3f * white);
    }
    return out;
}

// Two rising notes, a fifth apart.
Samples PickUp() {
    Samples out(static_cast<size_t>(0.35f * kRate), 0.0f);
    AddNote(out, 0.0f, 0.12f, NoteFrequency(7), 0.35f, 8.0f);
    AddNote(out, 0.1f, 0.25f, NoteFrequency(14), 0.35f, 8.0f);
    return out;
}

// The six "syllables" of "Hello there, traveller": a voiced buzz with a falling pitch, shaped
// by two resonances, so it reads as speech-like in the game without being words.
Samples Voice() {
    Samples out(static_cast<size_t>(1.9f * kRate), 0.0f);
    const float syllables[][3] = {{0.05f, 0.16f, 170.0f}, {0.23f, 0.26f, 200.0f}, {0.52f, 0.32f, 160.0f},
                                  {0.98f, 0.18f, 180.0f}, {1.18f, 0.16f, 165.0f}, {1.36f, 0.40f, 140.0f}};
    float low = 0, band = 0, phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float level = 0, pitch = 150;
        for (const auto& s : syllables) {
            if (t >= s[0] && t < s[0] + s[1]) {
                level = std::sin(kPi * (t - s[0]) / s[1]);
                pitch = s[2] * (1.0f - 0.2f * (t - s[0]) / s[1]);
            }
        }
        phase += pitch / kRate;
        phase -= std::floor(phase);
        const float buzz = 2.0f * phase - 1.0f;
        // A state-variable filter round 700 Hz gives the buzz a vowel colour.
        const float f = 2.0f * std::sin(kPi * 700.0f / kRate);
        low += f * band;
        band += f * (buzz - low - 0.5f * band);
        out[i] = 0.5f * level * band;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: ostrin-sounds GAME_FOLDER\n"
        "Makes the sample game's music, sounds and voice line into GAME_FOLDER/Data as WAV files.\n";
    if (const auto status = OstrinEngine::tools::CheckOptions(argc, argv, usage)) return *status;
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "Data";
    const std::pair<const char*, Samples> sounds[] = {
        {"Music/Theme.wav", Music()},
        {"Sounds/Click.wav", Click()},
        {"Sounds/PickUp.wav", PickUp()},
        {"Voices/Hello.wav", Voice()},
    };
    for (const auto& [file, samples] : sounds) {
        if (!WriteWav(data / file, samples)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (data / file).c_str());
            return 1;
        }
    }
    return 0;
}
