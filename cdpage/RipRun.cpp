/*
 * Rips a queue of disc tracks through the CD control, one entry at a time. StartTask sends one
 * request, TakeEvent posts the control's events to the UI thread where OnRipEvent handles them,
 * and EndOfTask or FailTask closes the entry. When outputs are checked, the control writes to a
 * separate target that a CFennick media control decodes back; OnCheckFinished judges that file
 * against the samples the control reported and only then moves it onto the entry's output. If a
 * disc toc was set, a worker thread fetches AccurateRip data during the rip, and GiveVerdicts
 * pairs it with each track's checksums in sums_. After an uncancelled run without failures,
 * WriteLists adds a playlist and a cue sheet.
 */
#include "cdpage/RipRun.h"

#include "batch/Placement.h"
#include "cdpage/DiscInfo.h"
#include "check/OutputCheck.h"
#include "disclookup/FileNames.h"
#include "platform/UiPost.h"
#include "wrappers/CFennick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace automation;

namespace {

// The verdict of one track as the page shows it (the words of
// disclookup::VerdictText, translated).
QString VerdictShown(disclookup::ArVerdict verdict, int confidence) {
    // Any verdict other than Match or Mismatch reads as not in the database.
    switch (verdict) {
    case disclookup::ArVerdict::Match:
        return QCoreApplication::translate("RipRun", "accurately ripped (confidence %1)")
            .arg(confidence);
    case disclookup::ArVerdict::Mismatch:
        return QCoreApplication::translate("RipRun", "does not match (the rip may hold errors)");
    default:
        return QCoreApplication::translate("RipRun", "not in the database");
    }
}

// The reason of a failure the control gave no words for.
QString FailureText(int why) {
    // This is used only when the RipFailed event carried no reason text. A code that matches none
    // of these cases gets the generic read message.
    switch (why) {
    case trakkon::kRipFailRead:
        return QCoreApplication::translate("RipRun", "The track could not be read from the CD.");
    case trakkon::kRipFailWrite:
        return QCoreApplication::translate("RipRun", "The output file could not be written.");
    case trakkon::kRipFailEncoderLoad:
        return QCoreApplication::translate(
            "RipRun", "The encoder library could not be loaded, so the track could not "
                      "be ripped.");
    case trakkon::kRipFailEncoderOpen:
        return QCoreApplication::translate(
            "RipRun", "The encoder could not create the output file, so the track could "
                      "not be ripped.");
    default:
        return QCoreApplication::translate(
            "RipRun", "The track could not be read from the CD, so it could not be "
                      "ripped.");
    }
}

} // namespace

RipRun::RipRun(CTrakkon& control, QObject* parent) : BatchRun(parent), control_(control) {
    // Runs once the batch ends. A cancelled run gets no lists and no summary, and lists are
    // written only when no entry failed.
    connect(this, &BatchRun::Finished, this, [this](const batch::Outcome& outcome) {
        if (outcome.cancelled)
            return;
        if (outcome.failures.empty())
            WriteLists();
        // A summary is due only when verification was set up. If the database has not answered
        // yet, OnDatabase's own GiveVerdicts call emits it later.
        summaryDue_ = !verifyToc_.starts.empty();
        GiveVerdicts();
    });
}

RipRun::~RipRun() {
    // A rip left running would go on writing for nobody.
    if (awaiting_ && control_.IsAttached())
        control_.AbortRip();
    // The checker's pending write is aborted before the checker is destroyed, so it stops before
    // its object goes.
    if (checker_) {
        if (checking_)
            checker_->AbortWrite();
        checker_.reset();
    }
    DropCheckFile();
    // Joined last because the fetch thread captures this and posts its answer to this object.
    StopFetch();
}

// track is zero-based, so track 0 with Flac gives "Track1.flac". Any format other than Ogg, Flac
// or Wav gets "mp3".
QString RipRun::TrackFileName(int track, RipFormat format) {
    const char* ext = format == RipFormat::Ogg    ? "ogg"
                      : format == RipFormat::Flac ? "flac"
                      : format == RipFormat::Wav  ? "wav"
                                                  : "mp3";
    return QStringLiteral("Track%1.%2").arg(track + 1).arg(QLatin1String(ext));
}

// Takes effect at the next Start, which hands both values to the control. WriteLists also uses the
// artist for the cue sheet.
void RipRun::SetAlbumInfo(const QString& albumArtist, const QString& coverPath) {
    albumArtist_ = albumArtist;
    coverPath_ = coverPath;
}

// Read at the next Start. A toc with no starts turns off both the database fetch and the per-track
// verdicts.
void RipRun::SetVerification(const disclookup::DiscToc& toc,
                             const disclookup::LookupSettings& settings) {
    verifyToc_ = toc;
    verifySettings_ = settings;
}

// The flag is the one FetchAccurateRip receives as settings.cancel, and the thread checks it
// before posting, so setting it then joining stops both the lookup and its result.
void RipRun::StopFetch() {
    if (fetchCancel_)
        fetchCancel_->store(true);
    if (fetch_.joinable())
        fetch_.join();
    fetchCancel_.reset();
}

QString RipRun::BusyReason() const {
    return QCoreApplication::translate("RipRun", "Ripping an audio CD");
}

// Gives only the file name of the entry's output, so ".../Track3.mp3" gives "Track3.mp3". index
// must lie within queue_.
QString RipRun::SourceOf(int index) const {
    return QFileInfo(queue_[index].output).fileName();
}

// A call made while a run is going is ignored. Otherwise every per-run field is reset before
// Begin.
void RipRun::Start(const std::vector<RipEntry>& entries, RipFormat format,
                   const RipOptions& options, const QString& outputFolder) {
    if (IsRunning())
        return;
    // Entries beyond kQueueSize are dropped. sums_ gets one slot per kept entry, so sums_ and
    // queue_ share indices.
    const auto count = std::min<size_t>(entries.size(), kQueueSize);
    queue_.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
    format_ = format;
    options_ = options;
    refused_ = -1;
    awaiting_ = false;
    lists_.clear();
    listsError_.clear();
    sums_.assign(count, {});
    databaseKnown_ = summaryDue_ = false;
    blocks_.clear();
    // Each Start gets a new number, and OnDatabase discards any answer carrying an older one.
    ++runNumber_;
    if (control_.IsAttached())
        control_.SetAlbumInfo(albumArtist_.toStdString(), coverPath_.toStdString());
    // Needed before fetch_ is assigned again: assigning to a std::thread that is still joinable
    // calls std::terminate.
    StopFetch();
    if (!verifyToc_.starts.empty()) {
        // The database's answer is awaited off this thread; it has its own
        // deadline and is cancelled when the run goes.
        fetchCancel_ = std::make_shared<std::atomic<bool>>(false);
        // The thread gets its own copies of the settings, the toc and the run number. keep holds a
        // share of the flag so settings.cancel stays valid after StopFetch resets fetchCancel_.
        disclookup::LookupSettings settings = verifySettings_;
        settings.cancel = fetchCancel_.get();
        fetch_ =
            std::thread([this, settings, toc = verifyToc_, run = runNumber_, keep = fetchCancel_] {
                std::vector<std::vector<disclookup::ArEntry>> blocks;
                std::string error;
                const disclookup::ArLookup found =
                    disclookup::FetchAccurateRip(toc, settings, blocks, error);
                // Once cancelled, nothing is posted, because the run that asked is being stopped
                // or replaced.
                if (keep->load())
                    return;
                // The run number goes along so OnDatabase can tell this answer from one of a later
                // run.
                platform::PostToUiThread(this, [this, run, found, blocks, error] {
                    OnDatabase(run, found, blocks, QString::fromStdString(error));
                });
            });
    }
    // Only the count of kept entries is passed, even if more entries were given.
    Begin(static_cast<int>(count), outputFolder, {});
}

void RipRun::StartTask(int index) {
    // -1 matches no clamped value, so the first progress event of the entry is always reported.
    lastPercent_ = -1;
    // Once the control has refused an entry, every later entry fails without being sent. For
    // example, with refused_ pointing at track 2, the message names "Track 3".
    if (refused_ >= 0) {
        FailTask(index,
                 QCoreApplication::translate(
                     "RipRun", "Not ripped: the CD control refused Track %1 before it, which "
                               "ended the run.")
                     .arg(queue_[refused_].track + 1));
        return;
    }
    const QString folder = QFileInfo(queue_[index].output).absolutePath();
    if (!QDir().mkpath(folder)) {
        FailTask(
            index,
            QCoreApplication::translate("RipRun", "The folder %1 could not be made.").arg(folder));
        return;
    }
    // Clears any target left by the previous entry, and resets ripped_ so that entry's samples can
    // never be held against this one.
    DropCheckFile();
    ripped_ = {};
    // With checks on, the rip goes to the target CheckTarget returns instead of the output. An
    // empty result is a failure, and why gives its reason.
    if (CheckOutputs()) {
        QString why;
        placeFrom_ = check::CheckTarget(queue_[index].output, &why, &placeLock_);
        if (placeFrom_.isEmpty()) {
            FailTask(index, check::TargetFailed(why));
            return;
        }
    }
    // awaiting_ is what lets OnRipEvent accept events for this entry.
    if (SendRequest(queue_[index], placeFrom_.isEmpty() ? queue_[index].output : placeFrom_)) {
        awaiting_ = true;
        return;
    }
    // On refusal the unused target is removed, and refused_ makes StartTask fail each entry after
    // this one.
    DropCheckFile();
    refused_ = index;
    emit Refused(index);
    FailTask(index,
             QCoreApplication::translate("RipRun", "The CD control did not accept the request."));
}

bool RipRun::SendRequest(const RipEntry& entry, const QString& output) {
    const int t = entry.track;
    // The control takes a zero-based position but a one-based tag number. For entry.track 4 with
    // trackNumber 0, the tag number is 5. Without a valid track list, no tag is set at all.
    const short pos = static_cast<short>(t);
    // The file gets the track's number and what the control lists for it
    // (the disc's CD-Text, or tags set before); an unknown year stays 0.
    // Disc information found for the entry comes first.
    if (CTracksRef tracks = control_.GetTracks(); tracks.IsValid() && !entry.title.isEmpty())
        control_.SetID3Tag(static_cast<short>(t + 1), entry.artist.toStdString(),
                           entry.album.toStdString(), entry.title.toStdString(),
                           tracks.FindComment(pos), tracks.FindGenre(pos),
                           static_cast<short>(entry.trackNumber > 0 ? entry.trackNumber : t + 1),
                           static_cast<short>(entry.year));
    else if (tracks.IsValid())
        control_.SetID3Tag(static_cast<short>(t + 1), tracks.FindArtist(pos), tracks.FindAlbum(pos),
                           tracks.FindSong(pos), tracks.FindComment(pos), tracks.FindGenre(pos),
                           static_cast<short>(t + 1), tracks.FindYear(pos));
    // Events fired from here on belong to this request.
    ++request_;
    // output is the check target when checks are on, otherwise the entry's own file.
    const std::string path = output.toStdString();
    const RipOptions& o = options_;
    // Mp3 is the fallback for any format not matched below.
    if (format_ == RipFormat::Flac)
        return control_.Rip2Flac(pos, path);
    if (format_ == RipFormat::Wav)
        return control_.Rip2Wav(pos, path);
    if (format_ == RipFormat::Ogg)
        return control_.Rip2Ogg(pos, path, static_cast<short>(o.oggMin),
                                static_cast<short>(o.oggNom), static_cast<short>(o.oggMax),
                                Variant::I4(o.oggChannels), Variant::I4(o.oggSampleRate));
    // List positions from the dialogs go through unchanged. Only the sample rate is passed as the
    // parsed number.
    return control_.Rip2MP3(pos, path, static_cast<short>(o.mp3Bitrate),
                            static_cast<short>(o.mp3Quality), static_cast<short>(o.mp3VbrMode),
                            static_cast<short>(o.mp3VbrQuality), Variant::I4(o.mp3Channels),
                            Variant::I4(o.mp3SampleRate));
}

void RipRun::Cancel() {
    if (!IsRunning())
        return;
    // AbortRip is sent only while a request is outstanding. Clearing awaiting_ then makes any late
    // event of it be dropped.
    if (awaiting_)
        control_.AbortRip();
    awaiting_ = false;
    if (checking_) {
        checking_ = false;
        checker_->AbortWrite();
    }
    DropCheckFile();
    Abandon();
}

// Any other event id is answered false and left to the caller.
bool RipRun::TakeEvent(DISPID id, const std::vector<Variant>& args) {
    if (id != trakkon::EVENTID_Ripping && id != trakkon::EVENTID_EndRip &&
        id != trakkon::EVENTID_RipFailed && id != trakkon::EVENTID_TrackChecksums &&
        id != trakkon::EVENTID_TrackSamples)
        return false;
    // The request number is read when the event is taken, so an event of a request that
    // SendRequest has since replaced carries the old number.
    const quint64 request = request_.load();
    platform::PostToUiThread(this, [this, id, args, request] { OnRipEvent(id, args, request); });
    return true;
}

void RipRun::OnRipEvent(DISPID id, const std::vector<Variant>& args, quint64 request) {
    // An event of a request that was aborted, or of an earlier run.
    if (!IsRunning() || !awaiting_ || request != request_.load())
        return;
    // Events concern the entry being ripped now. OnRipEvent has no index of its own beyond
    // CurrentIndex.
    const int index = CurrentIndex();
    std::int32_t value = 0;
    switch (id) {
    case trakkon::EVENTID_Ripping:
        if (args.empty() || !Succeeded(args[0].ToI4(value)))
            return;
        // Values are clamped to 0..100, so 105 becomes 100. Only changes are reported: 3, 3, 4
        // reports 3 and then 4.
        value = std::clamp<std::int32_t>(value, 0, 100);
        // The control reports every block read; the run reports moves.
        if (value != lastPercent_) {
            lastPercent_ = value;
            ReportProgress(index, value);
        }
        break;
    case trakkon::EVENTID_TrackChecksums: {
        std::int32_t v2 = 0;
        // Both values are cast to unsigned, which keeps their bits, so -1 becomes 0xFFFFFFFF.
        if (args.size() >= 2 && Succeeded(args[0].ToI4(value)) && Succeeded(args[1].ToI4(v2)))
            OnChecksums(index, static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(v2));
        break;
    }
    case trakkon::EVENTID_TrackSamples: {
        std::string hash;
        std::int32_t samples = 0;
        double rms = 0;
        // ripped_ is filled only when all three arguments convert. Otherwise ripped_.have stays
        // false, and the check later fails the track.
        if (args.size() >= 3 && Succeeded(args[0].ToStr(hash)) &&
            Succeeded(args[1].ToI4(samples)) && Succeeded(args[2].ToR8(rms)))
            ripped_ = {true, QString::fromStdString(hash), samples, rms};
        break;
    }
    case trakkon::EVENTID_EndRip:
        awaiting_ = false;
        // Without a check target the file is already at its output, so the entry ends here.
        if (placeFrom_.isEmpty())
            EndOfTask(index);
        else
            StartCheck(index);
        break;
    case trakkon::EVENTID_RipFailed: {
        awaiting_ = false;
        DropCheckFile();
        // A missing or unconvertible code leaves value as it was. FailureText is consulted only
        // when the event gave no reason text.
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

// Clears the path and releases the lock after removing the file. A second call finds the path
// empty and removes nothing.
void RipRun::DropCheckFile() {
    if (!placeFrom_.isEmpty())
        QFile::remove(placeFrom_);
    placeFrom_.clear();
    placeLock_.Release();
}

// The ripped file is decoded back whole by a media control of the run's own.
void RipRun::StartCheck(int index) {
    check::HoldCheckTarget(placeFrom_, placeLock_); // what the control put there
    // One checker is made per run object and reused for later tracks. Its finish callback runs
    // OnCheckFinished on this object's thread.
    if (!checker_) {
        checker_ = std::make_unique<CFennick>();
        checker_->Create(CFennick::Events::OnThreadOf(this, [this] { OnCheckFinished(); }));
    }
    // A checker that could not be created has no error text, so the failure falls back to
    // NoMediaControl.
    if (!checker_->IsCreated() || !checker_->MeasureFile(placeFrom_)) {
        const QString why = checker_->IsCreated() ? checker_->GetLastError() : QString();
        DropCheckFile();
        MarkCheckFailed(index);
        FailTask(index, check::CheckFailed(why.isEmpty() ? check::NoMediaControl() : why));
        return;
    }
    // Marks a measurement as pending. Cancel and the destructor abort it while this is set.
    checking_ = true;
}

void RipRun::OnCheckFinished() {
    // A measurement that finishes after Cancel or after the run ended is ignored.
    if (!checking_ || !IsRunning())
        return;
    checking_ = false;
    const int index = CurrentIndex();
    MediaMeasure found = checker_->GetMeasure();
    if (!found.valid)
        found.error = checker_->GetLastError();
    check::OutputExpectation expect;
    expect.sound = true;
    expect.lossless = format_ == RipFormat::Flac || format_ == RipFormat::Wav;
    expect.audioCodecs = format_ == RipFormat::Flac  ? QStringLiteral("flac")
                         : format_ == RipFormat::Wav ? QStringLiteral("pcm_s16le")
                         : format_ == RipFormat::Ogg ? QStringLiteral("vorbis")
                                                     : QStringLiteral("mp3");
    // The disc's sample rate. A track of 441000 samples is expected to last 10 seconds.
    constexpr int kDiscRate = 44100;
    // Only lossless files must keep the disc's 44100 Hz stereo. Lossy encoders may resample, so no
    // rate or channel count is expected of them.
    if (expect.lossless) {
        expect.rate = kDiscRate;
        expect.channels = 2;
    }
    if (ripped_.have) {
        // A lossy encoder may resample: its file is held against the
        // track's length and level, the disc's samples only by a lossless one.
        MediaMeasure& w = expect.written;
        w.valid = true;
        w.rms = ripped_.rms;
        expect.seconds = double(ripped_.samples) / kDiscRate;
        // The hash and sample count are comparable only when no encoder altered the samples.
        if (expect.lossless) {
            w.hash = ripped_.hash;
            w.samples = ripped_.samples;
            w.rate = kDiscRate;
            w.channels = 2;
        }
    }
    QString reason = check::Judge(expect, found);
    // Without the control's report of what it read, the file could only be
    // seen to decode, not to hold its track: that is no check.
    if (reason.isEmpty() && !ripped_.have)
        reason = QCoreApplication::translate(
            "OutputCheck", "the CD control did not report the samples it read, so the file "
                           "cannot be held against them");
    // A failed check removes the file rather than leaving a rip that does not hold its track.
    if (!reason.isEmpty()) {
        // A file that does not hold its track is no rip: it does not stay.
        DropCheckFile();
        MarkCheckFailed(index);
        FailTask(index, check::CheckFailed(reason));
        return;
    }
    // DropCheckFile then clears the target path and releases its lock, whether or not the move
    // succeeded.
    const QString moveError = batch::MoveIntoPlace(placeFrom_, queue_[index].output);
    DropCheckFile();
    if (!moveError.isEmpty()) {
        FailTask(index, check::TargetFailed(moveError));
        return;
    }
    MarkChecked(index);
    EndOfTask(index);
}

// Ignored when verification is off or the index is outside the run. The stored sums start
// unjudged, so GiveVerdicts reports them once.
void RipRun::OnChecksums(int index, std::uint32_t v1, std::uint32_t v2) {
    if (index < 0 || index >= static_cast<int>(sums_.size()) || verifyToc_.starts.empty())
        return;
    sums_[static_cast<size_t>(index)] = {true, false, v1, v2};
    GiveVerdicts();
}

void RipRun::OnDatabase(quint64 run, disclookup::ArLookup found,
                        const std::vector<std::vector<disclookup::ArEntry>>& blocks,
                        const QString& error) {
    if (run != runNumber_)
        return; // the answer of an earlier run
    // The thread has already posted this answer, so the join waits only for it to return.
    if (fetch_.joinable())
        fetch_.join();
    databaseKnown_ = true;
    found_ = found;
    blocks_ = blocks;
    databaseError_ = error;
    GiveVerdicts();
}

// Nothing happens until the database has answered. Called from OnChecksums, OnDatabase and the
// Finished handler, so whichever comes last gives the verdicts.
void RipRun::GiveVerdicts() {
    if (!databaseKnown_)
        return;
    int ripped = 0, accurate = 0;
    // Every entry with sums counts as ripped. For example, 10 such tracks with 8 matches gives "8
    // of 10".
    for (size_t i = 0; i < sums_.size(); ++i) {
        Sums& s = sums_[i];
        if (!s.have)
            continue;
        ++ripped;
        int confidence = 0;
        const disclookup::ArVerdict verdict = disclookup::VerifyTrack(
            blocks_, static_cast<size_t>(queue_[i].track), s.v1, s.v2, confidence);
        if (found_ != disclookup::ArLookup::Failed && verdict == disclookup::ArVerdict::Match)
            ++accurate;
        // A failed lookup gives no per-track verdicts; only the summary reports it, and each track
        // is judged at most once.
        if (!s.judged && found_ != disclookup::ArLookup::Failed) {
            s.judged = true;
            emit Verified(static_cast<int>(i), VerdictShown(verdict, confidence));
        }
    }
    // summaryDue_ is set only by the Finished handler, so the summary comes once, after the last
    // track.
    if (!summaryDue_)
        return;
    summaryDue_ = false;
    if (found_ == disclookup::ArLookup::Failed)
        emit VerificationSummary(
            QCoreApplication::translate("RipRun", "AccurateRip could not be asked (%1): none of "
                                                  "the %2 ripped tracks was verified.")
                .arg(databaseError_)
                .arg(ripped));
    else
        emit VerificationSummary(
            QCoreApplication::translate(
                "RipRun", "%1 of %2 ripped tracks verified as accurately ripped by AccurateRip.")
                .arg(accurate)
                .arg(ripped));
}

void RipRun::WriteLists() {
    // Lists are written only when the first entry carries a title from disc information.
    if (queue_.empty() || queue_.front().title.isEmpty())
        return;
    const QDir folder = QFileInfo(queue_.front().output).absoluteDir();
    const disclookup::DiscToc toc = DiscTocOf(control_);
    std::vector<disclookup::ListedTrack> tracks;
    for (const RipEntry& e : queue_) {
        int seconds = 0;
        const auto t = static_cast<size_t>(e.track);
        // A CD plays 75 sectors per second, so starts 150 and 22650 give 300 seconds. The last
        // track ends at the lead-out, and a track outside the toc gets 0.
        if (t < toc.starts.size())
            seconds =
                ((t + 1 < toc.starts.size() ? toc.starts[t + 1] : toc.leadOut) - toc.starts[t]) /
                75;
        tracks.push_back({folder.relativeFilePath(e.output), e.title, e.artist, seconds});
    }
    const QString album = queue_.front().album;
    // An album without a name gives files named after "disc", passed through SafeName.
    const QString base =
        folder.filePath(disclookup::SafeName(album.isEmpty() ? QStringLiteral("disc") : album));
    // The cue sheet marks files as MP3 only for Mp3 rips. Ogg, Flac and Wav are all marked WAVE.
    const QString lists[][2] = {
        {base + ".m3u8", disclookup::M3u8Text(tracks)},
        {base + ".cue", disclookup::CueSheetText(albumArtist_, album, tracks,
                                                 format_ == RipFormat::Mp3 ? "MP3" : "WAVE")}};
    for (const auto& [path, text] : lists) {
        QSaveFile file(path);
        // QSaveFile replaces the file only on commit. A failed write is recorded in listsError_,
        // which keeps only the last error, while the other list is still tried.
        if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
            lists_ << path;
        else
            listsError_ = QCoreApplication::translate("RipRun", "%1 could not be written: %2")
                              .arg(path, file.errorString());
    }
}
