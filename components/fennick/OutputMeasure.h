#pragma once
// What a file holds once decoded, measured so that a finished output can be
// held against what its write was asked for: its streams, the length of
// sound and pictures a decoder really gets out of it (not what the header
// claims), the decoder's complaints, how loud the sound is and how much the
// pictures show, and a hash of the samples that is the same for one sound
// whatever the sample format it is stored in (8, 16, 24 or 32 bits), so a
// lossless file can be matched bit for bit against the samples written.
//
// The hash is 64 bits over the samples in order, each as its left-aligned
// 32-bit value w: h = (h ^ w) * 1099511628211, from h = 14695981039346656037
// (FNV-1a taken a sample at a time). Each step is one-to-one, so a change to
// any one sample always changes it; the CD control hashes the samples it
// rips the same way, so a lossless rip can be held against them.

#include "platform/threads/AbortFlag.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
struct AVFormatContext;
struct AVFrame;
}

namespace fennick {

// Sums up sound frame by frame: sample count, level and the hash.
class SoundTally {
public:
    SoundTally();
    ~SoundTally();
    SoundTally(const SoundTally&) = delete;
    SoundTally& operator=(const SoundTally&) = delete;

    void Add(const AVFrame& frame);
    std::int64_t samples = 0; // per channel
    int rate = 0, channels = 0;
    int largestFrame = 0;            // samples per channel of the longest frame
    double sumSquares = 0, peak = 0; // on a scale of -1..1
    // 16 hex digits; empty before any sample, or when not hashing.
    std::string FinishHash();
    // Whether the samples are hashed: only a lossless store can be held
    // against the samples written bit for bit, and the hash is the dearest
    // part of the tally.
    bool hashing = true;

private:
    std::uint64_t hash_ = 14695981039346656037ull;
    std::int32_t* scratch_ = nullptr;
    std::size_t scratchSize_ = 0;
};

// Sums up pictures frame by frame: how many, their size, how many show
// something other than one flat colour (lively) and how many show plenty
// (vivid). A picture is looked at through the means of its 8x8 blocks on a
// coarse grid, their spread over the picture: that is the same whether the
// picture was decoded whole or at a fraction of its size (a decoder that
// leaves out the finer detail gets those means all the same), and grain too
// fine to be a picture's content does not count.
struct PictureTally {
    void Add(const AVFrame& frame);
    // Adds another's pictures (of the same size) to these.
    void Merge(const PictureTally& other);
    std::int64_t frames = 0, lively = 0, vivid = 0, measured = 0;
    int width = 0, height = 0; // of the frames as added
    // The frames added are decoded at 1/2^shrink of their size each way
    // (0..3).
    int shrink = 0;
};

// Whether the samples decoded from codec can be held bit for bit against
// those given to its encoder (a codec that is lossy only cannot).
bool HashesSamples(int codecId);

// A file opened to be read to its end by a check: no time limit, and the
// abort ends any read that blocks. flags are AVFMT_FLAG_ values to add.
// Null with why when it cannot be opened.
struct CheckInputCloser {
    void operator()(AVFormatContext* c) const;
};
using CheckInput = std::unique_ptr<AVFormatContext, CheckInputCloser>;
CheckInput OpenToCheck(const std::string& path, const threads::AbortFlag& abort, int flags,
                       std::string& why);

struct FileMeasure {
    std::string error;                  // why the file could not be read at all
    std::string audioCodec, videoCodec; // "" when the file has no such stream
    int decodeErrors = 0;
    std::string firstDecodeError;
    // Sound (of the first sound stream).
    std::int64_t samples = 0;
    int rate = 0, channels = 0, largestFrame = 0;
    double rms = 0, peak = 0;
    std::string hash;
    // Pictures (of the first picture stream).
    std::int64_t frames = 0, lively = 0, vivid = 0, measured = 0;
    int width = 0, height = 0;
    double frameRate = 0;
    // Decoded as it was written, the file's packets read back and found to
    // be those written (see WriteCheck); otherwise decoded from the file.
    bool fromWrite = false;
};

// Decodes the whole of path; false with error when it cannot be opened or
// the abort was set. Decoding errors are counted, not fatal. The pictures
// are decoded on threads threads (0: one per core).
bool MeasureFile(const std::string& path, const threads::AbortFlag& abort, FileMeasure& out,
                 int threads = 1);
// A measure made of what a write put out.
FileMeasure MeasureOf(SoundTally* sound, const PictureTally* pictures);
// One "key=value" line per field, for a host to read.
std::string MeasureText(const FileMeasure& m);

} // namespace fennick
