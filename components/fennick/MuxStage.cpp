/*
 * Carries one libavformat output context through a write: Create allocates it for a named format,
 * AddStream and AddVideoStream copy encoder settings into new streams, Open opens the file and
 * writes the header, Write rescales and interleaves each packet, and Finish writes the trailer and
 * closes. Calls go in that order, because streams must exist before the header and Open fills the
 * I/O handle that Write and Finish use. The abort flag given to Open is shared with the I/O
 * interrupt callback, so a blocked write returns and Write can report it as an abort.
 */
#include "components/fennick/MuxStage.h"

#include "components/fennick/WriteError.h"

#include <cstring>

namespace fennick::stage {

namespace {

// Returning 1 makes a blocking libavformat call give up, so an abort set on another thread ends a
// stuck write.
int OutputInterrupted(void* opaque) {
    return Raised(static_cast<const threads::AbortFlag*>(opaque)) ? 1 : 0;
}

// A video output keeps its source's title and date where its container has
// room for them (ASF, AVI); the container's own entries come before the
// stream's. ASF readers look for the year under its own name.
void KeepTitleAndDate(const Source& from, AVFormatContext* out) {
    const bool asf = std::strcmp(out->oformat->name, "asf") == 0;
    for (const char* key : {"title", "date"}) {
        const AVDictionaryEntry* e = av_dict_get(from.fmt->metadata, key, nullptr, 0);
        if (!e)
            e = av_dict_get(from.fmt->streams[from.stream]->metadata, key, nullptr, 0);
        const bool year = asf && std::strcmp(key, "date") == 0;
        // An empty value is left out, so the output never gets a blank title or date.
        if (e && *e->value)
            av_dict_set(&out->metadata, year ? "WM/Year" : key, e->value, 0);
    }
}

} // namespace

void Muxer::Create(const std::string& format, std::int64_t maxDelay, const std::string& output,
                   const std::string& file) {
    output_ = output;
    AVFormatContext* out = nullptr;
    Check(avformat_alloc_output_context2(&out, nullptr, format.c_str(),
                                         file.empty() ? nullptr : file.c_str()),
          "cannot create the output");
    // out_ owns the context from here.
    out_.reset(out);
    // A negative maxDelay leaves the muxer's own default in place.
    if (maxDelay >= 0)
        out_->max_delay = static_cast<int>(maxDelay);
}

bool Muxer::GlobalHeader() const {
    return out_->oformat->flags & AVFMT_GLOBALHEADER;
}

bool Muxer::IsFormat(const char* name) const {
    return std::strcmp(out_->oformat->name, name) == 0;
}

AVStream* Muxer::AddStream(const AVCodecContext& enc) {
    AVStream* st = avformat_new_stream(out_.get(), nullptr);
    if (!st)
        Fail("out of memory");
    // The time base set next is only a starting value that avformat_write_header may change, which
    // is why Write rescales into st->time_base.
    Check(avcodec_parameters_from_context(st->codecpar, &enc),
          enc.codec_type == AVMEDIA_TYPE_VIDEO ? "cannot set up the video stream"
                                               : "cannot set up the audio stream");
    st->time_base = enc.time_base;
    // The encoder's buffer model and the like, for muxers that write them
    // (the MPEG program stream's buffer sizes).
    for (int i = 0; i < enc.nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = enc.coded_side_data[i];
        std::uint8_t* dst = av_stream_new_side_data(st, sd.type, sd.size);
        if (!dst)
            Fail("out of memory");
        std::memcpy(dst, sd.data, sd.size);
    }
    return st;
}

AVStream* Muxer::AddVideoStream(const AVCodecContext& enc, AVRational rate,
                                const std::string& codecTag) {
    AVStream* st = AddStream(enc);
    st->avg_frame_rate = rate;
    st->sample_aspect_ratio = enc.sample_aspect_ratio;
    // Any other length, empty included, leaves the tag to the muxer.
    if (codecTag.size() == 4)
        st->codecpar->codec_tag = MKTAG(codecTag[0], codecTag[1], codecTag[2], codecTag[3]);
    return st;
}

void Muxer::Open(const std::string& file, const threads::AbortFlag* abort, const Options& options,
                 const Source* from) {
    abort_ = abort;
    // The callback's opaque slot is a plain void pointer, hence the const_cast of a flag that is
    // only read.
    AVIOInterruptCB cb{&OutputInterrupted, const_cast<threads::AbortFlag*>(abort)};
    // The file protocol named outright: the name is opened as the bytes it is,
    // whatever it holds.
    const int rc = avio_open2(&out_->pb, ("file:" + file).c_str(), AVIO_FLAG_WRITE, &cb, nullptr);
    if (rc < 0)
        Fail("cannot create \"" + file + "\": " + PlainAvError(rc));
    // Metadata must be in place before the header is written.
    if (from)
        KeepTitleAndDate(*from, out_.get());
    Dictionary opts(options);
    Check(avformat_write_header(out_.get(), opts.Address()), "cannot write the file header");
}

void Muxer::Write(AVPacket* packet, AVRational from, AVStream* st) {
    // For example, a pts of 3 in 1/25 becomes 10800 in 1/90000.
    av_packet_rescale_ts(packet, from, st->time_base);
    packet->stream_index = st->index;
    // The observer sees the packet before the interleaving call takes it over and resets it.
    if (observer_)
        observer_(*packet, *st);
    const int rc = av_interleaved_write_frame(out_.get(), packet);
    if (rc < 0) {
        // An interrupt shows up as a write error, so the flag is checked first to report an abort
        // rather than an I/O failure.
        if (Raised(abort_))
            Fail("aborted");
        Fail("cannot write \"" + output_ + "\": " + PlainAvError(rc));
    }
}

void Muxer::Finish() {
    Check(av_write_trailer(out_.get()), "cannot finish the file");
    // Closing flushes what is still buffered, so it can fail too.
    const int rc = avio_closep(&out_->pb);
    if (rc < 0 || (out_->pb && out_->pb->error < 0))
        Fail("cannot write \"" + output_ + "\": " + PlainAvError(rc));
}

} // namespace fennick::stage
