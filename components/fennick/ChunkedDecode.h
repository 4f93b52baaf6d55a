#pragma once
// Decoding one stream of sound on two threads, with the frames coming out
// exactly as one decoder would have made them.
//
// The stream's packets are read here, in order, and cut into chunks of a few
// seconds. A second decoder, on a thread of its own, takes the chunks in
// order as they come; this thread's decoder decodes the first chunk, any
// chunk it needs next that the second has not taken, and while it waits for
// one the second has, the last one waiting. So the decoding is shared out by
// how busy each thread is (this one also converts and writes what comes
// out). The frames are handed out chunk by chunk, in order. Before each
// chunk but the first, a decoder is flushed and given the last packets of
// the chunk before (a pre-roll), whose frames it drops: for the decoders this
// is used for (see Suits), what a decoder carries from one packet to the
// next (the overlap of the transforms, the MPEG bit reservoir, the synthesis
// filter's history) spans only a few packets, so once the pre-roll is
// through, its frames are those of a decoder that had decoded everything
// before. Memory stays bounded: at most three chunks are read ahead.

#include "platform/threads/AbortFlag.h"

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;

namespace fennick {

class ChunkedDecode {
public:
    // Whether dec comes back to the very same output after a flush and a
    // pre-roll: the floating-point MPEG audio decoders (layers 1-3), Vorbis
    // and FLAC, without frame threads. Codecs with state that lasts (noise
    // generators, predicted energies, SBR, dither) do not.
    static bool Suits(const AVCodecContext* dec);
    // Whether the codec may suit, before its decoder is opened (which it
    // then should be without frame threads).
    static bool SuitsCodec(int codecId);
    // The length of a chunk that suits dec: its frames take about three
    // quarters of a megabyte (about two seconds of CD sound).
    static double ChunkSeconds(const AVCodecContext* dec);

    // fmt is the demuxer of stream, at the packet decoding starts with; dec
    // is the stream's opened decoder, fresh, decoding this thread's chunks.
    // Both stay the caller's and must outlive this. abort ends the work.
    ChunkedDecode(AVFormatContext* fmt, int stream, AVCodecContext* dec,
                  const threads::AbortFlag* abort, double chunkSeconds);
    ~ChunkedDecode();
    ChunkedDecode(const ChunkedDecode&) = delete;
    ChunkedDecode& operator=(const ChunkedDecode&) = delete;

    // Opens the second decoder and starts its thread. False, with nothing
    // started, where that cannot be done: the caller decodes on its own.
    bool Start();

    // The next frame: 0 with a frame, AVERROR_EOF at the end of the stream,
    // AVERROR_EXIT when aborted, or the error of a packet that could not be
    // decoded (after the frames before it), as avcodec_receive_frame gives
    // it. Damaged packets the decoder refuses are skipped, as players do.
    int Receive(AVFrame* frame);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace fennick
