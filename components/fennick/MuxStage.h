#pragma once
// The muxing stage of a write: the output file's context, its streams, and
// the one place where encoded packets go into the file.

#include "components/fennick/AvHandles.h"
#include "components/fennick/DemuxStage.h"
#include "components/fennick/MediaWriter.h"

#include <functional>
#include <string>

namespace fennick::stage {

class Muxer {
public:
    // The muxer of format for output (named in messages), to write file
    // once opened ("": never, only to set encoders up as it wants them).
    void Create(const std::string& format, std::int64_t maxDelay, const std::string& output,
                const std::string& file);
    // Whether the muxer wants the streams' headers apart from their packets.
    bool GlobalHeader() const;
    bool IsFormat(const char* name) const;

    // A stream for enc's packets. A video stream is shown at rate, and
    // codecTag (four characters, when given) stands in the file for it.
    AVStream* AddStream(const AVCodecContext& enc);
    AVStream* AddVideoStream(const AVCodecContext& enc, AVRational rate,
                             const std::string& codecTag);

    // Opens file for writing and writes the header, with the title and
    // date of from where the container keeps them. abort ends a write that
    // blocks.
    void Open(const std::string& file, const threads::AbortFlag* abort, const Options& options,
              const Source* from);
    // Called with each packet as it goes into the file, its times in its
    // stream's time base.
    void Observe(std::function<void(const AVPacket& packet, const AVStream& stream)> observer) {
        observer_ = std::move(observer);
    }
    // Writes packet (in the time base from) into st.
    void Write(AVPacket* packet, AVRational from, AVStream* st);
    // Writes the trailer and closes the file, checking that all of it went.
    void Finish();

private:
    OutputPtr out_;
    std::string output_;
    const threads::AbortFlag* abort_ = nullptr;
    std::function<void(const AVPacket&, const AVStream&)> observer_;
};

} // namespace fennick::stage
