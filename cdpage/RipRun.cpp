#include "cdpage/RipRun.h"

#include "platform/UiPost.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

using namespace automation;

namespace {

// The reason of a failure the control gave no words for.
QString FailureText(int why) {
    switch (why) {
    case trakkon::kRipFailRead:
        return QCoreApplication::translate("RipRun", "The track could not be read from the CD.");
    case trakkon::kRipFailWrite:
        return QCoreApplication::translate("RipRun", "The output file could not be written.");
    case trakkon::kRipFailEncoderLoad:
        return QCoreApplication::translate("RipRun", "The encoder library could not be loaded, so the track could not "
                              "be ripped.");
    case trakkon::kRipFailEncoderOpen:
        return QCoreApplication::translate("RipRun", "The encoder could not create the output file, so the track could "
                              "not be ripped.");
    default:
        return QCoreApplication::translate("RipRun", "The track could not be read from the CD, so it could not be "
                              "ripped.");
    }
}

} // namespace

RipRun::RipRun(CTrakkon& control, QObject* parent) : BatchRun(parent), control_(control) {}

RipRun::~RipRun() {
    // A rip left running would go on writing for nobody.
    if (awaiting_ && control_.IsAttached())
        control_.AbortRip();
}

QString RipRun::TrackFileName(int track, RipFormat format) {
    return QStringLiteral("Track%1.%2")
        .arg(track + 1)
        .arg(format == RipFormat::Ogg ? QStringLiteral("ogg") : QStringLiteral("mp3"));
}

QString RipRun::BusyReason() const {
    return QCoreApplication::translate("RipRun", "Ripping an audio CD");
}

QString RipRun::SourceOf(int index) const {
    return QFileInfo(queue_[index].output).fileName();
}

void RipRun::Start(const std::vector<RipEntry>& entries, RipFormat format,
                   const RipOptions& options, const QString& outputFolder) {
    if (IsRunning())
        return;
    const auto count = std::min<size_t>(entries.size(), kQueueSize);
    queue_.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
    format_ = format;
    options_ = options;
    refused_ = -1;
    awaiting_ = false;
    Begin(static_cast<int>(count), outputFolder, {});
}

void RipRun::StartTask(int index) {
    lastPercent_ = -1;
    if (refused_ >= 0) {
        FailTask(index,
                 QCoreApplication::translate("RipRun", "Not ripped: the CD control refused Track %1 before it, which "
                                "ended the run.")
                     .arg(queue_[refused_].track + 1));
        return;
    }
    if (SendRequest(queue_[index])) {
        awaiting_ = true;
        return;
    }
    refused_ = index;
    emit Refused(index);
    FailTask(index, QCoreApplication::translate("RipRun", "The CD control did not accept the request."));
}

bool RipRun::SendRequest(const RipEntry& entry) {
    const int t = entry.track;
    const short pos = static_cast<short>(t);
    // The file gets the track's number and what the control lists for it
    // (the disc's CD-Text, or tags set before); an unknown year stays 0.
    if (CTracksRef tracks = control_.GetTracks(); tracks.IsValid())
        control_.SetID3Tag(static_cast<short>(t + 1), tracks.FindArtist(pos), tracks.FindAlbum(pos),
                           tracks.FindSong(pos), tracks.FindComment(pos), tracks.FindGenre(pos),
                           static_cast<short>(t + 1), tracks.FindYear(pos));
    // Events fired from here on belong to this request.
    ++request_;
    const std::string path = entry.output.toStdString();
    const RipOptions& o = options_;
    if (format_ == RipFormat::Ogg)
        return control_.Rip2Ogg(pos, path, static_cast<short>(o.oggMin),
                                static_cast<short>(o.oggNom), static_cast<short>(o.oggMax),
                                Variant::I4(o.oggChannels), Variant::I4(o.oggSampleRate));
    return control_.Rip2MP3(pos, path, static_cast<short>(o.mp3Bitrate),
                            static_cast<short>(o.mp3Quality), static_cast<short>(o.mp3VbrMode),
                            static_cast<short>(o.mp3VbrQuality), Variant::I4(o.mp3Channels),
                            Variant::I4(o.mp3SampleRate));
}

void RipRun::Cancel() {
    if (!IsRunning())
        return;
    if (awaiting_)
        control_.AbortRip();
    awaiting_ = false;
    Abandon();
}

bool RipRun::TakeEvent(DISPID id, const std::vector<Variant>& args) {
    if (id != trakkon::EVENTID_Ripping && id != trakkon::EVENTID_EndRip &&
        id != trakkon::EVENTID_RipFailed)
        return false;
    const quint64 request = request_.load();
    platform::PostToUiThread(this, [this, id, args, request] { OnRipEvent(id, args, request); });
    return true;
}

void RipRun::OnRipEvent(DISPID id, const std::vector<Variant>& args, quint64 request) {
    // An event of a request that was aborted, or of an earlier run.
    if (!IsRunning() || !awaiting_ || request != request_.load())
        return;
    const int index = CurrentIndex();
    std::int32_t value = 0;
    switch (id) {
    case trakkon::EVENTID_Ripping:
        if (args.empty() || !Succeeded(args[0].ToI4(value)))
            return;
        value = std::clamp<std::int32_t>(value, 0, 100);
        // The control reports every block read; the run reports moves.
        if (value != lastPercent_) {
            lastPercent_ = value;
            ReportProgress(index, value);
        }
        break;
    case trakkon::EVENTID_EndRip:
        awaiting_ = false;
        EndOfTask(index);
        break;
    case trakkon::EVENTID_RipFailed: {
        awaiting_ = false;
        if (!args.empty())
            args[0].ToI4(value);
        std::string reason;
        if (args.size() > 1)
            args[1].ToStr(reason);
        FailTask(index, reason.empty() ? FailureText(value) : QString::fromStdString(reason));
        break;
    }
    default:
        break;
    }
}
