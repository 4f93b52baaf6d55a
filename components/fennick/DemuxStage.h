#pragma once
// The demuxing stage of a write: one stream of one input file, read packet
// by packet into the stream's decoder, with the clip to cut from it.

#include "components/fennick/AvHandles.h"
#include "components/fennick/MediaWriter.h"
#include "platform/threads/AbortFlag.h"

#include <cstdint>
#include <string>

namespace fennick::stage {

struct Source {
    MediaInputPtr fmt;
    CodecContextPtr dec;
    PacketPtr pkt;
    int stream = -1;
    AVRational tb{1, 1};
    double origin = 0; // the container's start time, seconds
    double start = 0, stop = 0;
    bool demuxEnd = false, decoderEnd = false, cutEnd = false;
    // The clip runs to the end of the file (its stop, if any, is at or past
    // the container's length, which is only an estimate for some files).
    bool toEnd = false;
    std::string path;
    int lastPacketError = 0; // the decoder's answer to the last packet it refused

    // threads: the decoder's (0: as many as it likes). chunkable: a codec
    // that may be decoded in chunks on two threads gets no threads of its
    // own. A file without such a stream leaves stream at -1.
    void Open(const InputClip& clip, AVMediaType type, const threads::AbortFlag* abort,
              int threads = 0, bool chunkable = false);

    // Decoding goes on from the last keyframe at or before seconds.
    void SeekTo(double seconds);

    // Sends the next packet of the stream to the decoder (or the end).
    void Feed();

    double Seconds(std::int64_t ts) const { return ts * av_q2d(tb) - origin; }
};

// The plan's video input, opened with a decoder of threads threads; fails
// where there is no video to write.
void OpenVideoSource(const WritePlan& plan, const threads::AbortFlag* abort, int threads,
                     Source& source);

} // namespace fennick::stage
