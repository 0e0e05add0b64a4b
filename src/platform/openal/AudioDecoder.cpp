// Decision: a sound loaded whole has at most 2^24 frames, declared or, where the header does not
// say, counted before anything is kept; it is held once as 16-bit mono buffers (its one side, or
// its left and its right), which a channel's two sources, placed hard left and hard right, play. A
// module whose length the library answers as endless or beyond any real song plays as a stream of
// unknown length. A module is loaded first in the probe program (ostrin-probe) with
// kModuleLoadCpuSeconds of processor time: the library's loader may walk the whole song (a MOD with
// tempo commands, whose pattern loops can make that walk last minutes), and nothing stops a library
// call once started but the end of its process. One that runs out of time, or that the probe
// refuses for any other reason, is refused; the engine goes on without it. Only where the probe
// program is not there does a module load here unbounded, rather than no music at all.
#include "platform/openal/AudioDecoder.h"

#include <poll.h>
#include <sndfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/openal/ModuleProbe.h"
#include "platform/posix/HelperProcess.h"

namespace OstrinEngine::platform {
namespace {

bool ReadWholeFile(const std::string& name, std::vector<char>& bytes) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// What a source holds, as far as can be told before it is read; 0 for a file that cannot be asked.
uint64_t SourceSize(const AudioSource& source) {
    if (source.data) return source.size;
    struct stat status{};
    return ::stat(source.fileName.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

// libsndfile reads from our copy of the bytes through these.
struct MemoryFile {
    std::vector<char> bytes;
    sf_count_t at = 0;
};

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to += file->at;
    if (whence == SEEK_END) to += size;
    if (to < 0 || to > size) return -1;
    return file->at = to;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, static_cast<sf_count_t>(file->bytes.size()) - file->at));
    if (n == 0) return 0;  // an empty file has no bytes to copy from
    std::memcpy(out, file->bytes.data() + file->at, static_cast<size_t>(n));
    file->at += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

class SndfileDecoder final : public AudioDecoder {
public:
    ~SndfileDecoder() override {
        if (file_) sf_close(file_);
    }

    bool Open(const AudioSource& source, AudioError* error) {
        SF_INFO info{};
        if (source.data) {
            memory_ = std::make_unique<MemoryFile>();
            const char* bytes = static_cast<const char*>(source.data);
            memory_->bytes.assign(bytes, bytes + source.size);
            static SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
            file_ = sf_open_virtual(&io, SFM_READ, &info, memory_.get());
        } else {
            file_ = sf_open(source.fileName.c_str(), SFM_READ, &info);
        }
        if (!file_) {
            *error = sf_error(nullptr) == SF_ERR_SYSTEM ? AudioError::FileOpen : AudioError::FileForm;
            return false;
        }
        if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
            *error = AudioError::Format;
            return false;
        }
        rate_ = info.samplerate;
        channels_ = info.channels;
        frames_ = info.frames;
        return true;
    }

    size_t ReadStereo(int16_t* out, size_t frames) override {
        const sf_count_t read = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
        if (read <= 0) return 0;
        const size_t n = static_cast<size_t>(read);
        if (channels_ == 1) {
            for (size_t i = n; i-- > 0;) out[2 * i] = out[2 * i + 1] = out[i];
        }
        return n;
    }

    bool Seek(int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) == frame; }

private:
    SNDFILE* file_ = nullptr;
    std::unique_ptr<MemoryFile> memory_;
};

enum class ModuleProbe { Loaded, NotAModule, TooSlow, Ended, NotRun };

bool probeModules = true;

// Sends all of `size` bytes; false where the probe has gone.
bool SendAll(int socket, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = send(socket, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The probe program, started once and kept for the modules after: a start costs far more than a
// small module's load. It is tied to the thread that started it, so a load from another thread
// starts it anew. A probe that runs out of time has ended; the next load starts another.
class ModuleProber {
public:
    ModuleProbe Probe(const std::vector<char>& bytes, double* seconds) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (starter_ != std::this_thread::get_id()) Stop();
        if (socket_ < 0 && !Start()) return ModuleProbe::NotRun;
        const ModuleProbeRequest request{bytes.size()};
        ModuleProbeAnswer answer;
        size_t got = 0;
        // The probe reads the whole request before it loads, so a send fails only where it has
        // gone meanwhile (ended from outside, or with a thread of the same number that started
        // it): the request goes once more, to a new one. A new one that takes it no further has
        // refused it.
        if (!SendAll(socket_, &request, sizeof request) || !SendAll(socket_, bytes.data(), bytes.size())) {
            Stop();
            if (!Start()) return ModuleProbe::NotRun;
            if (!SendAll(socket_, &request, sizeof request) || !SendAll(socket_, bytes.data(), bytes.size())) {
                Stop();
                return ModuleProbe::Ended;
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kModuleLoadWallSeconds);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd wait{socket_, POLLIN, 0};
            const int ready = poll(&wait, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = read(socket_, reinterpret_cast<char*>(&answer) + got, sizeof answer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (got == sizeof answer) break;
        }
        if (got != sizeof answer) {
            Stop();
            return ModuleProbe::TooSlow;
        }
        if (!answer.loaded) return ModuleProbe::NotAModule;
        *seconds = answer.seconds;
        return ModuleProbe::Loaded;
    }

private:
    bool Start() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        const std::string program =
            posix::HelperProgram("ostrin-probe", "modules load in the game, with no bound on their time");
        const bool started = probe_.Start(program, {std::to_string(kModuleLoadCpuSeconds)}, ends[1]);
        close(ends[1]);
        if (!started) {
            close(ends[0]);
            return false;
        }
        socket_ = ends[0];
        starter_ = std::this_thread::get_id();
        return true;
    }

    void Stop() {
        probe_.Stop();
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
    }

    std::mutex mutex_;
    posix::HelperProcess probe_;
    int socket_ = -1;
    std::thread::id starter_;
};

// Loads the module in the probe program, which the kernel stops after its share of processor time
// (a machine's load does not change the verdict; the wall-clock bound is for a probe that waits
// on something); *seconds is the length the library answered.
ModuleProbe ProbeModule(const std::vector<char>& bytes, double* seconds) {
    // Never destroyed: a load may come while the process ends; the probe ends with the game.
    static ModuleProber* const prober = new ModuleProber;
    return prober->Probe(bytes, seconds);
}

// A module refused at its load is named on standard error, with the reason.
void TellRefused(const AudioSource& source, const char* why) {
    const std::string name = !source.name.empty() ? source.name : !source.fileName.empty() ? source.fileName : "from memory";
    const std::string line = "Module " + name + " refused: " + why + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

class ModuleDecoder final : public AudioDecoder {
public:
    bool Open(const AudioSource& source, int rate, AudioError* error) {
        // Not read at all: the probe would refuse it, and the game loads no module it has not.
        if (SourceSize(source) > kMostProbedModuleBytes) {
            TellRefused(source, "it is larger than the 2 GiB a module may have");
            *error = AudioError::FileForm;
            return false;
        }
        std::vector<char> bytes;
        if (source.data) {
            const char* data = static_cast<const char*>(source.data);
            bytes.assign(data, data + source.size);
        } else if (!ReadWholeFile(source.fileName, bytes)) {
            *error = AudioError::FileOpen;
            return false;
        }
        double seconds = 0.0;
        const ModuleProbe probe = probeModules ? ProbeModule(bytes, &seconds) : ModuleProbe::NotRun;
        if (probe != ModuleProbe::Loaded && probe != ModuleProbe::NotRun) {
            const char* why = probe == ModuleProbe::TooSlow ? "the module library's load took longer than the engine allows"
                              : probe == ModuleProbe::Ended ? "the module probe ended before it read the module"
                                                            : "the module library cannot read it";
            TellRefused(source, why);
            *error = AudioError::FileForm;
            return false;
        }
        try {
            // Where no child could be made, the load runs here unbounded rather than no music at all.
            module_ = std::make_unique<openmpt::module_ext>(bytes, log_, ModuleControls());
            interactive_ = static_cast<openmpt::ext::interactive*>(module_->get_interface(openmpt::ext::interactive_id));
            if (probe == ModuleProbe::NotRun) seconds = module_->get_duration_seconds();
        } catch (const std::exception&) {
            *error = AudioError::FileForm;
            return false;
        }
        rate_ = rate;
        channels_ = 2;
        const int64_t frames = ModuleFramesAt(seconds, rate);
        // One that never ends plays as a stream that does not say its length.
        endless_ = frames < 0;
        frames_ = endless_ ? kUnknownFrames : frames;
        return true;
    }

    size_t ReadStereo(int16_t* out, size_t frames) override {
        return module_->read_interleaved_stereo(rate_, frames, out);
    }

    bool Seek(int64_t frame) override {
        // The library finds a time by playing its way there, which in pattern data too complex
        // to measure can take minutes: such a module moves by time only to its start.
        if (endless_ && frame != 0) return false;
        module_->set_position_seconds(static_cast<double>(frame) / rate_);
        ReapplyChannelVolumes();
        return true;
    }

    int OrderCount() const override { return module_->get_num_orders(); }

    bool CurrentOrderRow(int* order, int* row) const override {
        *order = module_->get_current_order();
        *row = module_->get_current_row();
        return true;
    }

    int64_t SeekOrderRow(int order, int row) override {
        if (order < 0 || order >= module_->get_num_orders() || row < 0) return -1;
        const double seconds = module_->set_position_order_row(order, row);
        ReapplyChannelVolumes();
        return ModuleFramesAt(seconds, rate_);
    }

    void SetAmplification(float amplify) override {
        // Linear about the module's own level: 100 doubles it, 0 is silence (-120 dB).
        const double gain = std::clamp(amplify, 0.0f, 100.0f) / 50.0;
        const double millibel = gain > 1e-6 ? 2000.0 * std::log10(gain) : -12000.0;
        module_->set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL, static_cast<std::int32_t>(millibel));
    }

    bool SetChannelVolume(int channel, float volume) override {
        if (!interactive_ || channel < 0 || channel >= module_->get_num_channels()) return false;
        channelVolumes_[channel] = std::clamp(volume, 0.0f, 1.0f);
        interactive_->set_channel_volume(channel, channelVolumes_[channel]);
        return true;
    }

    bool GetChannelVolume(int channel, float* volume) const override {
        if (!interactive_ || channel < 0 || channel >= module_->get_num_channels()) return false;
        *volume = static_cast<float>(interactive_->get_channel_volume(channel));
        return true;
    }

private:
    // A move may reset the player's channels; the volumes set are the module's until changed.
    void ReapplyChannelVolumes() {
        for (const auto& [channel, volume] : channelVolumes_) interactive_->set_channel_volume(channel, volume);
    }

    std::map<int, float> channelVolumes_;
    bool endless_ = false;
    std::ostringstream log_;  // the decoder's chatter is not ours to print
    std::unique_ptr<openmpt::module_ext> module_;
    openmpt::ext::interactive* interactive_ = nullptr;
};

}  // namespace

int64_t ModuleFramesAt(double seconds, int rate) {
    if (!(seconds >= 0.0 && seconds <= kMostModuleSeconds) || rate <= 0) return -1;
    return static_cast<int64_t>(seconds * rate);
}

bool DecodeWhole(AudioDecoder& decoder, int64_t maxFrames, std::vector<int16_t>& pcm, AudioError* error) {
    constexpr size_t kBlock = 4096;
    std::vector<int16_t> block(kBlock * 2);
    int64_t frames = decoder.Frames();
    if (frames < 0 || frames == AudioDecoder::kUnknownFrames) {
        // The header does not say: count without keeping, up to the bound.
        frames = 0;
        for (size_t read; (read = decoder.ReadStereo(block.data(), kBlock)) > 0;) {
            frames += static_cast<int64_t>(read);
            if (frames > maxFrames) break;
        }
        if (frames <= maxFrames && !decoder.Seek(0)) {
            *error = AudioError::FileForm;
            return false;
        }
    }
    if (frames > maxFrames) {
        *error = AudioError::Memory;
        return false;
    }
    const size_t bound = static_cast<size_t>(maxFrames) * 2;
    pcm.clear();
    pcm.reserve(static_cast<size_t>(frames) * 2);
    for (size_t read; (read = decoder.ReadStereo(block.data(), kBlock)) > 0;) {
        // A file may hold more than it declares; growth stops at the bound all the same.
        const size_t needed = pcm.size() + read * 2;
        if (needed > bound) {
            pcm.clear();
            pcm.shrink_to_fit();
            *error = AudioError::Memory;
            return false;
        }
        if (needed > pcm.capacity()) pcm.reserve(std::min(std::max(needed, pcm.capacity() * 2), bound));
        pcm.insert(pcm.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(read * 2));
    }
    if (pcm.empty()) {
        *error = AudioError::FileForm;
        return false;
    }
    return true;
}

std::unique_ptr<AudioDecoder> OpenSoundFile(const AudioSource& source, AudioError* error) {
    auto decoder = std::make_unique<SndfileDecoder>();
    if (!decoder->Open(source, error)) return nullptr;
    return decoder;
}

void ProbeModules(bool probe) { probeModules = probe; }

std::unique_ptr<AudioDecoder> OpenModule(const AudioSource& source, int rate, AudioError* error) {
    auto decoder = std::make_unique<ModuleDecoder>();
    if (!decoder->Open(source, rate, error)) return nullptr;
    return decoder;
}

}  // namespace OstrinEngine::platform
