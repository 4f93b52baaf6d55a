/*
 * Builds the output streams that a rip writes to. MP3 and Ogg Vorbis go through libraries loaded
 * at run time from the control's folder, FLAC goes through libFLAC, and WAV is written directly.
 * Open returns the chunk size in values that Encode is then fed, or 0 on failure; for MP3 and Ogg,
 * Open and Encode call functions that only a successful Load sets. Every stream keeps its first
 * failure in a FailureNote, which Failure reports. Tags go into MP3 files after the audio, into
 * FLAC as metadata set before the audio, and to the Ogg module when it opens; WAV files get none.
 */
#include "cdcontrol/EncoderStream.h"

#include "cdcontrol/EncoderSettingsFile.h"
#include "components/oggout/OggOut.h"
#include "components/tags/Tags.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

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

// Maps a bitrate index to kbit/s. An index outside the 18 entries falls back to 192, so index 11
// gives 128, and 18 or -1 gives 192.
int BitrateKbps(int index) {
    static constexpr int kTable[] = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                     96, 112, 128, 144, 160, 192, 224, 256, 320};
    if (index < 0 || index >= static_cast<int>(std::size(kTable)))
        return 192;
    return kTable[index];
}

// The input is always 44 100 Hz, and any other output rate comes from the encoder's resampling.
// The MPEG version flag is 1 for output rates of 32 000 Hz and up, and 0 below that.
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
    // A vbrMode of 0 leaves the stream at constant bitrate; otherwise the encoder's VBR method is
    // one less than vbrMode, so vbrMode 2 gives method 1. The library writes no VBR header during
    // encoding, because Finish writes it afterwards through beWriteVBRHeader.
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

// Owns one dlopen handle, closed by Unload or by the destructor. RTLD_LOCAL keeps the library's
// symbols reachable only through Symbol.
class Library {
public:
    ~Library() { Unload(); }
    bool Load(const std::string& path) {
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle_ != nullptr;
    }
    template <class Fn> Fn Symbol(const char* name) const {
        // Returns null when nothing is loaded or the name is not found, so callers must check
        // every function they take.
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
    // Only the first reason is kept and later calls are ignored, so Failure reports what went
    // wrong first.
    void Set(const std::string& why) {
        std::lock_guard lock(mutex_);
        if (!failed_.load()) {
            why_ = why;
            failed_ = true;
        }
    }
    // An errno of 0 is reported as EIO, so a failure never ends up with an empty reason.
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
    // Returns 0 unless the bytes carry the frame sync and the layer III bits. For example, an
    // MPEG-1 header with bitrate index 9 (128 kbit/s), rate index 0 (44 100 Hz) and no padding
    // gives 144000 * 128 / 44100 = 417 bytes.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1)
        return 0;
    const int version = (h[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    static constexpr int kMpeg1[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                     112, 128, 160, 192, 224, 256, 320};
    static constexpr int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr int kRates[] = {44100, 48000, 32000};
    // Version 1, bitrate indices 0 and 15, and rate index 3 are not taken as a frame, so they also
    // give 0.
    if (version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const int kbps = version == 3 ? kMpeg1[bitrateIndex] : kMpeg2[bitrateIndex];
    int rate = kRates[rateIndex];
    // MPEG-2 halves the sample rate and MPEG-2.5 quarters it, and both use half the MPEG-1 factor.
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

    // All five functions must be found; a library that lacks any of them fails Load.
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
        // A settings file that fails to load leaves no lines, and Get then returns -1. The header
        // frame is therefore written unless vbrmethod is exactly 0.
        settings.Load();
        writeHeader_ = settings.Get("vbrmethod") != 0;
        skipBytes_ = 0;
        // When the header frame is to be left out, four header bytes are gathered before anything
        // is written.
        headerPending_ = writeHeader_ ? 0 : 4;
        BE_CONFIG config = MakeMp3Config(s_);
        std::uint32_t samples = 0, bufferSize = 0;
        // The encoder's samples value becomes the chunk size that Open returns and Encode is fed.
        // out_ is sized to the most bytes the encoder says one call can produce.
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
            // file_ is still open here only when Finish returned early or there was no stream; any
            // close error becomes the failure.
            if (std::fclose(file_) != 0)
                failure_.SetErrno(errno);
            file_ = nullptr;
        }
        // The library is unloaded before tagging, because the tag module opens the finished file
        // by its path.
        lib_.Unload();
        if (failure_.Failed())
            return;
        // Tags are written only to a file with no failure. A file that the tag module cannot open
        // is left untagged, and no failure is noted.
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
        // For example, when the first frame is 417 bytes, its four header bytes are held back and
        // skipBytes_ becomes 413, so the whole frame is dropped across however many calls it
        // spans. If the four bytes are not a frame header, they are written as they are.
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
        // stream_ is cleared first so that Close and the destructor never close this stream a
        // second time.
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
        // writeVbr_ takes only the path, so the file must be closed before the header frame is
        // written through that name.
        if (std::fclose(std::exchange(file_, nullptr)) != 0) {
            failure_.SetErrno(errno);
            return;
        }
        // The output buffer is released here, as nothing uses it once the stream is done.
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
        // The module table comes from the library's GetLFOutModule, and all five entry points must
        // be present.
        auto get = lib_.Symbol<oggout::GetLFOutModuleFn>("GetLFOutModule");
        module_ = get ? get() : nullptr;
        if (!module_ || !module_->Init || !module_->Quit || !module_->Open || !module_->Write ||
            !module_->Close) {
            module_ = nullptr;
            return false;
        }
        module_->instance = lib_.Handle();
        module_->window = nullptr;
        // Init gets the path of the shared or per-user encoder.ini, so the module reads the same
        // settings file that the MP3 stream does.
        module_->Init(EncoderSettingsPath(dir_).c_str());
        (void)module_->description;
        return true;
    }

    int Open() override {
        // The module is given 16-bit samples at the Ogg sample rate, with one channel when oggMono
        // is set and two otherwise.
        const oggout::OggFormat format{s_.oggSampleRate, s_.oggMono ? 1 : 2, 16};
        const oggout::OggTags tags{s_.tags.artist.c_str(),
                                   s_.tags.album.c_str(),
                                   s_.tags.title.c_str(),
                                   s_.tags.comment.c_str(),
                                   s_.tags.genre.c_str(),
                                   s_.tags.trackNumber,
                                   s_.tags.year};
        // A negative answer is a failure and gives chunk size 0; any other answer is the chunk
        // size.
        const int c = module_->Open(s_.outputPath.c_str(), &format, &tags);
        if (c < 0)
            NoteModuleError();
        return c < 0 ? 0 : c;
    }

    void Encode(const std::int16_t* values, int count) override {
        if (failure_.Failed())
            return;
        // The module reports errors only through LastError, which is checked after each write.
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

    // Any nonzero LastError becomes the failure, read as an errno value; a module without
    // LastError reports nothing.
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

// Lossless streams take the disc's samples as they are: 44 100 Hz, 16-bit
// stereo, no settings.
constexpr int kLosslessChunk = 588 * 2 * 8; // values: eight CD frames

// A picture file's bytes and its MIME type by its signature; empty when it
// cannot be read, is not JPEG or PNG, or is larger than a cover should be.
bool ReadCover(const std::string& path, std::string& bytes, std::string& mime) {
    // Reads at most 16 MiB. A read that would pass the limit ends the loop before end of file, so
    // whole stays false and the cover is refused.
    constexpr long kMaxCover = 16L << 20;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 &&
           bytes.size() + n <= static_cast<size_t>(kMaxCover))
        bytes.append(buf, n);
    const bool whole = std::feof(f) && !std::ferror(f);
    std::fclose(f);
    if (!whole)
        return false;
    // The type is taken from the leading signature bytes alone, not from the file's name.
    if (bytes.size() > 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0)
        mime = "image/jpeg";
    else if (bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
        mime = "image/png";
    else
        return false;
    return true;
}

class FlacStream final : public EncoderStream {
public:
    explicit FlacStream(StreamSettings s) : s_(std::move(s)) {}
    ~FlacStream() override { Release(); }

    bool Load() override { return true; }

    int Open() override {
        encoder_ = FLAC__stream_encoder_new();
        if (!encoder_) {
            failure_.Set("the FLAC encoder could not be created");
            return 0;
        }
        FLAC__stream_encoder_set_channels(encoder_, 2);
        FLAC__stream_encoder_set_bits_per_sample(encoder_, 16);
        FLAC__stream_encoder_set_sample_rate(encoder_, 44100);
        FLAC__stream_encoder_set_compression_level(encoder_, 5);
        // The encoder checks its own output against the samples.
        FLAC__stream_encoder_set_verify(encoder_, true);
        // Metadata must be set before init_file, because libFLAC accepts it only before the
        // encoder is initialized.
        if (!AddMetadata())
            return 0;
        const FLAC__StreamEncoderInitStatus init =
            FLAC__stream_encoder_init_file(encoder_, s_.outputPath.c_str(), nullptr, nullptr);
        if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            // errno is read at once, before anything else can change it. It is used only for an
            // encoder error; every other status is reported by its status string.
            const int error = errno;
            failure_.Set(init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR && error
                             ? std::strerror(error)
                             : FLAC__StreamEncoderInitStatusString[init]);
            return 0;
        }
        open_ = true;
        return kLosslessChunk;
    }

    void Encode(const std::int16_t* values, int count) override {
        if (failure_.Failed() || !open_)
            return;
        // libFLAC takes 32-bit samples, so each chunk is widened into wide_. The count values are
        // interleaved stereo, making count / 2 frames, so a full chunk of 9408 values is 4704
        // frames.
        wide_.assign(values, values + count);
        if (!FLAC__stream_encoder_process_interleaved(encoder_, wide_.data(),
                                                      static_cast<unsigned>(count / 2)))
            NoteState();
    }

    void Close() override {
        if (open_) {
            open_ = false;
            // open_ is cleared first so that Release does not finish the encoder a second time.
            const bool ok = FLAC__stream_encoder_finish(encoder_);
            if (!ok)
                NoteState();
        }
        Release();
    }

    std::string Failure() const override { return failure_.Text(); }

private:
    bool AddMetadata() {
        comment_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        // An empty value adds no comment and counts as success. Appending with copy set to false
        // hands the entry's memory over to comment_.
        auto add = [this](const char* name, const std::string& value) {
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            if (value.empty())
                return true;
            return FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name,
                                                                                  value.c_str()) &&
                   FLAC__metadata_object_vorbiscomment_append_comment(comment_, entry, false);
        };
        const TagRecord& t = s_.tags;
        bool ok = comment_ && add("TITLE", t.title) && add("ARTIST", t.artist) &&
                  add("ALBUM", t.album) && add("ALBUMARTIST", t.albumArtist) &&
                  add("COMMENT", t.comment) && add("GENRE", t.genre) &&
                  add("DATE", t.year > 0 ? std::to_string(t.year) : "") &&
                  add("TRACKNUMBER", t.trackNumber > 0 ? std::to_string(t.trackNumber) : "");
        if (!ok) {
            failure_.Set("the tags could not be prepared");
            return false;
        }
        // Once a block is in blocks_, Release frees it through that list.
        blocks_.push_back(comment_);
        std::string bytes, mime;
        if (!t.coverPath.empty()) {
            // A cover that cannot be read fails the rip, as a tag that
            // cannot be written does for the other formats.
            if (!ReadCover(t.coverPath, bytes, mime)) {
                failure_.Set("the cover picture " + t.coverPath + " could not be read");
                return false;
            }
            picture_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE);
            // Both the MIME type and the bytes are copied into the picture, so the local buffers
            // may go when this returns.
            if (!picture_ ||
                !FLAC__metadata_object_picture_set_mime_type(picture_, mime.data(), true) ||
                !FLAC__metadata_object_picture_set_data(
                    picture_, reinterpret_cast<FLAC__byte*>(bytes.data()),
                    static_cast<FLAC__uint32>(bytes.size()), true)) {
                failure_.Set("the cover picture could not be prepared");
                return false;
            }
            picture_->data.picture.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
            blocks_.push_back(picture_);
        }
        if (!FLAC__stream_encoder_set_metadata(encoder_, blocks_.data(),
                                               static_cast<unsigned>(blocks_.size()))) {
            failure_.Set("the tags could not be prepared");
            return false;
        }
        return true;
    }

    void NoteState() {
        const FLAC__StreamEncoderState state = FLAC__stream_encoder_get_state(encoder_);
        // An I/O or client error carries its cause in errno; any other state is reported by its
        // name from libFLAC's state strings.
        if (state == FLAC__STREAM_ENCODER_IO_ERROR || state == FLAC__STREAM_ENCODER_CLIENT_ERROR)
            failure_.SetErrno(errno);
        else
            failure_.Set(std::string("the FLAC encoder failed: ") +
                         FLAC__StreamEncoderStateString[state]);
    }

    void Release() {
        if (encoder_) {
            if (open_)
                FLAC__stream_encoder_finish(encoder_);
            FLAC__stream_encoder_delete(encoder_);
        }
        encoder_ = nullptr;
        open_ = false;
        // The blocks are freed only after the encoder is deleted, because the encoder uses them
        // until it finishes. Each block in blocks_ is freed once, and comment_ and picture_ are
        // freed separately only when they never reached the list.
        for (FLAC__StreamMetadata* m : blocks_)
            FLAC__metadata_object_delete(m);
        if (comment_ && blocks_.empty())
            FLAC__metadata_object_delete(comment_);
        if (picture_ && blocks_.size() < 2)
            FLAC__metadata_object_delete(picture_);
        blocks_.clear();
        comment_ = picture_ = nullptr;
    }

    StreamSettings s_;
    FLAC__StreamEncoder* encoder_ = nullptr;
    FLAC__StreamMetadata* comment_ = nullptr;
    FLAC__StreamMetadata* picture_ = nullptr;
    std::vector<FLAC__StreamMetadata*> blocks_;
    std::vector<FLAC__int32> wide_;
    bool open_ = false;
    FailureNote failure_;
};

// A canonical RIFF WAVE file; its sizes are written when it is closed.
class WavStream final : public EncoderStream {
public:
    explicit WavStream(StreamSettings s) : s_(std::move(s)) {}
    ~WavStream() override {
        if (file_)
            std::fclose(file_);
    }

    bool Load() override { return true; }

    int Open() override {
        file_ = std::fopen(s_.outputPath.c_str(), "wb");
        if (!file_) {
            failure_.SetErrno(errno);
            return 0;
        }
        if (!Header(0))
            return 0;
        return kLosslessChunk;
    }

    void Encode(const std::int16_t* values, int count) override {
        if (failure_.Failed())
            return;
        // The file is little-endian, as the values are here.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
        const size_t n = static_cast<size_t>(count) * 2;
        if (std::fwrite(values, 1, n, file_) != n)
            failure_.SetErrno(errno);
        else
            dataBytes_ += n;
    }

    void Close() override {
        if (!file_)
            return;
        // The RIFF size field holds 36 plus the data bytes in 32 bits, so more than 0xFFFFFFFF -
        // 36 data bytes cannot be described.
        if (!failure_.Failed() && dataBytes_ > 0xFFFFFFFFull - 36)
            failure_.Set("the track is too long for a WAV file");
        // The header written at Open carries zero sizes; if nothing has failed, it is rewritten in
        // place with the real sizes.
        if (!failure_.Failed() && (std::fseek(file_, 0, SEEK_SET) != 0 || !Header(dataBytes_)))
            failure_.SetErrno(errno);
        // The file is closed even after a failure, and a close error is noted only if no failure
        // came before it.
        if (std::fclose(std::exchange(file_, nullptr)) != 0)
            failure_.SetErrno(errno);
    }

    std::string Failure() const override { return failure_.Text(); }

private:
    bool Header(std::uint64_t data) {
        unsigned char h[44];
        auto put32 = [&h](int at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h[at + i] = static_cast<unsigned char>(v >> (8 * i));
        };
        auto put16 = [&h](int at, std::uint16_t v) {
            h[at] = static_cast<unsigned char>(v);
            h[at + 1] = static_cast<unsigned char>(v >> 8);
        };
        std::memcpy(h, "RIFF", 4);
        // For example, one second of audio is 176 400 data bytes, so the RIFF size is 176 436 and
        // the data size is 176 400.
        put32(4, static_cast<std::uint32_t>(36 + data));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, 1);         // PCM
        put16(22, 2);         // channels
        put32(24, 44100);     // rate
        put32(28, 44100 * 4); // bytes a second
        put16(32, 4);         // bytes a sample frame
        put16(34, 16);        // bits
        std::memcpy(h + 36, "data", 4);
        put32(40, static_cast<std::uint32_t>(data));
        if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
            failure_.SetErrno(errno);
            return false;
        }
        return true;
    }

    StreamSettings s_;
    FILE* file_ = nullptr;
    std::uint64_t dataBytes_ = 0;
    FailureNote failure_;
};

} // namespace

// Any format other than Ogg, FLAC and WAV gets an MP3 stream. Only MP3 and Ogg need the control's
// folder, which holds their libraries and settings.
std::unique_ptr<EncoderStream> CreateEncoderStream(const StreamSettings& settings,
                                                   const std::string& controlDir) {
    if (settings.format == RipFormat::Ogg)
        return std::make_unique<OggStream>(settings, controlDir);
    if (settings.format == RipFormat::Flac)
        return std::make_unique<FlacStream>(settings);
    if (settings.format == RipFormat::Wav)
        return std::make_unique<WavStream>(settings);
    return std::make_unique<Mp3Stream>(settings, controlDir);
}

} // namespace trakkon
