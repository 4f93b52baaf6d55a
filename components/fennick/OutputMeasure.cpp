/*
 * Decodes a file from start to end and sums up what comes out. SoundTally turns each sound frame
 * into left-aligned 32-bit samples in one scratch buffer, from which it takes the levels and the
 * sample hash; PictureTally reads a grid of luma block means per picture to judge how much it
 * shows. MeasureFile opens the file through OpenToCheck, opens decoders for the best sound and
 * picture streams, discards the rest, feeds each packet to its decoder, drains frames into the two
 * tallies and finally flushes both decoders. MeasureOf turns the tallies into a FileMeasure, and
 * MeasureText prints it as key=value lines.
 */
#include "components/fennick/OutputMeasure.h"

#include "components/fennick/AvHandles.h"
#include "components/fennick/PlainErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace fennick {

namespace {

// The samples of a frame as left-aligned 32-bit values, interleaved: 8,
// 16, 24 and 32-bit stores of one sound give the same numbers. Float
// samples keep their own bits (doubles as the floats they round to).
// Each store has its own loop, so no sample pays for a choice of format.
template <typename T, typename Convert>
void Gather(const AVFrame& frame, bool planar, std::int32_t* out, Convert convert) {
    const int n = frame.nb_samples;
    const int ch = frame.ch_layout.nb_channels;
    if (!planar) {
        // A packed store already interleaves all channels in plane 0, so one straight pass over
        // n*ch values fills out.
        const T* in = reinterpret_cast<const T*>(frame.extended_data[0]);
        const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(ch);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = convert(in[i]);
        return;
    }
    // A planar store keeps one channel per plane; channel c goes to every ch-th slot from c, so
    // with two channels the left lands at 0, 2, 4 and the right at 1, 3, 5.
    for (int c = 0; c < ch; ++c) {
        const T* in = reinterpret_cast<const T*>(frame.extended_data[c]);
        std::int32_t* o = out + c;
        for (int i = 0; i < n; ++i, o += ch)
            *o = convert(in[i]);
    }
}

inline std::int32_t FloatBits(float f) {
    // The float's bit pattern rather than its value, so the hash follows the stored samples
    // exactly; memcpy keeps the copy within the aliasing rules.
    std::int32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// False for a format whose samples cannot be read.
bool Canonical(const AVFrame& frame, AVSampleFormat packed, bool planar, std::int32_t* out) {
    // packed is the non-planar form of the frame's format, so each store has one case whatever its
    // layout, and planar tells Gather how to walk it.
    switch (packed) {
    case AV_SAMPLE_FMT_U8:
        Gather<std::uint8_t>(frame, planar, out, [](std::uint8_t v) {
            // Unsigned 8-bit has its zero at 128; flipping the top bit makes it signed, so 0x80
            // gives 0 and 0xFF gives 0x7F000000.
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v ^ 0x80) << 24);
        });
        return true;
    case AV_SAMPLE_FMT_S16:
        Gather<std::int16_t>(frame, planar, out, [](std::int16_t v) {
            // Going through unsigned keeps the shift off a negative value: -1 (0xFFFF) becomes
            // 0xFFFF0000, the same sound as -65536 in 32 bits.
            return static_cast<std::int32_t>(
                static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)) << 16);
        });
        return true;
    case AV_SAMPLE_FMT_S32:
        Gather<std::int32_t>(frame, planar, out, [](std::int32_t v) { return v; });
        return true;
    case AV_SAMPLE_FMT_S64:
        Gather<std::int64_t>(frame, planar, out,
                             [](std::int64_t v) { return static_cast<std::int32_t>(v >> 32); });
        return true;
    case AV_SAMPLE_FMT_DBL:
        Gather<double>(frame, planar, out,
                       [](double v) { return FloatBits(static_cast<float>(v)); });
        return true;
    case AV_SAMPLE_FMT_FLT:
        Gather<float>(frame, planar, out, [](float v) { return FloatBits(v); });
        return true;
    default:
        return false;
    }
}

// The sum of squares and the peak of count values, each as level(value) on
// a scale of -1..1. Four running sums keep the additions from waiting on
// one another.
template <typename T, typename ToLevel>
void Levels(const T* v, std::size_t count, ToLevel level, double& sumSquares, double& peak) {
    double s[4] = {0, 0, 0, 0}, p[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k) {
            const double l = level(v[i + k]);
            s[k] += l * l;
            p[k] = std::max(p[k], std::fabs(l));
        }
    // The leftovers when count is not a multiple of four, such as the last 3 of 11, go into the
    // first sum.
    for (; i < count; ++i) {
        const double l = level(v[i]);
        s[0] += l * l;
        p[0] = std::max(p[0], std::fabs(l));
    }
    sumSquares += (s[0] + s[1]) + (s[2] + s[3]);
    peak = std::max({peak, p[0], p[1], p[2], p[3]});
}

int Interrupted(void* opaque) {
    // Like the write side's interrupt, a nonzero return makes a blocking read give up once the
    // abort is set.
    return static_cast<const threads::AbortFlag*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

std::string OneLine(std::string s) {
    // MeasureText puts one key on each line, so line breaks inside a message are turned into
    // spaces.
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

} // namespace

SoundTally::SoundTally() = default;

SoundTally::~SoundTally() {
    // scratch_ comes from realloc, so it is released with free.
    std::free(scratch_);
}

void SoundTally::Add(const AVFrame& frame) {
    const int n = frame.nb_samples;
    const int ch = frame.ch_layout.nb_channels;
    // An empty frame adds nothing and leaves rate and channels as they were.
    if (n <= 0 || ch <= 0)
        return;
    const auto stored = static_cast<AVSampleFormat>(frame.format);
    const AVSampleFormat fmt = av_get_packed_sample_fmt(stored);
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(ch);
    // The buffer only grows, to the largest frame seen, one 32-bit slot per sample: 1152 samples
    // of two channels need 2304 slots, 9216 bytes.
    if (count > scratchSize_) {
        auto* grown = static_cast<std::int32_t*>(std::realloc(scratch_, count * 4));
        if (!grown)
            return; // the hash then differs: the check fails rather than passes
        scratch_ = grown;
        scratchSize_ = count;
    }
    // An unreadable format adds nothing at all: no level, no hash step and no samples counted.
    if (!Canonical(frame, fmt, av_sample_fmt_is_planar(stored), scratch_))
        return;
    // Float stores hold float bits, so their level is the float itself; integer stores are scaled
    // from the full 32-bit range, so 0x40000000 gives 0.5.
    if (fmt == AV_SAMPLE_FMT_FLT || fmt == AV_SAMPLE_FMT_DBL) {
        // What is not a finite number is no level at all.
        Levels(
            scratch_, count,
            [](std::int32_t bits) {
                float x;
                std::memcpy(&x, &bits, 4);
                // NaN fails any comparison, so it also takes the 0.0 branch.
                return std::fabs(x) <= 3.4028234663852886e38f ? double(x) : 0.0;
            },
            sumSquares, peak);
    } else {
        Levels(
            scratch_, count, [](std::int32_t x) { return x * (1.0 / 2147483648.0); }, sumSquares,
            peak);
    }
    // Samples enter interleaved, frame after frame, so the hash depends on the order of the
    // channels as well as of the samples.
    if (hashing) {
        std::uint64_t h = hash_;
        for (std::size_t i = 0; i < count; ++i)
            h = (h ^ static_cast<std::uint32_t>(scratch_[i])) * 1099511628211ull;
        hash_ = h;
    }
    samples += n;
    // rate and channels are those of the latest frame.
    rate = frame.sample_rate;
    channels = ch;
    if (n > largestFrame)
        largestFrame = n;
}

std::string SoundTally::FinishHash() {
    // No samples, or no hashing, gives an empty string rather than the starting value in hex.
    if (samples == 0 || !hashing)
        return {};
    char text[17];
    // Sixteen zero-padded hex digits plus the terminator fill the 17 bytes.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
}

void PictureTally::Add(const AVFrame& frame) {
    // Every frame counts in frames and sets the size, even one whose format cannot be measured;
    // only measured frames can become lively or vivid.
    ++frames;
    width = frame.width;
    height = frame.height;
    // The luma plane of a planar YUV or grey picture.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    // Only 8-bit luma in its own plane, one byte per pixel, is read; RGB, palette, bit-packed and
    // hardware frames are passed over.
    if (!d ||
        (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                     AV_PIX_FMT_FLAG_HWACCEL)) ||
        d->comp[0].plane != 0 || d->comp[0].step != 1 || d->comp[0].depth != 8 || !frame.data[0] ||
        frame.width <= 0 || frame.height <= 0)
        return;
    ++measured;
    // Up to 32x24 of the picture's 8x8 blocks, spread evenly; a block of a
    // picture decoded smaller is as many pixels fewer.
    const int side = 8 >> std::clamp(shrink, 0, 3);
    // A 1920x1080 picture has 240x135 blocks, of which 32x24 are looked at.
    const int blocksX = std::max(1, frame.width / side), blocksY = std::max(1, frame.height / side);
    const int cols = std::min(blocksX, 32), rows = std::min(blocksY, 24);
    // A picture smaller than one block is measured whole, as a single block.
    const int w = std::min(side, frame.width), h = std::min(side, frame.height);
    const std::ptrdiff_t stride = frame.linesize[0];
    double sum = 0, squares = 0;
    for (int r = 0; r < rows; ++r) {
        // Rows are spread evenly: with 135 block rows and 24 taken, row r starts at block
        // r*135/24, that is 0, 5, 11 and so on.
        const std::uint8_t* top =
            frame.data[0] + static_cast<std::ptrdiff_t>(r * blocksY / rows) * side * stride;
        for (int c = 0; c < cols; ++c) {
            const std::uint8_t* p = top + (c * blocksX / cols) * side;
            unsigned block = 0;
            if (w == 8) { // a whole picture's block: eight bytes a row at once
                for (int y = 0; y < h; ++y, p += stride) {
                    std::uint64_t v;
                    std::memcpy(&v, p, 8);
                    // Neighbouring bytes are added into four 16-bit sums, and the multiply adds
                    // those four into the top 16 bits; eight bytes sum to at most 2040, so nothing
                    // carries over.
                    v = (v & 0x00ff00ff00ff00ffull) + ((v >> 8) & 0x00ff00ff00ff00ffull);
                    block += static_cast<unsigned>((v * 0x0001000100010001ull) >> 48);
                }
            } else {
                for (int y = 0; y < h; ++y, p += stride)
                    for (int x = 0; x < w; ++x)
                        block += p[x];
            }
            // The block's mean level, 0..255.
            const double mean = double(block) / (w * h);
            sum += mean;
            squares += mean * mean;
        }
    }
    const int n = rows * cols;
    const double mean = sum / n;
    // The standard deviation of the block means; the max with 0 keeps rounding from taking the
    // root of a tiny negative.
    const double spread = std::sqrt(std::max(0.0, squares / n - mean * mean));
    // A flat picture coded lossily keeps its blocks within a level or so of
    // each other; any real content differs by far more.
    if (spread >= 1.0)
        ++lively;
    if (spread >= 4.0)
        ++vivid;
}

void PictureTally::Merge(const PictureTally& other) {
    frames += other.frames;
    lively += other.lively;
    vivid += other.vivid;
    measured += other.measured;
    // The size is taken from other only while this tally has none, so the first size seen stays.
    if (!width) {
        width = other.width;
        height = other.height;
    }
}

namespace {

struct StreamDecoder {
    // While index is -1 and codec is empty, there is no decoder for that kind; the index is
    // matched against each packet's stream_index.
    int index = -1;
    CodecContextPtr codec;
};

bool OpenDecoder(AVFormatContext* in, AVMediaType type, StreamDecoder& d, int threads) {
    // Any failure below leaves d untouched, so the caller sees no decoder.
    const int index = av_find_best_stream(in, type, -1, -1, nullptr, 0);
    if (index < 0)
        return false;
    const AVStream* st = in->streams[index];
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return false; // a cover picture, not a picture stream
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return false;
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0)
        return false;
    ctx->pkt_timebase = st->time_base;
    // A thread_count of 0 lets the library pick one thread per core.
    ctx->thread_count = threads;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return false;
    d.index = index;
    d.codec = std::move(ctx);
    return true;
}

} // namespace

void CheckInputCloser::operator()(AVFormatContext* c) const {
    avformat_close_input(&c);
}

CheckInput OpenToCheck(const std::string& path, const threads::AbortFlag& abort, int flags,
                       std::string& why) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        why = "out of memory";
        return nullptr;
    }
    // The callback is set before opening, so reads inside avformat_open_input can be interrupted
    // too.
    raw->interrupt_callback.callback = &Interrupted;
    raw->interrupt_callback.opaque = const_cast<threads::AbortFlag*>(&abort);
    // The caller's AVFMT_FLAG_ bits are added to any already set.
    raw->flags |= flags;
    // On failure the context is freed by the call itself.
    if (const int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0) {
        why = "cannot open \"" + path + "\": " + PlainAvError(rc);
        return nullptr;
    }
    return CheckInput(raw);
}

bool MeasureFile(const std::string& path, const threads::AbortFlag& abort, FileMeasure& out,
                 int threads) {
    // Resetting first means a failure leaves no values from an earlier measure.
    out = FileMeasure{};
    CheckInput in = OpenToCheck(path, abort, 0, out.error);
    if (!in)
        return false;
    if (const int rc = avformat_find_stream_info(in.get(), nullptr); rc < 0) {
        out.error = "cannot read \"" + path + "\": " + PlainAvError(rc);
        return false;
    }
    StreamDecoder audio, video;
    OpenDecoder(in.get(), AVMEDIA_TYPE_AUDIO, audio, 1);
    OpenDecoder(in.get(), AVMEDIA_TYPE_VIDEO, video, threads);
    // Streams without a decoder are discarded, so the demuxer skips their packets.
    for (unsigned i = 0; i < in->nb_streams; ++i)
        if (static_cast<int>(i) != audio.index && static_cast<int>(i) != video.index)
            in->streams[i]->discard = AVDISCARD_ALL;
    // A stream of a kind that is there but cannot be decoded is still named.
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* st = in->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        std::string* name =
            type == AVMEDIA_TYPE_AUDIO ? &out.audioCodec
            : type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)
                ? &out.videoCodec
                : nullptr;
        if (name && name->empty())
            *name = avcodec_get_name(st->codecpar->codec_id);
    }
    if (audio.codec)
        out.audioCodec = avcodec_get_name(audio.codec->codec_id);
    if (video.codec) {
        out.videoCodec = avcodec_get_name(video.codec->codec_id);
        const AVStream* st = in->streams[video.index];
        // avg_frame_rate is preferred, and r_frame_rate is used when it is unknown; 30000/1001
        // gives about 29.97.
        AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        out.frameRate = r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
    }

    SoundTally sound;
    if (audio.codec)
        sound.hashing = HashesSamples(audio.codec->codec_id);
    PictureTally pictures;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) {
        out.error = "out of memory";
        return false;
    }
    // Only the first error's text is kept; later ones are just counted.
    auto complain = [&out](const std::string& what) {
        if (out.decodeErrors++ == 0)
            out.firstDecodeError = what;
    };
    auto drain = [&](StreamDecoder& d) {
        for (;;) {
            // Every ready frame is taken; EAGAIN means the decoder needs more input, and EOF means
            // it has been flushed.
            const int rc = avcodec_receive_frame(d.codec.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return;
            if (rc < 0) {
                complain(PlainAvError(rc));
                return;
            }
            // A damaged frame is still tallied, so its samples and picture count.
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                complain("a damaged frame");
            if (d.index == audio.index)
                sound.Add(*frame);
            else
                pictures.Add(*frame);
            av_frame_unref(frame.get());
        }
    };
    auto send = [&](StreamDecoder& d, const AVPacket* p) {
        const int rc = avcodec_send_packet(d.codec.get(), p);
        // Send errors are counted, but the decoder is drained anyway; EOF is the reply to a send
        // after flushing, not a fault.
        if (rc < 0 && rc != AVERROR_EOF)
            complain(PlainAvError(rc));
        drain(d);
    };
    // Each read takes the file further, and a read at its end says so: the
    // loop ends with the file.
    for (;;) {
        if (abort.load()) {
            out.error = "aborted";
            return false;
        }
        const int rc = av_read_frame(in.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            // A read error once the abort is set comes from the interrupt, so it is an abort; any
            // other error ends reading as one decode error, and what was decoded is kept.
            if (abort.load()) {
                out.error = "aborted";
                return false;
            }
            complain("cannot read on: " + PlainAvError(rc));
            break;
        }
        if (audio.codec && packet->stream_index == audio.index)
            send(audio, packet.get());
        else if (video.codec && packet->stream_index == video.index)
            send(video, packet.get());
        av_packet_unref(packet.get());
    }
    // A null packet flushes each decoder of the frames it still holds.
    if (audio.codec)
        send(audio, nullptr);
    if (video.codec)
        send(video, nullptr);

    const FileMeasure made =
        MeasureOf(audio.codec ? &sound : nullptr, video.codec ? &pictures : nullptr);
    out.samples = made.samples;
    // When no frame was decoded, rate, channels and size fall back to what the decoder was opened
    // with.
    out.rate = made.rate ? made.rate : (audio.codec ? audio.codec->sample_rate : 0);
    out.channels =
        made.channels ? made.channels : (audio.codec ? audio.codec->ch_layout.nb_channels : 0);
    out.largestFrame = made.largestFrame;
    out.rms = made.rms;
    out.peak = made.peak;
    out.hash = made.hash;
    out.frames = made.frames;
    out.lively = made.lively;
    out.vivid = made.vivid;
    out.measured = made.measured;
    out.width = made.width ? made.width : (video.codec ? video.codec->width : 0);
    out.height = made.height ? made.height : (video.codec ? video.codec->height : 0);
    return true;
}

bool HashesSamples(int codecId) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(static_cast<AVCodecID>(codecId));
    // Unknown codecs, codecs not marked lossy, and codecs marked lossless as well are hashed.
    return !d || !(d->props & AV_CODEC_PROP_LOSSY) || (d->props & AV_CODEC_PROP_LOSSLESS);
}

FileMeasure MeasureOf(SoundTally* sound, const PictureTally* pictures) {
    FileMeasure m;
    if (sound) {
        m.samples = sound->samples;
        m.rate = sound->rate;
        m.channels = sound->channels;
        m.largestFrame = sound->largestFrame;
        m.peak = sound->peak;
        if (sound->samples > 0 && sound->channels > 0)
            m.rms = std::sqrt(sound->sumSquares / (double(sound->samples) * sound->channels));
        m.hash = sound->FinishHash();
    }
    if (pictures) {
        m.frames = pictures->frames;
        m.lively = pictures->lively;
        m.vivid = pictures->vivid;
        m.measured = pictures->measured;
        m.width = pictures->width;
        m.height = pictures->height;
    }
    return m;
}

std::string MeasureText(const FileMeasure& m) {
    std::ostringstream s;
    // 17 significant digits write a double so that it reads back as exactly the same value.
    s.precision(17);
    s << "error=" << OneLine(m.error) << '\n'
      << "audioCodec=" << m.audioCodec << '\n'
      << "videoCodec=" << m.videoCodec << '\n'
      << "decodeErrors=" << m.decodeErrors << '\n'
      << "firstDecodeError=" << OneLine(m.firstDecodeError) << '\n'
      << "samples=" << m.samples << '\n'
      << "rate=" << m.rate << '\n'
      << "channels=" << m.channels << '\n'
      << "largestFrame=" << m.largestFrame << '\n'
      << "rms=" << m.rms << '\n'
      << "peak=" << m.peak << '\n'
      << "hash=" << m.hash << '\n'
      << "frames=" << m.frames << '\n'
      << "lively=" << m.lively << '\n'
      << "vivid=" << m.vivid << '\n'
      << "measured=" << m.measured << '\n'
      << "width=" << m.width << '\n'
      << "height=" << m.height << '\n'
      << "frameRate=" << m.frameRate << '\n'
      << "fromWrite=" << (m.fromWrite ? 1 : 0) << '\n';
    return s.str();
}

} // namespace fennick
