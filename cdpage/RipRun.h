#pragma once
// The CD rip run: the entries of a rip list ripped one after another by the
// CD control. Each entry is one request to the control, ended by its EndRip
// event (ripped) or its RipFailed event (not ripped, with the reason); the
// next entry starts when one ends. The control fires those events and
// Ripping on its rip thread: TakeEvent carries them to the user-interface
// thread before any state of the run is touched. No widgets: the CD page and
// a command-line front end drive it alike.

#include "batch/BatchRun.h"
#include "cdpage/RipOptions.h"
#include "disclookup/DiscLookup.h"
#include "platform/files/Temporaries.h"
#include "wrappers/CTrakkon.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CFennick;

enum class RipFormat { Mp3, Ogg, Flac, Wav };

struct RipEntry {
    int track = 0;  // the track's position in the control's track list
    QString output; // the file it is ripped to; missing folders are made
    // Disc information for the file's tags. Used when the title is set;
    // otherwise the file gets what the control lists for the track.
    QString title{}, artist{}, album{};
    int year = 0;
    int trackNumber = 0;
};

class RipRun : public batch::BatchRun {
    Q_OBJECT
public:
    // The most entries one run rips; entries beyond are left out.
    static constexpr int kQueueSize = 4095;

    // control: the hosted CD control the run sends its requests to. Its
    // event sink passes every event to TakeEvent, so the run must outlive
    // the control's rip thread: release the host before the run goes.
    explicit RipRun(CTrakkon& control, QObject* parent = nullptr);
    ~RipRun() override;

    // The name of the file the track at position track is ripped to when
    // nothing else is asked for: "Track<number>.mp3", ".ogg", ".flac" or
    // ".wav".
    static QString TrackFileName(int track, RipFormat format);

    // Rips the entries in order with format and options (copied here) into
    // outputFolder (already checked by the caller). Each output gets the
    // track's number and what the control lists for the track (CD-Text or
    // tags set before). Nothing while a run is under way.
    void Start(const std::vector<RipEntry>& entries, RipFormat format, const RipOptions& options,
               const QString& outputFolder);

    // For the next runs: the album's artist and a front cover (a JPEG or PNG
    // file; empty for none), stored in lossless files.
    void SetAlbumInfo(const QString& albumArtist, const QString& coverPath);
    // For the next runs: each ripped track is verified against AccurateRip.
    // The disc's file is fetched off this thread when a run starts; every
    // track gets its Verified verdict once its sums and the file are there,
    // and the run one VerificationSummary after its last. An empty table
    // turns verification off.
    void SetVerification(const disclookup::DiscToc& toc,
                         const disclookup::LookupSettings& settings);
    // Once every entry of a run named by disc information is ripped, a
    // playlist (.m3u8) and a cue sheet of the files are written beside the
    // first one, named after the album.
    QStringList ListsWritten() const { return lists_; }
    // Why a list could not be written; empty when none failed.
    QString ListsError() const { return listsError_; }

    // With the check on (SetCheckOutputs, on by default), each track is
    // ripped under a hidden name of its own, decoded back by the media
    // control and held against the samples ripped from the disc (a lossless
    // rip bit for bit; a lossy one by its length and level); only then is it
    // moved onto its output. A track that fails is removed and fails with
    // the reason; an earlier file of the output's name stays.

    // Ends the rip under way at once (the control removes what it wrote, so
    // no partial file takes the output's name) and then the run, with a
    // cancelled Finished. Outputs ripped before stay. The control's rip
    // thread ends shortly after; releasing its host waits for it.
    void Cancel() override;

    // Any thread. True when id is one of the rip's events (Ripping, EndRip,
    // RipFailed): it is handled later on the user-interface thread, and
    // dropped there when it belongs to no request of a running run.
    bool TakeEvent(automation::DISPID id, const std::vector<automation::Variant>& args);

    int EntryCount() const { return static_cast<int>(queue_.size()); }
    const RipEntry& Entry(int index) const { return queue_[index]; }
    RipFormat Format() const { return format_; }
    // The task whose request the control refused in the last run; -1 when
    // none was.
    int RefusedIndex() const { return refused_; }

signals:
    // The verdict on the ripped track of entry index: "accurately ripped
    // (confidence N)", "not in the database" or "does not match (the rip
    // may hold errors)".
    void Verified(int index, const QString& verdict);
    // How many of the run's ripped tracks were verified, in words.
    void VerificationSummary(const QString& text);
    // The control did not accept the request of the task at index (it is
    // still ending a stopped rip, or the track is no longer on the disc).
    // The run cannot go on: that task fails, and every task after it fails
    // as not ripped, before the one Finished.
    void Refused(int index);

protected:
    void StartTask(int index) override;
    // The control removes its own partial files.
    void CleanUp() override {}
    void CleanUpTask(int) override {}
    // The output's file name: "Track3.mp3".
    QString SourceOf(int index) const override;
    QString BusyReason() const override;

private:
    void OnRipEvent(automation::DISPID id, const std::vector<automation::Variant>& args,
                    quint64 request);
    bool SendRequest(const RipEntry& entry, const QString& path);
    void StartCheck(int index);
    void OnCheckFinished();
    void DropCheckFile();
    void OnChecksums(int index, std::uint32_t v1, std::uint32_t v2);
    void OnDatabase(quint64 run, disclookup::ArLookup found,
                    const std::vector<std::vector<disclookup::ArEntry>>& blocks,
                    const QString& error);
    void GiveVerdicts();
    void WriteLists();
    void StopFetch();

    CTrakkon& control_;
    std::vector<RipEntry> queue_;
    RipFormat format_ = RipFormat::Mp3;
    RipOptions options_;
    // Counts the requests sent; an event carries the count of the moment it
    // was fired, so one left over from an ended request is recognised.
    std::atomic<quint64> request_{0};
    // A request of this run is with the control (user-interface thread).
    bool awaiting_ = false;
    int refused_ = -1;
    int lastPercent_ = -1;

    // The check: the file the track is ripped to before it passes, held
    // locked against other runs' sweeps; what the control said the track
    // held; the media control that decodes it back (made on the first check).
    QString placeFrom_;
    files::HeldLock placeLock_;
    struct Ripped {
        bool have = false;
        QString hash;
        qint64 samples = 0;
        double rms = 0;
    };
    Ripped ripped_;
    std::unique_ptr<CFennick> checker_;
    bool checking_ = false;

    QString albumArtist_, coverPath_;
    QStringList lists_;
    QString listsError_;
    // Verification (user-interface thread, except the fetch's own copy).
    disclookup::DiscToc verifyToc_;
    disclookup::LookupSettings verifySettings_;
    quint64 runNumber_ = 0;
    struct Sums {
        bool have = false;
        bool judged = false;
        std::uint32_t v1 = 0, v2 = 0;
    };
    std::vector<Sums> sums_;
    bool databaseKnown_ = false;
    bool summaryDue_ = false; // the run has ended and awaits its summary
    disclookup::ArLookup found_ = disclookup::ArLookup::Failed;
    QString databaseError_;
    std::vector<std::vector<disclookup::ArEntry>> blocks_;
    std::thread fetch_;
    std::shared_ptr<std::atomic<bool>> fetchCancel_;
};
