#pragma once
// The check of a write made as it is written, so that the file need not be
// decoded a second time: each packet that goes to the muxer is hashed and
// handed, through a bounded queue, to a thread of this check's own that
// decodes and measures it. Once the file is complete, Verify reads it back
// packet by packet (demuxing only) and holds its bytes against those muxed:
// a file cut short or damaged after the muxer wrote it does not match, and
// is then decoded whole after all.
//
// Only where the container keeps each packet's bytes as they are, or only
// changes how NAL units are framed (H.264 and HEVC in MP4: lengths for
// start codes), can the two be compared; a write of any other codec or
// container leaves the check unusable, and the file is decoded whole as
// before.

#include "components/fennick/OutputMeasure.h"
#include "platform/threads/AbortFlag.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
struct AVPacket;
struct AVStream;
}

namespace fennick {

class WriteCheck {
public:
    // output: the file the write puts in place; muxer: its container's
    // muxer name. abort ends the decoding thread with the write. Decoding
    // is a fraction of encoding: one thread keeps up, and costs the least
    // on a machine whose cores the write already keeps busy.
    WriteCheck(std::string output, std::string muxer, const threads::AbortFlag* abort);
    ~WriteCheck();
    WriteCheck(const WriteCheck&) = delete;
    WriteCheck& operator=(const WriteCheck&) = delete;

    // From the muxing thread, with each packet as it goes to the muxer (in
    // its stream's time base). May wait while the decoder is behind.
    void Muxed(const AVPacket& packet, const AVStream& stream);
    // The write ended well: the decoder takes the rest and ends.
    void Finish();
    // The write failed or was aborted: the decoder ends at once.
    void Abandon();

    const std::string& Output() const { return output_; }
    // Every packet was hashed and decoded, of codecs in a container that
    // keeps them as they are.
    bool Usable() const;
    // Reads the finished file at path back, packet by packet, and compares
    // its bytes with those muxed. True with out the measure of what was
    // decoded as it was written when they match; false with why (the
    // difference, or why the file could not be read) when not.
    bool Verify(const std::string& path, const threads::AbortFlag& abort, FileMeasure& out,
                std::string& why) const;

private:
    struct State;
    std::string output_;
    std::unique_ptr<State> s_;
};

} // namespace fennick
