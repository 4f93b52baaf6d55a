#include "components/fennick/ChunkedDecode.h"

#include "components/fennick/AvHandles.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

namespace fennick {
namespace {

// The pre-roll: the last packets before a chunk, at least this many and at
// least this many bytes of them (the MPEG bit reservoir reaches up to 511
// bytes back; the transforms overlap one packet).
constexpr std::size_t kPrerollPackets = 4;
constexpr std::size_t kPrerollBytes = 2048;
// A chunk whose packets carry no durations ends after this many.
constexpr std::size_t kMostPackets = 1024;
// Chunks read and decoded ahead of the one whose frames are being handed out.
constexpr std::size_t kAhead = 3;
// The size of a chunk's frames, in bytes.
constexpr double kChunkBytes = 0.75e6;

struct Chunk {
    std::vector<PacketPtr> preroll; // decoded, their frames dropped
    std::vector<PacketPtr> packets;
    // The stream's first chunk: decoded by the first decoder, fresh, with no
    // pre-roll.
    bool first = false;
    // What decoding made: the frames, then perhaps an error that ended it.
    // Touched only by the thread that took the chunk until it is done.
    std::deque<FramePtr> frames;
    int error = 0;
    enum { kWaiting, kTaken, kDone } state = kWaiting; // under the mutex
};

// Sends packet and takes every frame it gives, kept or dropped. A packet the
// decoder refuses is skipped, as players do; running out of memory, or a
// failure to decode a kept packet, ends the chunk (the error is returned).
int DecodeOne(AVCodecContext* dec, const AVPacket* packet, Chunk& chunk, bool keep) {
    const int sent = avcodec_send_packet(dec, packet);
    if (sent == AVERROR(ENOMEM))
        return sent;
    for (;;) {
        FramePtr frame(av_frame_alloc());
        if (!frame)
            return AVERROR(ENOMEM);
        const int rc = avcodec_receive_frame(dec, frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return keep ? rc : 0;
        if (keep)
            chunk.frames.push_back(std::move(frame));
    }
}

} // namespace

struct ChunkedDecode::State {
    AVFormatContext* fmt = nullptr;
    int stream = -1;
    AVCodecContext* dec = nullptr;
    const threads::AbortFlag* abort = nullptr;
    double chunkSeconds = 1;

    CodecContextPtr second;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable cv;
    // The chunks read and not yet handed out, in order; under the mutex.
    std::deque<std::shared_ptr<Chunk>> ahead;
    std::atomic<bool> quit{false};

    // This thread's.
    PacketPtr pkt;
    std::shared_ptr<Chunk> current; // the chunk being handed out
    std::deque<PacketPtr> recent;   // the last packets read: the next pre-roll
    std::size_t recentBytes = 0;
    std::size_t chunksRead = 0;
    bool demuxEnd = false;
    bool decodedOwn = false; // the first decoder has had a chunk
    // Wakes a wait for the second decoder on an abort. Last: unregistered
    // before anything it touches goes.
    threads::AbortFlag::Waker abortWaker;

    ~State() {
        quit = true;
        { std::lock_guard lock(mutex); }
        cv.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // The first chunk waiting for a decoder, from the front or from the
    // back; null when none is. Under the mutex.
    std::shared_ptr<Chunk> Waiting(bool fromBack) const {
        const auto waiting = [](const std::shared_ptr<Chunk>& c) {
            return c->state == Chunk::kWaiting && !c->first;
        };
        if (fromBack) {
            const auto it = std::find_if(ahead.rbegin(), ahead.rend(), waiting);
            return it == ahead.rend() ? nullptr : *it;
        }
        const auto it = std::find_if(ahead.begin(), ahead.end(), waiting);
        return it == ahead.end() ? nullptr : *it;
    }

    bool Stopped() const {
        return quit.load(std::memory_order_relaxed) ||
               (abort && abort->load(std::memory_order_relaxed));
    }

    void Decode(AVCodecContext* decoder, Chunk& chunk, bool flush) {
        if (flush)
            avcodec_flush_buffers(decoder);
        for (const auto* list : {&chunk.preroll, &chunk.packets}) {
            const bool keep = list == &chunk.packets;
            for (const PacketPtr& p : *list) {
                if (Stopped()) {
                    chunk.error = AVERROR_EXIT;
                    break;
                }
                if (const int rc = DecodeOne(decoder, p.get(), chunk, keep)) {
                    chunk.error = rc;
                    break;
                }
            }
            if (chunk.error)
                break;
        }
        chunk.preroll.clear();
        chunk.packets.clear();
    }

    // The second decoder takes the chunks in order, as they come.
    void SecondLoop() {
        for (;;) {
            std::shared_ptr<Chunk> job;
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return quit.load() || (job = Waiting(false)) != nullptr; });
                if (quit)
                    return;
                job->state = Chunk::kTaken;
            }
            Decode(second.get(), *job, true);
            {
                std::lock_guard lock(mutex);
                job->state = Chunk::kDone;
            }
            cv.notify_all();
        }
    }

    // The first decoder decodes a chunk it has taken.
    void DecodeHere(std::unique_lock<std::mutex>& lock, Chunk& chunk) {
        chunk.state = Chunk::kTaken;
        lock.unlock();
        // The first chunk is decoded from where the decoder stands.
        Decode(dec, chunk, decodedOwn);
        decodedOwn = true;
        lock.lock();
        chunk.state = Chunk::kDone;
    }

    // Reads the next chunk's packets; 0, or AVERROR_EXIT / ENOMEM.
    int ReadChunk(std::shared_ptr<Chunk>& out) {
        auto chunk = std::make_shared<Chunk>();
        chunk->first = chunksRead == 0;
        for (const PacketPtr& p : recent) {
            PacketPtr copy(av_packet_clone(p.get()));
            if (!copy)
                return AVERROR(ENOMEM);
            chunk->preroll.push_back(std::move(copy));
        }
        const AVRational tb = fmt->streams[stream]->time_base;
        double seconds = 0;
        while (seconds < chunkSeconds && chunk->packets.size() < kMostPackets) {
            const int rc = av_read_frame(fmt, pkt.get());
            if (rc == AVERROR_EXIT)
                return rc;
            if (rc < 0) { // the end, or a read error: the stream ends here
                demuxEnd = true;
                break;
            }
            if (pkt->stream_index != stream) {
                av_packet_unref(pkt.get());
                continue;
            }
            if (pkt->duration > 0)
                seconds += pkt->duration * av_q2d(tb);
            PacketPtr kept(av_packet_alloc());
            PacketPtr copy(av_packet_alloc());
            if (!kept || !copy)
                return AVERROR(ENOMEM);
            av_packet_move_ref(kept.get(), pkt.get());
            if (av_packet_ref(copy.get(), kept.get()) < 0)
                return AVERROR(ENOMEM);
            recentBytes += static_cast<std::size_t>(std::max(0, copy->size));
            recent.push_back(std::move(copy));
            while (recent.size() > kPrerollPackets &&
                   recentBytes - static_cast<std::size_t>(std::max(0, recent.front()->size)) >=
                       kPrerollBytes) {
                recentBytes -= static_cast<std::size_t>(std::max(0, recent.front()->size));
                recent.pop_front();
            }
            chunk->packets.push_back(std::move(kept));
        }
        ++chunksRead;
        out = std::move(chunk);
        return 0;
    }
};

bool ChunkedDecode::SuitsCodec(int codecId) {
    switch (codecId) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_FLAC:
        return true;
    default:
        return false;
    }
}

bool ChunkedDecode::Suits(const AVCodecContext* dec) {
    // Frames must come out of the packet that makes them: no delay, no
    // frame threads.
    if (!dec || !dec->codec || !SuitsCodec(dec->codec_id) ||
        (dec->codec->capabilities & AV_CODEC_CAP_DELAY) ||
        (dec->active_thread_type & FF_THREAD_FRAME))
        return false;
    // The fixed-point MPEG audio decoders dither their output, and the
    // dither runs on from the first frame to the last.
    if (dec->codec_id == AV_CODEC_ID_MP1 || dec->codec_id == AV_CODEC_ID_MP2 ||
        dec->codec_id == AV_CODEC_ID_MP3)
        return dec->sample_fmt == AV_SAMPLE_FMT_FLT || dec->sample_fmt == AV_SAMPLE_FMT_FLTP;
    return true;
}

double ChunkedDecode::ChunkSeconds(const AVCodecContext* dec) {
    const int bytes = std::max(1, av_get_bytes_per_sample(dec->sample_fmt));
    const double perSecond =
        std::max(1, dec->sample_rate) * double(std::max(1, dec->ch_layout.nb_channels)) * bytes;
    return std::clamp(kChunkBytes / perSecond, 0.5, 10.0);
}

ChunkedDecode::ChunkedDecode(AVFormatContext* fmt, int stream, AVCodecContext* dec,
                             const threads::AbortFlag* abort, double chunkSeconds)
    : s_(std::make_unique<State>()) {
    s_->fmt = fmt;
    s_->stream = stream;
    s_->dec = dec;
    s_->abort = abort;
    s_->chunkSeconds = chunkSeconds;
    if (abort)
        s_->abortWaker = abort->OnRaise([s = s_.get()] {
            { std::lock_guard lock(s->mutex); }
            s->cv.notify_all();
        });
}

ChunkedDecode::~ChunkedDecode() = default;

bool ChunkedDecode::Start() {
    State& s = *s_;
    const AVCodec* codec = s.dec->codec;
    s.pkt.reset(av_packet_alloc());
    s.second.reset(avcodec_alloc_context3(codec));
    if (!s.pkt || !s.second ||
        avcodec_parameters_to_context(s.second.get(), s.fmt->streams[s.stream]->codecpar) < 0) {
        s.second.reset();
        return false;
    }
    s.second->pkt_timebase = s.dec->pkt_timebase;
    s.second->thread_count = 1;
    if (avcodec_open2(s.second.get(), codec, nullptr) < 0) {
        s.second.reset();
        return false;
    }
    try {
        s.thread = std::thread(&State::SecondLoop, &s);
    } catch (const std::system_error&) {
        s.second.reset();
        return false;
    }
    return true;
}

int ChunkedDecode::Receive(AVFrame* frame) {
    State& s = *s_;
    for (;;) {
        if (!s.current) {
            if (s.Stopped())
                return AVERROR_EXIT;
            for (;;) {
                {
                    std::lock_guard lock(s.mutex);
                    if (s.ahead.size() >= kAhead || s.demuxEnd)
                        break;
                }
                std::shared_ptr<Chunk> chunk;
                if (const int rc = s.ReadChunk(chunk))
                    return rc;
                if (chunk->packets.empty())
                    continue; // nothing was left to read
                {
                    std::lock_guard lock(s.mutex);
                    s.ahead.push_back(std::move(chunk));
                }
                s.cv.notify_all();
            }
            std::unique_lock lock(s.mutex);
            if (s.ahead.empty())
                return AVERROR_EOF;
            const std::shared_ptr<Chunk> next = s.ahead.front();
            while (next->state != Chunk::kDone) {
                if (s.Stopped())
                    return AVERROR_EXIT;
                if (next->state == Chunk::kWaiting) {
                    s.DecodeHere(lock, *next);
                } else if (const std::shared_ptr<Chunk> later = s.Waiting(true)) {
                    // The second decoder has the next one: a later one is
                    // decoded here meanwhile, the last waiting, out of its way.
                    s.DecodeHere(lock, *later);
                } else {
                    // Woken when the second decoder is done with a chunk, and
                    // on an abort.
                    s.cv.wait(lock);
                }
            }
            s.ahead.pop_front();
            s.current = next;
        }
        Chunk& c = *s.current;
        if (!c.frames.empty()) {
            av_frame_unref(frame);
            av_frame_move_ref(frame, c.frames.front().get());
            c.frames.pop_front();
            return 0;
        }
        const int error = c.error;
        s.current.reset();
        if (error)
            return error;
    }
}

} // namespace fennick
