/*
 * Opens one stream of an input file for a write and feeds its decoder. Source::Open opens the
 * container, picks the best stream of the asked type, tells the demuxer to skip all others, opens
 * a decoder for it, works out the clip's start and stop, and seeks near the start. Feed is then
 * called whenever the decoder asks for input. OpenVideoSource opens the plan's video this way and
 * fails where there is nothing to write.
 */
#include "components/fennick/DemuxStage.h"

#include "components/fennick/ChunkedDecode.h"
#include "components/fennick/MediaProbe.h"
#include "components/fennick/WriteError.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace fennick::stage {

void Source::Open(const InputClip& clip, AVMediaType type, const threads::AbortFlag* abort,
                  int threads, bool chunkable) {
    std::string error;
    path = clip.path;
    fmt.reset(OpenMediaInput(clip.path, error, abort));
    if (!fmt)
        Fail(error);
    stream = type == AVMEDIA_TYPE_VIDEO ? BestVideoStream(fmt.get()) : BestAudioStream(fmt.get());
    if (stream < 0)
        return;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != stream)
            fmt->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = fmt->streams[stream];
    tb = st->time_base;
    origin = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time / double(AV_TIME_BASE) : 0;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    dec.reset(avcodec_alloc_context3(codec));
    if (!dec)
        Fail("out of memory");
    Check(avcodec_parameters_to_context(dec.get(), st->codecpar), "cannot set up the decoder");
    dec->pkt_timebase = st->time_base;
    // Where chunked decoding may be used, the decoder gets one thread, so the two chunk decoders
    // have the cores.
    dec->thread_count =
        chunkable && ChunkedDecode::SuitsCodec(st->codecpar->codec_id) ? 1 : threads;
    if (type == AVMEDIA_TYPE_VIDEO)
        dec->framerate = av_guess_frame_rate(fmt.get(), st, nullptr);
    Check(avcodec_open2(dec.get(), codec, nullptr), "cannot open the decoder");
    pkt = NewPacket();

    start = std::max(0.0, clip.start);
    const double length = ContainerDuration(fmt.get());
    // A stop within a millisecond of the end is the end.
    toEnd = !(clip.stop > 0 && (length <= 0 || clip.stop < length - 1e-3));
    stop = toEnd ? length : clip.stop;
    // Land before the cut; frames before it are decoded and dropped.
    if (start > 0)
        SeekTo(start - (type == AVMEDIA_TYPE_VIDEO ? 0.0 : 0.5));
}

void Source::SeekTo(double seconds) {
    // The seek is in AV_TIME_BASE units on stream -1, with the container's origin added back.
    const std::int64_t ts = static_cast<std::int64_t>((seconds + origin) * AV_TIME_BASE);
    if (avformat_seek_file(fmt.get(), -1, INT64_MIN, ts, ts, 0) >= 0)
        avcodec_flush_buffers(dec.get());
}

void Source::Feed() {
    while (!demuxEnd) {
        const int rc = av_read_frame(fmt.get(), pkt.get());
        if (rc == AVERROR_EXIT)
            Fail("aborted");
        if (rc < 0) {
            demuxEnd = true;
            // An empty packet puts the decoder into draining: it gives out its remaining frames,
            // then EOF.
            avcodec_send_packet(dec.get(), nullptr);
            return;
        }
        if (pkt->stream_index != stream) {
            av_packet_unref(pkt.get());
            continue;
        }
        const int sent = avcodec_send_packet(dec.get(), pkt.get());
        av_packet_unref(pkt.get());
        // A damaged packet is skipped, as players do.
        if (sent == AVERROR(ENOMEM))
            Fail("out of memory");
        if (sent < 0 && sent != AVERROR(EAGAIN))
            lastPacketError = sent;
        // Returns after one packet so the caller can take frames before more are sent.
        return;
    }
}

void OpenVideoSource(const WritePlan& plan, const threads::AbortFlag* abort, int threads,
                     Source& source) {
    if (!plan.videoIn)
        Fail("no video input has been set");
    source.Open(*plan.videoIn, AVMEDIA_TYPE_VIDEO, abort, threads);
    if (source.stream < 0)
        Fail("\"" + plan.videoIn->path + "\" has no video");
    if (source.stop - source.start <= 0)
        Fail("the video clip is empty");
}

} // namespace fennick::stage
