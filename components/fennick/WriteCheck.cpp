#include "components/fennick/WriteCheck.h"

#include "components/fennick/AvHandles.h"
#include "components/fennick/PlainErrors.h"
#include "platform/threads/BoundedQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/murmur3.h>
}

namespace fennick {

namespace {

// The containers and codecs whose packets are read back as they were
// muxed (checked by the tests for each pair the writer makes).
constexpr const char* kKeepingMuxers[] = {"mpeg", "vcd", "svcd", "dvd", "vob", "avi", "asf"};
constexpr const char* kKeptCodecs[] = {"mpeg1video", "mpeg2video", "mpeg4", "msmpeg4v2", "msmpeg4",
                                       "wmv1",       "wmv2",       "mjpeg", "mp2",       "mp3",
                                       "ac3",        "wmav1",      "wmav2", "pcm_s16le", "pcm_u8"};
// MP4 keeps sound packets as they are, but stores the NAL units of H.264
// and HEVC with a length before each where the encoder put start codes:
// those are compared unit by unit (see ByteTally::AddNalUnits).
constexpr const char* kMp4Muxers[] = {"mp4", "mov", "ipod"};
constexpr const char* kMp4KeptCodecs[] = {"aac"};
constexpr const char* kMp4NalCodecs[] = {"h264", "hevc"};

template <std::size_t N> bool OneOf(const std::string& name, const char* const (&names)[N]) {
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* n) { return name == n; });
}

// The bytes of one stream, in order: how many and their hash.
class ByteTally {
public:
    ByteTally() : hash_(av_murmur3_alloc()) {
        if (hash_)
            av_murmur3_init(hash_);
    }
    ~ByteTally() { av_free(hash_); }
    ByteTally(const ByteTally&) = delete;
    ByteTally& operator=(const ByteTally&) = delete;
    void Add(const std::uint8_t* data, int size) {
        if (size <= 0 || !data)
            return;
        bytes += static_cast<std::uint64_t>(size);
        if (hash_)
            av_murmur3_update(hash_, data, static_cast<std::size_t>(size));
    }
    // The NAL units of one packet, each as its length (four bytes, big
    // endian) and its bytes without the zero bytes that may trail it: the
    // same whether the packet holds them after start codes (lengthSize 0)
    // or after lengths of lengthSize bytes. A length that runs past the
    // packet adds the rest as it is, after a length no unit has, so that it
    // never matches.
    void AddNalUnits(const std::uint8_t* data, int size, int lengthSize) {
        if (size <= 0 || !data)
            return;
        const std::uint8_t* p = data;
        const std::uint8_t* const end = data + size;
        const auto unit = [this](const std::uint8_t* from, const std::uint8_t* to) {
            while (to > from && to[-1] == 0)
                --to;
            if (to > from)
                AddUnit(from, static_cast<std::size_t>(to - from), false);
        };
        if (lengthSize == 0) {
            const std::uint8_t* start = nullptr; // of the unit being read
            for (; end - p >= 3; ++p) {
                if (p[0] == 0 && p[1] == 0 && p[2] == 1) {
                    if (start)
                        unit(start, p);
                    start = p + 3;
                    p += 2;
                }
            }
            if (start)
                unit(start, end);
            else
                AddUnit(data, static_cast<std::size_t>(size), true);
            return;
        }
        while (p < end) {
            if (end - p < lengthSize)
                return AddUnit(p, static_cast<std::size_t>(end - p), true);
            std::uint32_t length = 0;
            for (int i = 0; i < lengthSize; ++i)
                length = (length << 8) | p[i];
            p += lengthSize;
            if (length > static_cast<std::uint64_t>(end - p))
                return AddUnit(p, static_cast<std::size_t>(end - p), true);
            unit(p, p + length);
            p += length;
        }
    }
    // Ends the tally; an empty text when no hash could be made.
    std::string Digest() {
        if (!hash_)
            return {};
        std::uint8_t d[16] = {};
        av_murmur3_final(hash_, d);
        av_free(hash_);
        hash_ = nullptr;
        std::string text;
        for (std::uint8_t b : d) {
            static const char kHex[] = "0123456789abcdef";
            text += kHex[b >> 4];
            text += kHex[b & 15];
        }
        return text;
    }
    std::uint64_t bytes = 0;

private:
    void AddUnit(const std::uint8_t* data, std::size_t size, bool broken) {
        const std::uint32_t length = broken ? 0xffffffffu : static_cast<std::uint32_t>(size);
        const std::uint8_t prefix[4] = {std::uint8_t(length >> 24), std::uint8_t(length >> 16),
                                        std::uint8_t(length >> 8), std::uint8_t(length)};
        bytes += 4 + size;
        if (hash_) {
            av_murmur3_update(hash_, prefix, 4);
            av_murmur3_update(hash_, data, size);
        }
    }
    AVMurMur3* hash_ = nullptr;
};

// How the bytes of a stream's packets are compared.
enum class Framing {
    kAsIs,     // byte for byte
    kNalUnits, // NAL unit by NAL unit, whatever their framing
};

// The length size of the NAL units in the packets of a stream with these
// parameters: that of its avcC/hvcC record, 0 for start codes.
int NalLengthSize(const AVCodecParameters& par) {
    const std::uint8_t* x = par.extradata;
    const int n = par.extradata_size;
    if (!x || n < 1 || x[0] != 1)
        return 0;
    if (par.codec_id == AV_CODEC_ID_H264 && n >= 5)
        return (x[4] & 3) + 1;
    if (par.codec_id == AV_CODEC_ID_HEVC && n >= 23)
        return (x[21] & 3) + 1;
    return 4;
}

std::optional<Framing> FramingOf(const std::string& muxer, const std::string& codec) {
    if (OneOf(muxer, kKeepingMuxers) && OneOf(codec, kKeptCodecs))
        return Framing::kAsIs;
    if (OneOf(muxer, kMp4Muxers)) {
        if (OneOf(codec, kMp4KeptCodecs))
            return Framing::kAsIs;
        if (OneOf(codec, kMp4NalCodecs))
            return Framing::kNalUnits;
    }
    return std::nullopt;
}

enum Kind { kPictures = 0, kSound = 1 };

std::optional<Kind> KindOf(const AVStream& st) {
    if (st.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(st.disposition & AV_DISPOSITION_ATTACHED_PIC))
        return kPictures;
    if (st.codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        return kSound;
    return std::nullopt;
}

// Lowers the calling thread's priority (its nice value; on Linux each
// thread has its own) by ten steps, as far as the system allows. A thread
// cannot raise it again unprivileged: the help from the muxer is what keeps
// a starved decoder from holding up the write.
void LowerThisThreadsPriority() {
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(19, now + 10)); // failing, it stays as it is
}

const char* KindName(int kind) {
    return kind == kPictures ? "pictures" : "sound";
}

struct Job {
    PacketPtr packet;
    Kind kind = kPictures;
};

} // namespace

struct WriteCheck::State {
    struct Side {
        int index = -1; // the output's stream
        std::string codecName;
        CodecContextPtr codec;
        ByteTally bytes;
        std::string digest;
        double frameRate = 0;
        int width = 0, height = 0; // as muxed
        Framing framing = Framing::kAsIs;
        int nalLengthSize = 0; // of the packets muxed
        // The encoder's delay in samples, when the container marks it for
        // the decoder to skip (as MP4's edit list does): skipped here too.
        int skip = 0;
        void Add(const AVPacket& packet) {
            framing == Framing::kNalUnits
                ? bytes.AddNalUnits(packet.data, packet.size, nalLengthSize)
                : bytes.Add(packet.data, packet.size);
        }
    };
    std::string muxer;
    Side sides[2];
    // Pictures weigh more than blocks of sound: a lane each. Deep enough
    // (some seconds of video) that a decoder held up for a moment does not
    // hold up the muxer.
    static constexpr std::size_t kDepth[2] = {128, 512};
    threads::BoundedQueue<Job> queue{std::vector<std::size_t>{kDepth[0], kDepth[1]}, true};
    // Held while a packet is taken from the queue and decoded, by whichever
    // thread does it, so that packets are decoded in the order muxed.
    std::mutex decoding;
    std::thread decoder;
    // Written by the muxing thread, read after the decoder has ended.
    std::atomic<bool> usable{true};
    bool finished = false;
    // The decoding thread's; read once it has ended.
    SoundTally sound;
    PictureTally pictures;
    int decodeErrors = 0;
    std::string firstDecodeError;
    FileMeasure measure;

    void Complain(const std::string& what) {
        if (decodeErrors++ == 0)
            firstDecodeError = what;
    }
    void Drain(Kind kind, AVFrame* frame) {
        AVCodecContext* c = sides[kind].codec.get();
        for (;;) {
            const int rc = avcodec_receive_frame(c, frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return;
            if (rc < 0) {
                Complain(PlainAvError(rc));
                return;
            }
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                Complain("a damaged frame");
            kind == kPictures ? pictures.Add(*frame) : sound.Add(*frame);
            av_frame_unref(frame);
        }
    }
    void Send(Kind kind, const AVPacket* packet, AVFrame* frame) {
        const int rc = avcodec_send_packet(sides[kind].codec.get(), packet);
        if (rc < 0 && rc != AVERROR_EOF)
            Complain(PlainAvError(rc));
        Drain(kind, frame);
    }
    // The decoding thread. It runs below the write's own priority, on what
    // the write leaves of the cores, so that it does not slow the write
    // down; where it falls behind, the muxer decodes in its place (Help).
    void Decode() {
        pthread_setname_np(pthread_self(), "write check"); // as tools show it
        LowerThisThreadsPriority();
        FramePtr frame(av_frame_alloc());
        if (!frame) {
            usable.store(false);
            queue.Abort();
            return;
        }
        // Ends when the write ends (closed and drained) or is abandoned. It
        // waits for a packet without the lock, which the muxer may want in
        // the meantime, and finds none when the muxer took it first.
        while (queue.WaitForItem()) {
            std::lock_guard lock(decoding);
            if (std::optional<Job> job = queue.TryPop())
                Send(job->kind, job->packet.get(), frame.get());
        }
        if (queue.Aborted())
            return;
        std::lock_guard lock(decoding);
        for (int k : {kPictures, kSound})
            if (sides[k].codec)
                Send(static_cast<Kind>(k), nullptr, frame.get());
    }
    // From the muxing thread: decodes queued packets itself, at the write's
    // priority, until the lane is down to half (when not all, ever: all
    // that is queued). A decoder starved of the cores never holds up the
    // write for longer than one packet.
    void Help(Kind kind, bool all) {
        if (!helpFrame)
            helpFrame.reset(av_frame_alloc());
        if (!helpFrame)
            return; // the queue's own wait then serves
        std::lock_guard lock(decoding);
        while (all || queue.Size(kind) > kDepth[kind] / 2) {
            std::optional<Job> job = queue.TryPop();
            if (!job)
                return;
            Send(job->kind, job->packet.get(), helpFrame.get());
        }
    }
    FramePtr helpFrame; // the muxing thread's
    void GiveUp() {
        usable.store(false);
        queue.Abort();
    }
};

WriteCheck::WriteCheck(std::string output, std::string muxer, const threads::AbortFlag* abort)
    : output_(std::move(output)), s_(std::make_unique<State>()) {
    s_->muxer = std::move(muxer);
    if (abort)
        s_->queue.AbortOn(*abort);
    try {
        s_->decoder = std::thread([s = s_.get()] { s->Decode(); });
    } catch (const std::system_error&) {
        s_->usable.store(false); // the file is then decoded whole
    }
}

WriteCheck::~WriteCheck() {
    Abandon();
}

void WriteCheck::Muxed(const AVPacket& packet, const AVStream& stream) {
    State& s = *s_;
    if (!s.usable.load(std::memory_order_relaxed))
        return;
    const std::optional<Kind> kind = KindOf(stream);
    if (!kind)
        return;
    State::Side& side = s.sides[*kind];
    if (side.index < 0) {
        side.index = stream.index;
        side.codecName = avcodec_get_name(stream.codecpar->codec_id);
        side.frameRate = stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0
                             ? av_q2d(stream.avg_frame_rate)
                             : 0;
        const std::optional<Framing> framing = FramingOf(s.muxer, side.codecName);
        if (!framing)
            return s.GiveUp();
        side.framing = *framing;
        side.nalLengthSize = NalLengthSize(*stream.codecpar);
        const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
        CodecContextPtr ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!ctx || avcodec_parameters_to_context(ctx.get(), stream.codecpar) < 0)
            return s.GiveUp();
        ctx->pkt_timebase = stream.time_base;
        ctx->thread_count = 1;
        // Pictures are decoded at an eighth of their size where the decoder
        // can: every bit of them is still read and every error found, and
        // the measure looks at blocks that size anyway; it spares a fifth
        // of an MPEG-2 decode's time.
        if (*kind == kPictures)
            ctx->lowres = std::min<int>(codec->max_lowres, 3);
        if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
            return s.GiveUp();
        if (*kind == kSound) {
            s.sound.hashing = HashesSamples(stream.codecpar->codec_id);
            if (OneOf(s.muxer, kMp4Muxers))
                side.skip = std::max(0, stream.codecpar->initial_padding);
        } else
            s.pictures.shrink = ctx->lowres;
        side.width = stream.codecpar->width;
        side.height = stream.codecpar->height;
        side.codec = std::move(ctx); // before its first packet is queued
    } else if (side.index != stream.index) {
        return s.GiveUp(); // a second stream of a kind: decoded whole instead
    }
    side.Add(packet);
    Job job;
    job.kind = *kind;
    job.packet.reset(av_packet_alloc());
    if (!job.packet || av_packet_ref(job.packet.get(), &packet) < 0)
        return s.GiveUp();
    if (side.skip > 0) {
        std::uint8_t* d = av_packet_new_side_data(job.packet.get(), AV_PKT_DATA_SKIP_SAMPLES, 10);
        if (!d)
            return s.GiveUp();
        AV_WL32(d, static_cast<std::uint32_t>(side.skip));
        std::memset(d + 4, 0, 6);
        side.skip = 0;
    }
    if (s.queue.Size(*kind) >= State::kDepth[*kind])
        s.Help(*kind, false);
    if (!s.queue.Push(std::move(job), *kind))
        s.usable.store(false);
}

void WriteCheck::Finish() {
    State& s = *s_;
    if (s.finished)
        return;
    s.finished = true;
    s.queue.Close();
    // What is still queued is decoded here, at the write's priority, beside
    // the decoding thread.
    if (s.usable.load())
        s.Help(kPictures, true);
    if (s.decoder.joinable())
        s.decoder.join();
    if (!s.usable.load() || s.queue.Aborted()) {
        s.usable.store(false);
        return;
    }
    for (State::Side& side : s.sides)
        side.digest = side.bytes.Digest();
    const bool sound = s.sides[kSound].codec != nullptr;
    const bool pictures = s.sides[kPictures].codec != nullptr;
    FileMeasure m = MeasureOf(sound ? &s.sound : nullptr, pictures ? &s.pictures : nullptr);
    if (sound) {
        const AVCodecContext* c = s.sides[kSound].codec.get();
        m.audioCodec = s.sides[kSound].codecName;
        if (!m.rate)
            m.rate = c->sample_rate;
        if (!m.channels)
            m.channels = c->ch_layout.nb_channels;
    }
    if (pictures) {
        const AVCodecContext* c = s.sides[kPictures].codec.get();
        m.videoCodec = s.sides[kPictures].codecName;
        m.frameRate = s.sides[kPictures].frameRate;
        if (!m.width || !m.height) {
            m.width = c->width;
            m.height = c->height;
        }
        // Decoded smaller: the size muxed where the pictures are that size
        // made smaller, else the size they were decoded at made larger
        // again, which tells a difference all the same.
        if (const int shrink = s.pictures.shrink) {
            const State::Side& side = s.sides[kPictures];
            const auto smaller = [shrink](int n) { return -((-n) >> shrink); };
            const bool same = smaller(side.width) == m.width && smaller(side.height) == m.height;
            m.width = same ? side.width : m.width << shrink;
            m.height = same ? side.height : m.height << shrink;
        }
    }
    m.decodeErrors = s.decodeErrors;
    m.firstDecodeError = s.firstDecodeError;
    s.measure = std::move(m);
}

void WriteCheck::Abandon() {
    State& s = *s_;
    s.finished = true;
    s.usable.store(false);
    s.queue.Abort();
    if (s.decoder.joinable())
        s.decoder.join();
}

bool WriteCheck::Usable() const {
    return s_->finished && s_->usable.load() &&
           (s_->sides[kPictures].codec || s_->sides[kSound].codec);
}

bool WriteCheck::Verify(const std::string& path, const threads::AbortFlag& abort, FileMeasure& out,
                        std::string& why) const {
    if (!Usable()) {
        why = "the write was not measured as it was written";
        return false;
    }
    // The bytes of each stream are compared in order, not packet by packet:
    // they need not be cut into whole frames again, which takes a parser
    // over every byte.
    CheckInput in = OpenToCheck(path, abort, AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN, why);
    if (!in)
        return false;
    // No stream information is looked for: that would decode, and the
    // packets are all this needs. Streams of containers without a header
    // (MPEG) appear as their first packets do.
    int index[2] = {-1, -1};
    ByteTally read[2];
    int lengthSize[2] = {0, 0}; // of the NAL units in the file's packets
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        why = "out of memory";
        return false;
    }
    // Each read takes the file further, and a read at its end says so.
    for (;;) {
        const int rc = av_read_frame(in.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (abort.load()) {
            why = "aborted";
            return false;
        }
        if (rc < 0) {
            why = "the file cannot be read to its end: " + PlainAvError(rc);
            return false;
        }
        const AVStream* st = in->streams[packet->stream_index];
        if (const std::optional<Kind> kind = KindOf(*st)) {
            if (index[*kind] < 0) {
                index[*kind] = packet->stream_index;
                lengthSize[*kind] = NalLengthSize(*st->codecpar);
            }
            if (index[*kind] != packet->stream_index) {
                why = std::string("the file holds a second stream of ") + KindName(*kind);
                return false;
            }
            if (s_->sides[*kind].framing == Framing::kNalUnits)
                read[*kind].AddNalUnits(packet->data, packet->size, lengthSize[*kind]);
            else
                read[*kind].Add(packet->data, packet->size);
        }
        av_packet_unref(packet.get());
    }
    for (int k : {kPictures, kSound}) {
        const State::Side& side = s_->sides[k];
        const std::uint64_t written = side.codec ? side.bytes.bytes : 0;
        if (read[k].bytes != written) {
            why = "the file holds " + std::to_string(read[k].bytes) + " bytes of " + KindName(k) +
                  ", " + std::to_string(written) + " were written";
            return false;
        }
        if (written > 0 && read[k].Digest() != side.digest) {
            why = std::string("the file's ") + KindName(k) + " differ from those written";
            return false;
        }
    }
    out = s_->measure;
    out.fromWrite = true;
    return true;
}

} // namespace fennick
