#include "components/fennick/MediaWriter.h"

// The plan of a write wired to its stages: the demuxers and decoders of its
// inputs (DemuxStage, DecodeStage), the filters of the picture and the sound
// (VideoFilterStage, AudioFilterStage), the encoders and their thread
// (EncodeStage), the muxer (MuxStage), and the writer of a video's later
// stretch (LaterStretch). This file decides which run, feeds them in turn
// and puts the finished file in place.

#include "components/fennick/AudioFilterStage.h"
#include "components/fennick/DecodeStage.h"
#include "components/fennick/DemuxStage.h"
#include "components/fennick/EncodeStage.h"
#include "components/fennick/LaterStretch.h"
#include "components/fennick/MuxStage.h"
#include "components/fennick/VideoFilterStage.h"
#include "components/fennick/WriteError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fennick {

std::string CreateTemporaryFor(const std::string& output, std::string& error,
                               files::HeldLock* lock) {
    const std::size_t slash = output.find_last_of('/');
    const std::string dir =
        slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    static constexpr char kSuffix[] = ".part";
    std::string path = dir + "." + name + ".XXXXXX" + kSuffix;
    // Those a killed write left here go first: they are locked by no one.
    files::SweepStaleTemporaries(dir, files::IsPartTemporary);
    const int fd = ::mkstemps(path.data(), sizeof kSuffix - 1);
    if (fd < 0) {
        error = "cannot create a file in \"" + (dir.empty() ? std::string(".") : dir) +
                "\": " + std::strerror(errno);
        return {};
    }
    // mkstemp makes the file private; the output gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Held while the write runs, so that no sweep takes the file for a dead
    // write's.
    if (lock)
        *lock = files::HeldLock(fd);
    else
        ::close(fd);
    return path;
}

namespace {

using namespace stage;

// The write's temporary file, removed unless it has been put in place.
struct PartFile {
    explicit PartFile(const WriteHooks& h) : hooks(h) {}
    ~PartFile() {
        if (path.empty())
            return;
        ::unlink(path.c_str());
        if (hooks.temporary)
            hooks.temporary({});
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const WriteHooks& hooks;
    std::string path;
    files::HeldLock lock;
};

class Writer {
public:
    Writer(const WritePlan& plan, const WriteHooks& hooks)
        : plan_(plan), hooks_(hooks), temp_(hooks) {}

    void Run();

private:
    void OpenInputs();
    void OpenOutput();
    void StartEncoder();
    void StartPartner();
    void StartChunks();
    void StepVideo();
    void StepPartner();
    void StopPartner();
    // Hands a frame of enc's stream over to be encoded (null: the end of
    // the stream), through the queue to the encoding thread when it runs.
    void Submit(Encoder& enc, FramePtr frame);
    void SubmitJob(EncodeJob job);
    // Does what a job asks, on the thread that calls it.
    void RunJob(EncodeJob& job);
    void Mux(Encoder& enc, AVPacket* packet);
    void Progress(bool force);

    bool Aborted() const { return Raised(hooks_.abort); }
    std::int64_t VideoFrames() const { return handedOver_ ? partnerFrames_ : video_.Frames(); }
    bool VideoDone() const { return handedOver_ ? partnerDone_ : video_.Done(); }

    const WritePlan& plan_;
    const WriteHooks& hooks_;
    // Declared in the order their owners are set up: they end the other
    // way round, the threads first, the temporary file last.
    PartFile temp_;
    std::unique_ptr<Source> vsrc_, asrc_;
    // The sound of a write without a picture, decoded on two threads (see
    // WritePlan::audioParts); null: by the source's decoder alone.
    std::unique_ptr<ChunkedDecode> achunks_;
    bool chunksWanted_ = false; // decided once, before the decoder opens
    Muxer muxer_;
    Encoder venc_, aenc_;
    VideoFilterStage video_;
    AudioFilterStage audio_;
    AVRational vrate_{25, 1};
    SoundShape sound_;
    // Added to the sound's packet times (in its encoder's time base): where
    // the encoder's delay is cut from the clip, its first packet is the
    // sound's start, not a time before the picture's.
    std::int64_t soundShift_ = 0;
    double total_ = 0;
    std::chrono::steady_clock::time_point lastProgress_{};
    double lastPosition_ = 0;

    // The encoding thread: this one decodes and filters; the encoders and
    // the muxer run on that one, a few frames behind.
    EncodeThread encoder_;
    // The video is complete: its packets have all gone to the muxer.
    std::atomic<bool> vflushed_{false};
    // Set while the video comes in two stretches: the end of this writer's
    // own encoder is not the end of the video.
    std::atomic<bool> vsplit_{false};

    // The later stretch of the video, made at once by a writer of its own.
    std::unique_ptr<LaterStretch> partner_;
    std::int64_t splitAt_ = 0; // its first frame; 0: no second stretch
    bool handedOver_ = false;  // this writer's own encoder has ended at splitAt_
    std::int64_t partnerFrames_ = 0;
    bool partnerDone_ = false;
};

void Writer::OpenInputs() {
    const threads::AbortFlag* abort = hooks_.abort;
    if (plan_.writeVideo) {
        vsrc_ = std::make_unique<Source>();
        OpenVideoSource(plan_, abort, 0, *vsrc_);
    }
    if (plan_.writeAudio) {
        const InputClip* clip = plan_.audioIn ? &*plan_.audioIn : nullptr;
        if (!clip && plan_.videoIn)
            clip = &*plan_.videoIn;
        if (!clip)
            Fail("no audio input has been set");
        asrc_ = std::make_unique<Source>();
        chunksWanted_ = ChunksWanted(plan_);
        asrc_->Open(*clip, AVMEDIA_TYPE_AUDIO, abort, 0, chunksWanted_);
        if (asrc_->stream < 0) {
            if (!plan_.writeVideo)
                Fail("\"" + clip->path + "\" has no sound");
            asrc_.reset(); // no sound: silence or a video-only file
        } else if (asrc_->stop - asrc_->start <= 0) {
            Fail("the audio clip is empty");
        }
    }
    total_ = vsrc_ ? vsrc_->stop - vsrc_->start : asrc_->stop - asrc_->start;
}

void Writer::OpenOutput() {
    muxer_.Create(plan_.format, plan_.maxDelay, plan_.output, temp_.path);
    muxer_.Observe(hooks_.muxed);
    if (vsrc_) {
        const VideoShape shape = venc_.OpenVideo(plan_.video, *vsrc_, muxer_.GlobalHeader());
        venc_.stream = muxer_.AddVideoStream(*venc_.Context(), shape.rate, plan_.video.codecTag);
        vrate_ = shape.rate;
        video_.SetUp(
            *vsrc_, shape, plan_.videoIn->fit, total_, false, hooks_.overlay,
            [this](FramePtr frame) { Submit(venc_, std::move(frame)); }, nullptr);
    }
    if (plan_.writeAudio && (asrc_ || !vsrc_ || plan_.silenceWithoutAudio)) {
        sound_ =
            aenc_.OpenAudio(plan_.audio, asrc_ ? asrc_->dec.get() : nullptr, muxer_.GlobalHeader());
        aenc_.stream = muxer_.AddStream(*aenc_.Context());
        // AVI times its sound by the count of samples only: the encoder's
        // delay is cut from the clip (see AudioFilterStage::SetUp).
        const int padding = muxer_.IsFormat("avi") ? aenc_.Context()->initial_padding : 0;
        // Its packets are stamped from minus the delay: left so, the muxer
        // would move every stream later by it, and the pictures, which AVI
        // counts whole, would lose the frames in between.
        if (padding > 0)
            soundShift_ = av_rescale_q(padding, AVRational{1, aenc_.Context()->sample_rate},
                                       aenc_.Context()->time_base);
        audio_.SetUp(asrc_.get(), sound_, aenc_.Context()->ch_layout, total_, padding, !vsrc_,
                     [this](FramePtr frame) { Submit(aenc_, std::move(frame)); });
    }
    muxer_.Open(temp_.path, hooks_.abort, plan_.muxOptions, vsrc_.get());
}

// ---- encoding and muxing -----------------------------------------------------

void Writer::StartEncoder() {
    if (plan_.encodeQueue <= 0)
        return;
    // Sound alone into PCM: storing the samples costs less than handing
    // them to another thread would.
    if (!venc_.Opened() && aenc_.Opened() && IsPcm(aenc_.Context()->codec_id))
        return;
    // No thread to be had: this one encodes as well.
    encoder_.Start(static_cast<std::size_t>(plan_.encodeQueue), hooks_.abort,
                   [this](EncodeJob& job) { RunJob(job); });
}

void Writer::Submit(Encoder& enc, FramePtr frame) {
    if (frame && hooks_.written)
        hooks_.written(*frame, &enc == &venc_);
    if (&enc == &aenc_ && venc_.Opened() && encoder_.Running()) {
        // With a picture to encode as well, the sound is encoded here, where
        // decoding leaves time over, and only muxed by the encoding thread.
        // The muxer gets the same packets in the same order.
        enc.Encode(frame.get(), [&](AVPacket* packet) {
            EncodeJob job;
            job.enc = &enc;
            job.packet = NewPacket();
            av_packet_move_ref(job.packet.get(), packet);
            SubmitJob(std::move(job));
        });
        return;
    }
    EncodeJob job;
    job.enc = &enc;
    job.frame = std::move(frame);
    SubmitJob(std::move(job));
}

void Writer::SubmitJob(EncodeJob job) {
    if (!encoder_.Running()) {
        RunJob(job);
        return;
    }
    const std::size_t lane = job.enc == &venc_ ? 0 : 1;
    encoder_.Push(std::move(job), lane);
}

void Writer::RunJob(EncodeJob& job) {
    if (job.videoEnd)
        vflushed_.store(true);
    else if (job.packet)
        Mux(*job.enc, job.packet.get());
    else
        job.enc->Encode(job.frame.get(), [&](AVPacket* packet) { Mux(*job.enc, packet); });
}

void Writer::Mux(Encoder& enc, AVPacket* packet) {
    if (&enc == &aenc_ && soundShift_) {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += soundShift_;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += soundShift_;
    }
    muxer_.Write(packet, enc.Context()->time_base, enc.stream);
}

void Writer::Progress(bool force) {
    if (!hooks_.progress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastProgress_ < std::chrono::milliseconds(250))
        return;
    lastProgress_ = now;
    double pos = total_;
    const bool videoFlushed = vflushed_.load() || (venc_.flushed.load() && !vsplit_.load());
    if (venc_.Opened() && !videoFlushed) {
        std::int64_t encoded = venc_.given.load();
        if (partner_) // its warm-up is not the video's
            encoded += partner_->Encoded();
        pos = std::min(pos, encoded / av_q2d(vrate_));
    }
    if (aenc_.Opened() && !aenc_.flushed.load())
        pos = std::min(pos, aenc_.given.load() / double(sound_.rate));
    // Never back: a later stretch given up takes its frames' share with it.
    lastPosition_ = std::max(lastPosition_, std::clamp(pos, 0.0, total_));
    hooks_.progress(lastPosition_, total_);
}

void Writer::Run() {
    struct stat st {};
    if (::stat(plan_.output.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        Fail("\"" + plan_.output + "\" is not a regular file");
    OpenInputs();
    if (Aborted())
        Fail("aborted");
    std::string error;
    temp_.path = CreateTemporaryFor(plan_.output, error, &temp_.lock);
    if (temp_.path.empty())
        Fail(error);
    if (hooks_.temporary)
        hooks_.temporary(temp_.path);
    OpenOutput();
    lastProgress_ = std::chrono::steady_clock::now();
    StartEncoder();
    StartPartner();
    StartChunks();
    while (!VideoDone() || !audio_.Done()) {
        if (Aborted())
            Fail("aborted");
        encoder_.CheckFailed();
        // The stream that is behind goes next, so the muxer interleaves
        // without buffering much. The order depends on nothing but the
        // frames, so the output is the same with or without the queue.
        const double vt = VideoDone() ? 1e300 : VideoFrames() / av_q2d(vrate_);
        const double at = audio_.Done() ? 1e300 : audio_.Samples() / double(sound_.rate);
        if (vt <= at)
            StepVideo();
        else
            audio_.Step(achunks_.get(), hooks_.abort);
        Progress(false);
    }
    encoder_.Finish();
    // Sound alone with not one frame decoded would be an empty file that
    // looks like a success.
    if (asrc_ && !vsrc_ && audio_.Decoded() == 0)
        Fail(NoSoundDecoded(asrc_->path, asrc_->lastPacketError));
    // Sound was decoded and asked for, and none came out: a failure too.
    if (asrc_ && !vsrc_ && audio_.Decoded() > 0 && audio_.Samples() == 0 &&
        asrc_->stop > asrc_->start)
        Fail("no sound came out of \"" + asrc_->path + "\": the file is damaged");
    muxer_.Finish();
    if (hooks_.beforeCommit) {
        Progress(true);
        hooks_.beforeCommit();
    }
    {
        std::unique_lock<std::mutex> commit;
        if (hooks_.commitLock)
            commit = std::unique_lock(*hooks_.commitLock);
        if (Aborted())
            Fail("aborted");
        if (std::rename(temp_.path.c_str(), plan_.output.c_str()) != 0)
            Fail("cannot rename the finished file to \"" + plan_.output + "\"");
        temp_.path.clear();
    }
    if (hooks_.temporary)
        hooks_.temporary({});
    Progress(true);
}

void Writer::StartChunks() {
    if (!asrc_ || !chunksWanted_)
        return;
    double seconds = 0;
    achunks_ = stage::StartChunks(*asrc_, plan_, hooks_.abort, seconds);
    if (achunks_ && hooks_.soundInChunks)
        hooks_.soundInChunks(seconds);
}

// ---- the video in two stretches ----------------------------------------------

void Writer::StartPartner() {
    // The later stretch's packets are muxed by the encoding thread.
    if (!vsrc_ || !encoder_.Running())
        return;
    // Frames are counted in the graph's output: one tick a frame.
    if (av_cmp_q(video_.OutputTimeBase(), av_inv_q(vrate_)) != 0)
        return;
    std::int64_t first = 0, warm = 0;
    if (!LaterStretch::Place(plan_, *venc_.Context(), video_.Total(), vrate_, first, warm))
        return;
    auto partner = std::make_unique<LaterStretch>();
    if (!partner->Start(plan_, hooks_, first, warm))
        return; // made in one stretch, as before
    vsplit_.store(true);
    partner_ = std::move(partner);
    splitAt_ = first;
    video_.EndAt(first);
    if (hooks_.laterStretch)
        hooks_.laterStretch(first);
}

void Writer::StepVideo() {
    if (splitAt_ > 0 && video_.Frames() >= splitAt_)
        StepPartner();
    else
        video_.Step(hooks_.abort);
}

void Writer::StepPartner() {
    if (!handedOver_) {
        // The later stretch has found its first picture long ago, unless
        // its source cannot be picked up there: then this writer goes on
        // alone.
        // Woken by its first picture, its failure, or an abort (which fails
        // it).
        const bool ready = partner_->WaitReady(hooks_.abort);
        if (Aborted())
            Fail("aborted");
        encoder_.CheckFailed();
        if (!ready) {
            StopPartner();
            video_.Step(hooks_.abort);
            return;
        }
        handedOver_ = true;
        partnerFrames_ = splitAt_;
        Submit(venc_, nullptr); // this writer's encoder ends here
    }
    EncodeJob job;
    job.enc = &venc_;
    job.packet = NewPacket();
    std::string error;
    const int got = partner_->Take(job.packet.get(), hooks_.abort, error);
    if (got < 0)
        Fail(error);
    if (got == 0) {
        partnerFrames_ = video_.Total();
        partnerDone_ = true;
        partner_->Stop(); // it has ended: its tally is this thread's now
        if (hooks_.writtenLater)
            hooks_.writtenLater(partner_->Written());
        job.packet.reset();
        job.videoEnd = true;
        SubmitJob(std::move(job));
        return;
    }
    // One packet a picture, stamped with its frame number.
    partnerFrames_ = std::max(partnerFrames_, job.packet->pts + 1);
    SubmitJob(std::move(job));
}

void Writer::StopPartner() {
    partner_.reset();
    splitAt_ = 0;
    video_.EndAt(0);
    vsplit_.store(false);
}

} // namespace

bool RunWrite(const WritePlan& plan, const WriteHooks& hooks, std::string& error) {
    Writer writer(plan, hooks);
    try {
        writer.Run();
        error.clear();
        return true;
    } catch (const WriteError& e) {
        error = e.what;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    return false;
}

} // namespace fennick
