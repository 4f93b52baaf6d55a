#include "tools/aacenc32/aac_writer.h"

#include "platform/files/Temporaries.h"

#include "tools/aacenc32/wav_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace aacenc {

// Per-channel constant rates from which the encoder codes every band plainly,
// and from which it uses the coder that reaches the highest rates.
constexpr int kPlainCodingKbps = 128;
constexpr int kFastCoderKbps = 192;

// The encoder's quality mode stops rising above about 1.5: dense signals
// then hit its per-frame bit limit and some come out smaller than at lower
// settings. The top preset stays below that, so every step costs more bits.
const Preset kPresets[8] = {
    {"tape", 0.25},  {"radio", 0.4},   {"internet", 0.55},   {"streaming", 0.7},
    {"normal", 0.9}, {"extreme", 1.1}, {"audiophile", 1.25}, {"transcoding", 1.4},
};

double PresetQuality(const std::string& name) {
    for (const Preset& p : kPresets)
        if (name == p.name)
            return p.quality;
    return -1;
}

namespace {

// Whether a progress figure stands on the error output with no line end
// after it yet.
bool g_progressOpen = false;

// The temporary output being written, for the signal handler; changed only
// with the handled signals blocked.
char g_tempPath[4096];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempAndReraise(int sig) {
    if (g_tempPath[0])
        ::unlink(g_tempPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void BlockSignals(bool block) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals)
        sigaddset(&set, sig);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// A uniquely named file beside the output, renamed over it when complete and
// removed on failure or on a terminating signal.
class TempOutput {
public:
    ~TempOutput() { Discard(); }

    bool Create(const std::string& output, std::string& error) {
        const std::size_t slash = output.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : output.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
        if (base.empty()) {
            error = "the output names a folder: " + output;
            return false;
        }
        // ".NAME.XXXXXX.part": those a killed run left here, locked by no
        // one any more, go first; this one is held locked while written.
        files::SweepStaleTemporaries(dir, files::IsPartTemporary);
        const std::string tmpl = dir + "." + base + ".XXXXXX.part";
        if (tmpl.size() >= sizeof g_tempPath) {
            error = "the output path is too long";
            return false;
        }
        BlockSignals(true);
        std::memcpy(g_tempPath, tmpl.c_str(), tmpl.size() + 1);
        const int fd = ::mkstemps(g_tempPath, 5);
        const int err = errno;
        if (fd >= 0)
            path_ = g_tempPath;
        else
            g_tempPath[0] = '\0';
        BlockSignals(false);
        if (fd < 0) {
            error = "cannot create " + output + ": " + std::strerror(err);
            return false;
        }
        // mkstemp makes the file private; the output gets the usual mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        lock_ = files::HeldLock(fd);
        return true;
    }
    const std::string& path() const { return path_; }

    bool Commit(const std::string& output, std::string& error) {
        BlockSignals(true);
        const bool ok = ::rename(path_.c_str(), output.c_str()) == 0;
        const int err = errno;
        if (ok) {
            path_.clear();
            g_tempPath[0] = '\0';
        }
        BlockSignals(false);
        if (!ok)
            error = "cannot create " + output + ": " + std::strerror(err);
        return ok;
    }

    void Discard() {
        if (path_.empty())
            return;
        BlockSignals(true);
        ::unlink(path_.c_str());
        path_.clear();
        g_tempPath[0] = '\0';
        BlockSignals(false);
    }

private:
    files::HeldLock lock_;
    std::string path_;
};

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct OutputFree {
    void operator()(AVFormatContext* f) const {
        if (f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};

class Encoder {
public:
    // Writes to file, reporting errors under the name output.
    Encoder(const std::string& file, const std::string& output, std::string& error)
        : file_(file), output_(output), error_(error) {}

    bool Run(WavInput& wav, const Settings& settings) {
        return OpenEncoder(wav, settings) && OpenOutput() && EncodeAll(wav) && Flush() && Finish();
    }

private:
    bool Fail(const std::string& what, int code = 0) {
        error_ = code ? what + ": " + AvError(code) : what;
        return false;
    }

    bool OpenEncoder(const WavInput& wav, const Settings& settings) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            return Fail("this FFmpeg build has no AAC encoder");
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_)
            return Fail("out of memory");
        AVCodecContext* c = codec_.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = wav.sampleRate();
        av_channel_layout_default(&c->ch_layout, wav.channels());
        c->profile = FF_PROFILE_AAC_LOW;
        c->time_base = AVRational{1, wav.sampleRate()};
        AVDictionary* options = nullptr;
        if (settings.cbrKbps > 0) {
            c->bit_rate = static_cast<int64_t>(settings.cbrKbps) * 1000;
            // At high rates the stereo and noise tools save bits that a
            // constant rate asks to spend (with them, noise stays near
            // 112 kbit/s per channel), and the default coder stops near
            // 200 kbit/s per channel even without them.
            const int perChannel = settings.cbrKbps / wav.channels();
            if (perChannel >= kPlainCodingKbps) {
                av_dict_set(&options, "aac_is", "0", 0);
                av_dict_set(&options, "aac_ms", "0", 0);
                av_dict_set(&options, "aac_pns", "0", 0);
            }
            if (perChannel >= kFastCoderKbps)
                av_dict_set(&options, "aac_coder", "fast", 0);
        } else {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = static_cast<int>(settings.quality * FF_QP2LAMBDA + 0.5);
        }
        const int err = avcodec_open2(c, codec, &options);
        av_dict_free(&options);
        if (err < 0)
            return Fail("the AAC encoder does not accept " + std::to_string(wav.channels()) +
                            " channels at " + std::to_string(wav.sampleRate()) + " Hz",
                        err);
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_)
            return Fail("out of memory");
        frame_->format = c->sample_fmt;
        frame_->nb_samples = c->frame_size;
        frame_->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(frame_.get(), 0) < 0)
            return Fail("out of memory");
        return true;
    }

    bool OpenOutput() {
        AVFormatContext* f = nullptr;
        int err = avformat_alloc_output_context2(&f, nullptr, "adts", nullptr);
        if (err < 0 || !f)
            return Fail("cannot set up the ADTS writer", err);
        out_.reset(f);
        AVStream* st = avformat_new_stream(f, nullptr);
        if (!st)
            return Fail("out of memory");
        err = avcodec_parameters_from_context(st->codecpar, codec_.get());
        if (err < 0)
            return Fail("cannot describe the AAC stream", err);
        st->time_base = codec_->time_base;
        stream_ = st;
        // The file protocol named outright, so a ':' in a name is no protocol.
        err = avio_open(&f->pb, ("file:" + file_).c_str(), AVIO_FLAG_WRITE);
        if (err < 0)
            return Fail("cannot create " + output_, err);
        err = avformat_write_header(f, nullptr);
        if (err < 0)
            return Fail("cannot write " + output_, err);
        return true;
    }

    bool Send(AVFrame* frame) {
        int err = avcodec_send_frame(codec_.get(), frame);
        if (err < 0)
            return Fail("the AAC encoder failed", err);
        for (;;) {
            err = avcodec_receive_packet(codec_.get(), packet_.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0)
                return Fail("the AAC encoder failed", err);
            av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
            packet_->stream_index = 0;
            err = av_interleaved_write_frame(out_.get(), packet_.get());
            if (err < 0)
                return Fail("cannot write " + output_, err);
        }
    }

    bool EncodeAll(WavInput& wav) {
        const int size = codec_->frame_size;
        std::vector<std::vector<float>> planes(wav.channels(), std::vector<float>(size));
        std::vector<float*> ptrs;
        for (auto& p : planes)
            ptrs.push_back(p.data());
        int64_t pts = 0;
        for (;;) {
            const long got = wav.Read(ptrs.data(), size);
            if (got < 0)
                return Fail("cannot read the input WAV file: " + wav.error());
            if (got == 0)
                return true;
            frame_->nb_samples = size;
            const int err = av_frame_make_writable(frame_.get());
            if (err < 0)
                return Fail("out of memory", err);
            frame_->nb_samples = static_cast<int>(got);
            for (int c = 0; c < wav.channels(); ++c)
                std::copy(planes[c].begin(), planes[c].begin() + got,
                          reinterpret_cast<float*>(frame_->data[c]));
            frame_->pts = pts;
            pts += got;
            if (!Send(frame_.get()))
                return false;
            ShowProgress(static_cast<std::uint64_t>(pts), wav.frames());
            if (got < size)
                return true; // a short frame is the last one the encoder takes
        }
    }

    bool Flush() { return Send(nullptr); }

    // "[ 12.3%]" on the error output as the work goes on, each in place of
    // the one before, whenever a tenth of a percent more is done.
    void ShowProgress(std::uint64_t done, std::uint64_t total) {
        const int tenths =
            total > 0 ? static_cast<int>(1000.0 * std::min(done, total) / total) : 1000;
        if (tenths == shownTenths_)
            return;
        shownTenths_ = tenths;
        std::fprintf(stderr, "\r[%5.1f%%]", tenths / 10.0);
        g_progressOpen = true;
        if (tenths >= 1000)
            EndProgressLine();
    }
    int shownTenths_ = -1;

    bool Finish() {
        const int err = av_write_trailer(out_.get());
        if (err < 0)
            return Fail("cannot write " + output_, err);
        if (avio_closep(&out_->pb) < 0)
            return Fail("cannot finish writing " + output_);
        return true;
    }

    std::string file_;
    std::string output_;
    std::string& error_;
    std::unique_ptr<AVCodecContext, CodecFree> codec_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::unique_ptr<AVFormatContext, OutputFree> out_;
    AVStream* stream_ = nullptr;
};

} // namespace

void InstallSignalCleanup() {
    struct sigaction sa {};
    sa.sa_handler = RemoveTempAndReraise;
    sigemptyset(&sa.sa_mask);
    for (int sig : kCleanupSignals)
        sigaction(sig, &sa, nullptr);
}

void EndProgressLine() {
    if (g_progressOpen)
        std::fputc('\n', stderr);
    g_progressOpen = false;
}

bool Encode(const std::string& input, const std::string& output, const Settings& settings,
            std::string& error) {
    WavInput wav;
    if (!wav.Open(input)) {
        error = wav.error();
        return false;
    }
    if (wav.frames() == 0) {
        error = input + " holds no samples";
        return false;
    }
    struct stat st {};
    if (::stat(output.c_str(), &st) == 0) {
        if (st.st_dev == wav.device() && st.st_ino == wav.inode()) {
            error = output + " is the input file";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = output + " exists and is not a regular file";
            return false;
        }
    }
    TempOutput temp;
    if (!temp.Create(output, error))
        return false;
    {
        Encoder encoder(temp.path(), output, error);
        if (!encoder.Run(wav, settings))
            return false; // temp removes the partial file
    }
    return temp.Commit(output, error);
}

} // namespace aacenc
