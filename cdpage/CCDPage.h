#pragma once
// The CD ripping page: drive and track choice, play controls, the rip list,
// the output format with its options and the output folder. Its rip list is
// ripped by a RipRun over the hosted CD control; the page wires its buttons,
// list and bars to the run.

#include "batch/BatchRun.h"
#include "cdpage/RipOptions.h"
#include "cdpage/RipRun.h"
#include "disclookup/LookupConfig.h"
#include "wrappers/CTrakkon.h"

#include "platform/ControlHost.h"
#include "platform/Services.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QDialog;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class CCDPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDD = 132;
    static constexpr int IDC_DRIVES = 1118;
    static constexpr int IDC_REFRESH = 1119;
    static constexpr int IDC_TRACKS = 1104;
    static constexpr int IDC_PLAY = 1105;
    static constexpr int IDC_PAUSE = 1106;
    static constexpr int IDC_STOP = 1107;
    static constexpr int IDC_ADD = 1108;
    static constexpr int IDC_REMOVE = 1088;
    static constexpr int IDC_RIP_LIST = 1109;
    static constexpr int IDC_FORMAT = 1110;
    static constexpr int IDC_ADVANCED = 1112;
    static constexpr int IDC_OUTPUT = 1120;
    static constexpr int IDC_BROWSE = 1121;
    static constexpr int IDC_START = 1111;
    static constexpr int IDC_CANCEL = 1115;
    static constexpr int IDC_TRACK_BAR = 1116;
    static constexpr int IDC_LIST_BAR = 1117;
    static constexpr int IDC_RIP_HELP = 1209;
    static constexpr int IDC_CONTROL = 1103;
    static constexpr int kRipQueueSize = RipRun::kQueueSize;
    // Positions of the format list after MP3 and Ogg.
    static constexpr int kFormatFlac = 2;
    static constexpr int kFormatWav = 3;
    // Columns of the disc information's track table. Check: each ripped
    // track's check as it ends, "checked" or "check failed: <reason>"
    // (empty with the check off).
    enum DiscColumn { kColTrack, kColTitle, kColArtist, kColVerified, kColCheck };
    // Positions of the after-all list.
    enum AfterAll { kAfterNothing = 0, kAfterEject = 1 };

    explicit CCDPage(QWidget* parent = nullptr);
    ~CCDPage() override;

    // Command handlers.
    void OnStart();
    void OnRefresh();
    // Another drive chosen in the list: its disc's tracks replace the old ones.
    void OnDriveChanged(int index);
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnAdd();
    void OnRemove();
    void OnBrowse();
    void OnCancel();
    // Stops a rip without a message: the program is about to quit.
    void StopForQuit();
    void OnAdvanced();
    void OnRipHelp();
    // The control's status event, on the user-interface thread.
    void OnCDRomStatus(bool ready);
    // Looks the disc in the drive up, off this thread; the answer fills
    // the disc information when it comes. Without a disc, nothing.
    void LookUpDisc();
    // Fills the disc information from the found release at index.
    void OnReleaseChosen(int index);
    // True while a lookup is under way.
    bool LookingUp() const { return lookupRunning_; }
    // The next rip names its files by the template.
    bool NamesFiles() const { return named_; }

    CTrakkon& Trakkon() { return trakkon_; }
    RipRun& Run() { return run_; }
    bool HasControl() const { return host_.IsCreated(); }
    bool IsRunning() const { return running_; }
    bool RefreshPending() const { return refreshPending_; }
    const QString& LastHelpText() const { return lastHelp_; }
    QComboBox* Drives() const { return drives_; }
    QListWidget* TrackList() const { return tracks_; }
    QListWidget* RipList() const { return ripList_; }
    QComboBox* Format() const { return format_; }
    QLineEdit* OutputEdit() const { return output_; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* TrackBar() const { return trackBar_; }
    QProgressBar* ListBar() const { return listBar_; }
    QComboBox* Releases() const { return releases_; }
    QLineEdit* AlbumArtistEdit() const { return albumArtist_; }
    QLineEdit* AlbumEdit() const { return album_; }
    QLineEdit* YearEdit() const { return year_; }
    QTreeWidget* DiscTracks() const { return discTracks_; }
    QCheckBox* CoverBox() const { return cover_; }
    QCheckBox* VerifyBox() const { return verify_; }
    QComboBox* AfterAllList() const { return afterAll_; }
    QLabel* DiscStatus() const { return discStatus_; }
    // The two views: the page's tracks and rip list, and the disc information.
    QTabWidget* Views() const { return views_; }
    // The controls disabled while a run goes on.
    std::vector<QWidget*> RunningSet() const;

private:
    void FillTrackList();
    void SetRunning(bool running);
    void OnControlEvent(automation::DISPID id, const std::vector<automation::Variant>& args);
    // The run's reports.
    void OnTaskStarted(int index);
    void OnTaskProgress(int percent);
    void OnTaskFinished(bool ok);
    void OnRefused();
    void OnRunFinished(const batch::Outcome& outcome);
    // The disc information's row of the track at position track; null when
    // the disc has none.
    QTreeWidgetItem* DiscRowOf(int track) const;
    void ShowCheck(int index, const QString& text, bool failed);
    void FillDiscTracks();
    void OnLookupDone(quint64 generation, const disclookup::LookupResult& result,
                      const std::map<std::string, std::string>& covers);
    void StopLookup();
    QString FormatExtension() const;

    platform::ControlHost host_;
    CTrakkon trakkon_;
    // The control's event sink calls the run from the rip thread: the
    // destructor releases the host, which ends that thread, before the run
    // goes.
    RipRun run_;
    bool refreshPending_ = false;
    bool running_ = false;
    QString lastHelp_;

    QComboBox* drives_;
    QPushButton* refresh_;
    QListWidget* tracks_;
    QPushButton *play_, *pause_, *stop_, *add_, *remove_;
    QListWidget* ripList_;
    QComboBox* format_;
    QPushButton* advanced_;
    QLineEdit* output_;
    QPushButton *browse_, *start_, *cancel_, *help_;
    QProgressBar *trackBar_, *listBar_;
    QPushButton *hiddenOk_, *hiddenCancel_;

    // Disc information and the added choices.
    QComboBox* releases_;
    QLineEdit *albumArtist_, *album_, *year_;
    QPushButton* lookup_;
    QTreeWidget* discTracks_;
    QCheckBox *cover_, *verify_;
    QComboBox* afterAll_;
    QLabel* discStatus_;
    QTabWidget* views_;
    disclookup::RipConfig config_;
    disclookup::DiscToc toc_;
    std::vector<disclookup::ReleaseInfo> found_;
    std::map<std::string, std::string> covers_; // release id -> picture file
    std::thread lookupThread_;
    std::shared_ptr<std::atomic<bool>> lookupCancel_;
    quint64 lookupGeneration_ = 0;
    bool lookupRunning_ = false;
    // Files are named by the template once disc information was found or
    // typed in; the CD-Text alone keeps the plain names (and still tags).
    bool named_ = false;
    bool filling_ = false; // the page itself is writing the fields
};
