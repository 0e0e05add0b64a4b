// Decision: a sound loaded whole has at most 2^24 frames, declared or, where the header does not
// say, counted before anything is kept; it is held once as 16-bit mono buffers (its one side, or
// its left and its right), which a channel's two sources, placed hard left and hard right, play. A
// module whose length the library answers as endless or beyond any real song plays as a stream of
// unknown length.
#include "platform/openal/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <sstream>
#include <vector>

namespace OstrinEngine::platform {
namespace {

bool ReadWholeFile(const std::string& name, std::vector<char>& bytes) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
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

// A time the module library answers, as frames at `rate`; -1 where it is no time the engine can
// count in frames (the library answers +inf for a module that never ends, and a damaged one may
// give NaN or a count beyond any real song).
int64_t FramesAt(double seconds, int rate) {
    constexpr double kMostFrames = double(int64_t{1} << 48);  // thousands of years of sound
    const double frames = seconds * rate;
    if (!std::isfinite(frames) || frames < 0.0 || frames >= kMostFrames) return -1;
    return static_cast<int64_t>(frames);
}

class ModuleDecoder final : public AudioDecoder {
public:
    bool Open(const AudioSource& source, int rate, AudioError* error) {
        std::vector<char> bytes;
        if (source.data) {
            const char* data = static_cast<const char*>(source.data);
            bytes.assign(data, data + source.size);
        } else if (!ReadWholeFile(source.fileName, bytes)) {
            *error = AudioError::FileOpen;
            return false;
        }
        try {
            module_ = std::make_unique<openmpt::module_ext>(bytes, log_);
            interactive_ = static_cast<openmpt::ext::interactive*>(module_->get_interface(openmpt::ext::interactive_id));
        } catch (const std::exception&) {
            *error = AudioError::FileForm;
            return false;
        }
        rate_ = rate;
        channels_ = 2;
        const int64_t frames = FramesAt(module_->get_duration_seconds(), rate);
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
        return FramesAt(seconds, rate_);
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

std::unique_ptr<AudioDecoder> OpenModule(const AudioSource& source, int rate, AudioError* error) {
    auto decoder = std::make_unique<ModuleDecoder>();
    if (!decoder->Open(source, rate, error)) return nullptr;
    return decoder;
}

}  // namespace OstrinEngine::platform
