#pragma once
// One write: demux and decode the inputs, cut the clip, convert through
// filter graphs, encode and mux into a temporary file in the output folder,
// renamed to the output name on success and removed otherwise.

#include "platform/files/Temporaries.h"
#include "platform/threads/AbortFlag.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
struct AVFrame;
struct AVPacket;
struct AVStream;
}

namespace fennick {

struct OverlayImage;
struct PictureTally;

struct InputClip {
    std::string path;
    double start = 0; // seconds from the file's start
    double stop = 0;  // 0 or beyond the end: the file's end
    int fit = 0;      // video only: 0 stretch, 2 keep aspect with bars, 3 crop to fill
};

using Options = std::vector<std::pair<std::string, std::string>>;

// Whether a write may split its work over two threads (see
// WritePlan::videoParts and audioParts).
enum class Split {
    kAuto,  // where the work is large enough and a second core is free
    kNever, // on one thread
    kEager, // wherever the work can be split at all, in small pieces: lets
            // tests reach the split paths with short clips
};

struct VideoSettings {
    std::string encoder; // libavcodec encoder name
    int width = 0, height = 0;
    int rateNum = 25, rateDen = 1;
    bool snapRate = false; // to the nearest rate the encoder supports
    std::int64_t bitRate = 0, maxRate = 0, minRate = 0, bufSize = 0;
    int gop = 0;
    // The shape the frame is shown in (4:3 for the disc formats); 0: square
    // pixels.
    int displayAspectNum = 0, displayAspectDen = 0;
    int qscale = 0;       // >0: constant quality instead of a bitrate
    std::string pixFmt;   // empty: the encoder's first
    Options options;      // the encoder's own options
    std::string codecTag; // four characters: the stream's tag in the file; empty: the muxer's
};

struct AudioSettings {
    std::string encoder;
    int sampleRate = 0; // 0: the source's, or the nearest the encoder takes
    int channels = 0;   // 0: the source's, at most 2
    std::int64_t bitRate = 0;
    std::string sampleFormat; // empty: the encoder's 16-bit or planar float
    // Lossless: 24-bit sources are written as 24 bits, others as 16.
    bool keepDepth = false;
    Options options; // the encoder's own options
};

struct WritePlan {
    std::string output;
    std::string format; // muxer name
    Options muxOptions;
    std::int64_t maxDelay = -1; // muxer's max_delay in microseconds, -1 default
    std::optional<InputClip> videoIn;
    std::optional<InputClip> audioIn; // none: the video file's own sound
    bool writeVideo = false;
    bool writeAudio = false;
    bool silenceWithoutAudio = false; // write silence when no sound is found
    VideoSettings video;
    AudioSettings audio;
    // Frames queued between the thread that decodes and filters and the one
    // that encodes and muxes; 0: all of it on the calling thread, one step
    // after the other.
    int encodeQueue = 4;
    // Video whose encoder has no threads of its own and makes no B-frames
    // (WMV, MS-MPEG-4) is encoded in two stretches at once on a machine with
    // more than one core: a second writer decodes and encodes the later
    // stretch, which starts at a keyframe position (its encoder warms up on
    // the keyframe interval before, whose packets it drops), while this one
    // does the earlier one; its packets are muxed after the earlier
    // stretch's. The
    // frames and their times are those of one stretch, and a keyframe still
    // comes every keyframe interval. kAuto: where each stretch holds at
    // least two keyframe intervals and about five seconds of 640x480
    // pictures; kEager: wherever each holds one interval. Never without the
    // encoding thread, nor without a second core unless eager.
    Split videoParts = Split::kAuto;
    // The sound of a write into PCM without a picture, from a codec that
    // allows it (MPEG audio, Vorbis, FLAC), is decoded on two threads on a
    // machine with more than one core: the stream's packets are cut into
    // chunks of a few seconds that two decoders share out, each starting a
    // few packets early, so the frames are the very ones one decoder makes
    // (see ChunkedDecode). kAuto: for a clip of four chunks or more, when a
    // second core is free; kEager: always, in chunks of a quarter second.
    Split audioParts = Split::kAuto;
    // The cores this write may count on, decided by the caller: the
    // machine's, shared by the writes that run at the same time.
    int cores = 1;
};

struct WriteHooks {
    // Raised to end the write; every wait of the write's threads wakes on it.
    const threads::AbortFlag* abort = nullptr;
    // Output seconds written and the clip's length; called from the writing
    // thread when the position moves.
    std::function<void(double, double)> progress;
    // The picture to lay over the next frame, or null; called from the
    // writing thread as the frame is made, a few frames before it is encoded.
    std::function<std::shared_ptr<const OverlayImage>()> overlay;
    // The frame where a later stretch of the video begins, when the video
    // is made in two (see WritePlan::videoParts); called from the writing
    // thread once that stretch's writer has been started.
    std::function<void(std::int64_t)> laterStretch;
    // The length of the chunks, in seconds, when the sound is decoded on two
    // threads (see WritePlan::audioParts); called from the writing thread
    // once the second decoder runs.
    std::function<void(double)> soundInChunks;
    // The write's temporary file, once it exists, and "" once it is gone
    // (renamed or removed); called from the writing thread.
    std::function<void(const std::string&)> temporary;
    // Called from the writing thread once the file is complete, before it is
    // put in place, after a report of the position reached; the write goes
    // on (or ends, when aborted meanwhile) when this returns. Lets the caller
    // decide when a write may end.
    std::function<void()> beforeCommit;
    // Held while the finished file is checked for an abort and renamed into
    // place, so that an abort set under it either comes before the rename
    // (and the output is never touched) or after the file is complete.
    std::mutex* commitLock = nullptr;
    // Each frame as it goes to an encoder (picture: a video frame), so the
    // caller can measure what the file should hold; called from the
    // decoding thread.
    std::function<void(const AVFrame& frame, bool picture)> written;
    // The pictures of a later stretch (made by a writer of its own, whose
    // frames written does not see), tallied as they went to its encoder;
    // called once that stretch is complete, from the decoding thread.
    std::function<void(const PictureTally& pictures)> writtenLater;
    // Each packet as it goes to the muxer, its times in its stream's time
    // base, so the caller can check the file against it; called from the
    // thread that muxes.
    std::function<void(const AVPacket& packet, const AVStream& stream)> muxed;
};

// Runs the write on the calling thread, which demuxes, decodes and filters,
// with a second thread of its own that encodes and muxes (see
// WritePlan::encodeQueue), ended before this returns. False with a reason on
// failure or abort; the output is then left as it was before (no partial
// file). An output that exists and is not a regular file is refused, and so
// is a video write from a source none of whose pictures can be decoded.
bool RunWrite(const WritePlan& plan, const WriteHooks& hooks, std::string& error);

// Creates the temporary file a write fills before its rename: a new, uniquely
// named ".NAME.XXXXXX.part" beside output, so that writes to one output never
// share it. Its path, or "" with a reason in error. Such files a killed
// write left in the folder are removed first; given a lock, the new one is
// held locked by it so that no later sweep takes it for a dead write's.
std::string CreateTemporaryFor(const std::string& output, std::string& error,
                               files::HeldLock* lock = nullptr);

} // namespace fennick
