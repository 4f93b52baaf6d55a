#include "cdcontrol/EncoderStream.h"

#include "cdcontrol/EncoderSettingsFile.h"
#include "components/oggout/OggOut.h"
#include "components/tags/Tags.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace trakkon {

using namespace bladeenc;

int BitrateKbps(int index) {
    static constexpr int kTable[] = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                     96, 112, 128, 144, 160, 192, 224, 256, 320};
    if (index < 0 || index >= static_cast<int>(std::size(kTable)))
        return 192;
    return kTable[index];
}

BE_CONFIG MakeMp3Config(const StreamSettings& s) {
    BE_CONFIG config;
    std::memset(&config, 0, sizeof config);
    config.dwConfig = BE_CONFIG_LAME;
    BE_CONFIG_LHV1& c = config.format.LHV1;
    c.dwStructVersion = 1;
    c.dwStructSize = sizeof(BE_CONFIG);
    c.dwSampleRate = 44100;
    c.dwReSampleRate = static_cast<std::uint32_t>(s.mp3SampleRate);
    c.nMode = s.channelMode;
    c.dwBitrate = static_cast<std::uint32_t>(BitrateKbps(s.bitrateIndex));
    c.dwMaxBitrate = static_cast<std::uint32_t>(BitrateKbps(s.maxBitrateIndex));
    c.nPreset = s.preset;
    c.dwMpegVersion = s.mp3SampleRate >= 32000 ? 1 : 0;
    c.bCRC = 1;
    c.bOriginal = 1;
    if (s.vbrMode != 0) {
        c.bWriteVBRHeader = 0;
        c.bEnableVBR = 1;
        c.nVBRQuality = s.vbrQuality;
        c.nVbrMethod = s.vbrMode - 1;
    }
    c.bNoRes = 1;
    return config;
}

namespace {

class Library {
public:
    ~Library() { Unload(); }
    bool Load(const std::string& path) {
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle_ != nullptr;
    }
    template <class Fn> Fn Symbol(const char* name) const {
        return handle_ ? reinterpret_cast<Fn>(::dlsym(handle_, name)) : nullptr;
    }
    void Unload() {
        if (handle_)
            ::dlclose(handle_);
        handle_ = nullptr;
    }
    void* Handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

// The first reason a stream's file is incomplete; written by the encoder
// thread, read by the rip thread.
class FailureNote {
public:
    void Set(const std::string& why) {
        std::lock_guard lock(mutex_);
        if (!failed_.load()) {
            why_ = why;
            failed_ = true;
        }
    }
    void SetErrno(int error) { Set(std::strerror(error ? error : EIO)); }
    bool Failed() const { return failed_.load(); }
    std::string Text() const {
        std::lock_guard lock(mutex_);
        return why_;
    }

private:
    mutable std::mutex mutex_;
    std::string why_;
    std::atomic<bool> failed_{false};
};

// Bytes of the MPEG audio frame whose header starts h, or 0 when h is not
// a layer III frame header.
size_t Mp3FrameBytes(const std::uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1)
        return 0;
    const int version = (h[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    static constexpr int kMpeg1[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                     112, 128, 160, 192, 224, 256, 320};
    static constexpr int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr int kRates[] = {44100, 48000, 32000};
    if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const int kbps = version == 3 ? kMpeg1[bitrateIndex] : kMpeg2[bitrateIndex];
    int rate = kRates[rateIndex];
    if (version == 2)
        rate /= 2;
    else if (version == 0)
        rate /= 4;
    const int perFrame = version == 3 ? 144000 : 72000;
    return static_cast<size_t>(perFrame * kbps / rate + padding);
}

class Mp3Stream final : public EncoderStream {
public:
    Mp3Stream(StreamSettings s, std::string dir) : s_(std::move(s)), dir_(std::move(dir)) {}
    ~Mp3Stream() override {
        if (stream_ && closeStream_)
            closeStream_(stream_);
        if (file_)
            std::fclose(file_);
    }

    bool Load() override {
        if (!lib_.Load(dir_ + kMp3LibraryName))
            return false;
        init_ = lib_.Symbol<BEINITSTREAM>("beInitStream");
        encode_ = lib_.Symbol<BEENCODECHUNK>("beEncodeChunk");
        deinit_ = lib_.Symbol<BEDEINITSTREAM>("beDeinitStream");
        closeStream_ = lib_.Symbol<BECLOSESTREAM>("beCloseStream");
        writeVbr_ = lib_.Symbol<BEWRITEVBRHEADER>("beWriteVBRHeader");
        return init_ && encode_ && deinit_ && closeStream_ && writeVbr_;
    }

    int Open() override {
        file_ = std::fopen(s_.outputPath.c_str(), "w+b");
        if (!file_) {
            failure_.SetErrno(errno);
            return 0;
        }
        // The encoder keeps room for the header frame at the start of the
        // stream; when no header will be written into it (vbrmethod=0) that
        // frame is left out of the file rather than left blank.
        EncoderSettingsFile settings(EncoderSettingsPath(dir_));
        settings.Load();
        writeHeader_ = settings.Get("vbrmethod") != 0;
        skipBytes_ = 0;
        headerPending_ = writeHeader_ ? 0 : 4;
        BE_CONFIG config = MakeMp3Config(s_);
        std::uint32_t samples = 0, bufferSize = 0;
        if (init_(&config, &samples, &bufferSize, &stream_) != BE_ERR_SUCCESSFUL) {
            stream_ = 0;
            return 0;
        }
        out_.resize(bufferSize);
        return static_cast<int>(samples);
    }

    void Encode(const std::int16_t* values, int count) override {
        if (failure_.Failed())
            return;
        std::uint32_t produced = 0;
        if (encode_(stream_, static_cast<std::uint32_t>(count), values, out_.data(), &produced) !=
            BE_ERR_SUCCESSFUL) {
            failure_.Set("the MP3 encoder failed");
            return;
        }
        Write(out_.data(), produced);
    }

    void Close() override {
        if (stream_)
            Finish();
        if (file_) {
            if (std::fclose(file_) != 0)
                failure_.SetErrno(errno);
            file_ = nullptr;
        }
        lib_.Unload();
        if (failure_.Failed())
            return;
        if (TagOpenFile(s_.outputPath.c_str())) {
            // An unknown year (0) gets no year frame at all.
            const std::string year = s_.tags.year > 0 ? std::to_string(s_.tags.year) : "";
            // Nor does an unknown track number (0) get a track frame.
            const std::string track =
                s_.tags.trackNumber > 0 ? std::to_string(s_.tags.trackNumber) : "";
            if (!TagWriteFields(s_.tags.title.c_str(), s_.tags.artist.c_str(),
                                s_.tags.album.c_str(), s_.tags.comment.c_str(),
                                s_.tags.genre.c_str(), year.c_str(), track.c_str()))
                failure_.Set("the tags could not be written");
        }
    }

    std::string Failure() const override { return failure_.Text(); }

private:
    // Writes encoder output, leaving out the unused header frame; any short
    // write is the file's failure.
    void Write(const std::uint8_t* data, size_t n) {
        while (n > 0 && headerPending_ > 0) {
            header_[4 - headerPending_] = *data;
            --headerPending_;
            ++data;
            --n;
            if (headerPending_ == 0) {
                const size_t frame = Mp3FrameBytes(header_);
                if (frame >= 4) {
                    skipBytes_ = frame - 4;
                } else if (std::fwrite(header_, 1, 4, file_) != 4) {
                    failure_.SetErrno(errno);
                    return;
                }
            }
        }
        const size_t skip = std::min(skipBytes_, n);
        skipBytes_ -= skip;
        data += skip;
        n -= skip;
        if (n > 0 && std::fwrite(data, 1, n, file_) != n)
            failure_.SetErrno(errno);
    }

    // Flush, close the stream and the file, then the VBR header. A failed
    // flush or short final write leaves the file without its last frames
    // and without the header.
    void Finish() {
        std::uint32_t produced = 0;
        const HBE_STREAM stream = std::exchange(stream_, 0);
        if (deinit_(stream, out_.data(), &produced) != BE_ERR_SUCCESSFUL) {
            closeStream_(stream);
            failure_.Set("the MP3 encoder failed");
            return;
        }
        Write(out_.data(), produced);
        closeStream_(stream);
        if (failure_.Failed())
            return;
        if (std::fclose(std::exchange(file_, nullptr)) != 0) {
            failure_.SetErrno(errno);
            return;
        }
        out_.clear();
        out_.shrink_to_fit();
        if (writeHeader_ && writeVbr_(s_.outputPath.c_str()) != BE_ERR_SUCCESSFUL)
            failure_.Set("the MP3 header frame could not be written");
    }

    StreamSettings s_;
    std::string dir_;
    Library lib_;
    BEINITSTREAM init_ = nullptr;
    BEENCODECHUNK encode_ = nullptr;
    BEDEINITSTREAM deinit_ = nullptr;
    BECLOSESTREAM closeStream_ = nullptr;
    BEWRITEVBRHEADER writeVbr_ = nullptr;
    HBE_STREAM stream_ = 0;
    std::vector<std::uint8_t> out_;
    FILE* file_ = nullptr;
    bool writeHeader_ = true;
    std::uint8_t header_[4] = {};
    int headerPending_ = 0; // bytes of the first frame's header still to come
    size_t skipBytes_ = 0;  // bytes of the unused header frame still to leave out
    FailureNote failure_;
};

class OggStream final : public EncoderStream {
public:
    OggStream(StreamSettings s, std::string dir) : s_(std::move(s)), dir_(std::move(dir)) {}
    ~OggStream() override { Unload(); }

    bool Load() override {
        if (!lib_.Load(dir_ + kOggLibraryName))
            return false;
        auto get = lib_.Symbol<oggout::GetLFOutModuleFn>("GetLFOutModule");
        module_ = get ? get() : nullptr;
        if (!module_ || !module_->Init || !module_->Quit || !module_->Open || !module_->Write ||
            !module_->Close) {
            module_ = nullptr;
            return false;
        }
        module_->instance = lib_.Handle();
        module_->window = nullptr;
        module_->Init(EncoderSettingsPath(dir_).c_str());
        (void)module_->description;
        return true;
    }

    int Open() override {
        const oggout::OggFormat format{s_.oggSampleRate, s_.oggMono ? 1 : 2, 16};
        const oggout::OggTags tags{s_.tags.artist.c_str(),
                                   s_.tags.album.c_str(),
                                   s_.tags.title.c_str(),
                                   s_.tags.comment.c_str(),
                                   s_.tags.genre.c_str(),
                                   s_.tags.trackNumber,
                                   s_.tags.year};
        const int c = module_->Open(s_.outputPath.c_str(), &format, &tags);
        if (c < 0)
            NoteModuleError();
        return c < 0 ? 0 : c;
    }

    void Encode(const std::int16_t* values, int count) override {
        if (failure_.Failed())
            return;
        module_->Write(values, count);
        NoteModuleError();
    }

    void Close() override {
        if (!module_)
            return;
        module_->Close();
        NoteModuleError();
        module_->Quit();
        Unload();
    }

    std::string Failure() const override { return failure_.Text(); }

private:
    void Unload() {
        if (module_)
            module_->Quit();
        module_ = nullptr;
        lib_.Unload();
    }

    void NoteModuleError() {
        if (module_ && module_->LastError)
            if (const int error = module_->LastError())
                failure_.SetErrno(error);
    }

    StreamSettings s_;
    std::string dir_;
    Library lib_;
    oggout::OggOutModule* module_ = nullptr;
    FailureNote failure_;
};

} // namespace

std::unique_ptr<EncoderStream> CreateEncoderStream(const StreamSettings& settings,
                                                   const std::string& controlDir) {
    if (settings.format == RipFormat::Ogg)
        return std::make_unique<OggStream>(settings, controlDir);
    return std::make_unique<Mp3Stream>(settings, controlDir);
}

} // namespace trakkon
