/*
 * Builds the CD ripping page: a list of the disc's audio tracks, a rip list, the format and output
 * folder, two progress bars and a disc-information view, all wired to an invisible CD control
 * hosted in host_ and reached through trakkon_. Control events arrive off the UI thread. The run
 * (run_) takes the rip events and carries them to this thread; the rest are posted to the UI
 * thread and handled in OnControlEvent. Each fill of the track list starts a disc lookup on
 * lookupThread_, whose result comes back through OnLookupDone, where a generation number drops
 * stale results. OnStart turns the rip list and the edited disc information into RipEntry values
 * for run_. The run's signals then drive the bars, the Verification and Check columns and the
 * end-of-run message, while running_ holds lookups and drive changes back.
 */
#include "cdpage/CCDPage.h"
#include "platform/UiPost.h"
#include "platform/widgets/DialogRunner.h"

#include "cdpage/DiscInfo.h"
#include "cdpage/RipOptionsDlg.h"
#include "disclookup/FileNames.h"

#include "platform/FolderPath.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "toolkit/Controls.h"
#include "toolkit/Icons.h"
#include "toolkit/Look.h"
#include "toolkit/TaskPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace automation;

namespace {

// Gives the widget its id as decimal text for an object name and a name for assistive tools, and
// returns the same pointer so a widget can be built and named in one expression; id 1103, for
// example, gives the object name "1103".
template <class W> W* Named(W* w, int id, const QString& accessible) {
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
    return w;
}

// Flat icon buttons; the text is also the accessible name, which stays even where the visible text
// is later cleared (advanced_ and refresh_ in the constructor).
QPushButton* Button(QWidget* parent, int id, const QString& text, int icon, int iconSize) {
    QPushButton* b =
        Named(toolkit::FlatButton(toolkit::Icon(icon), text, iconSize, parent), id, text);
    // A page has no default button: Enter in a box presses nothing.
    b->setAutoDefault(false);
    return b;
}

// Progress bars of 20 segments, 0 to 100.
QProgressBar* Bar(QWidget* parent, int id, const QString& name) {
    // Built on the toolkit's segmented bar; values are percentages for the track bar, while the
    // list bar's range is reset to the entry count when a run starts.
    auto* bar = Named(toolkit::SegmentBar(parent), id, name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

// run_ is built over trakkon_, the page's wrapper of the control, before the body runs; every
// widget below is parented to the page, so Qt deletes them with it.
CCDPage::CCDPage(QWidget* parent) : QWidget(parent), run_(trakkon_) {
    setObjectName(QString::number(IDD));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);
    toolkit::IgnoreEnterAndEscape(this);

    drives_ = Named(toolkit::FlatCombo(this), IDC_DRIVES,
                    QCoreApplication::translate("CCDPage", "CD drive"));
    refresh_ = Button(this, IDC_REFRESH, QCoreApplication::translate("CCDPage", "Refresh"),
                      toolkit::kIconRefresh, 16);
    tracks_ = Named(new QListWidget(this), IDC_TRACKS,
                    QCoreApplication::translate("CCDPage", "CD tracks"));
    play_ = Button(this, IDC_PLAY, QCoreApplication::translate("CCDPage", "Play"),
                   toolkit::kIconPlay, 16);
    pause_ = Button(this, IDC_PAUSE, QCoreApplication::translate("CCDPage", "Pause"),
                    toolkit::kIconPause, 16);
    stop_ = Button(this, IDC_STOP, QCoreApplication::translate("CCDPage", "Stop"),
                   toolkit::kIconStop, 16);
    add_ = Button(this, IDC_ADD, QCoreApplication::translate("CCDPage", "Add"),
                  toolkit::kIconAddTrack, 16);
    remove_ = Button(this, IDC_REMOVE, QCoreApplication::translate("CCDPage", "Remove"),
                     toolkit::kIconRemove, 16);
    ripList_ = Named(new QListWidget(this), IDC_RIP_LIST,
                     QCoreApplication::translate("CCDPage", "Tracks to rip"));
    format_ = Named(toolkit::FlatCombo(this), IDC_FORMAT,
                    QCoreApplication::translate("CCDPage", "Output format"));
    advanced_ = Button(this, IDC_ADVANCED, QCoreApplication::translate("CCDPage", "Settings"),
                       toolkit::kIconSettings, 16);
    output_ = Named(toolkit::FramedEdit(this), IDC_OUTPUT,
                    QCoreApplication::translate("CCDPage", "Output folder"));
    browse_ = Button(this, IDC_BROWSE, QCoreApplication::translate("CCDPage", "Browse"),
                     toolkit::kIconBrowse, 16);
    start_ = Button(this, IDC_START, QCoreApplication::translate("CCDPage", "Start"),
                    toolkit::kIconCdStart, 24);
    cancel_ = Button(this, IDC_CANCEL, QCoreApplication::translate("CCDPage", "Cancel"),
                     toolkit::kIconCdCancel, 24);
    trackBar_ =
        Bar(this, IDC_TRACK_BAR, QCoreApplication::translate("CCDPage", "Current track progress"));
    listBar_ = Bar(this, IDC_LIST_BAR, QCoreApplication::translate("CCDPage", "Rip list progress"));
    help_ = Button(this, IDC_RIP_HELP, QCoreApplication::translate("CCDPage", "Can't rip CDs?"),
                   toolkit::kIconHelp, 16);
    // Two hidden buttons with ids 1 and 2; the OK one is in RunningSet, so it is disabled with the
    // rest during a run.
    hiddenOk_ = Named(new QPushButton(QCoreApplication::translate("CCDPage", "OK"), this), 1,
                      QCoreApplication::translate("CCDPage", "OK"));
    hiddenCancel_ = Named(new QPushButton(QCoreApplication::translate("CCDPage", "Cancel"), this),
                          2, QCoreApplication::translate("CCDPage", "Cancel"));
    hiddenOk_->hide();
    hiddenCancel_->hide();

    // Disc information: what the lookup found (or the CD-Text), editable,
    // and the names and tags of the ripped files come from it.
    releases_ = toolkit::FlatCombo(this);
    // The disc-information widgets are named by fixed strings rather than by numeric ids.
    releases_->setObjectName(QStringLiteral("discRelease"));
    releases_->setAccessibleName(tr("Release"));
    albumArtist_ = toolkit::FramedEdit(this);
    albumArtist_->setObjectName(QStringLiteral("discArtist"));
    albumArtist_->setAccessibleName(tr("Album artist"));
    album_ = toolkit::FramedEdit(this);
    album_->setObjectName(QStringLiteral("discAlbum"));
    album_->setAccessibleName(tr("Album"));
    year_ = toolkit::FramedEdit(this);
    year_->setObjectName(QStringLiteral("discYear"));
    year_->setAccessibleName(tr("Year"));
    // A year holds at most four digits; OnStart reads it with toInt, so text that is not a number
    // gives 0.
    year_->setMaxLength(4);
    year_->setMaximumWidth(60);
    lookup_ = new QPushButton(tr("Look up"), this);
    lookup_->setObjectName(QStringLiteral("discLookup"));
    lookup_->setAutoDefault(false);
    discTracks_ = new QTreeWidget(this);
    discTracks_->setObjectName(QStringLiteral("discTracks"));
    discTracks_->setAccessibleName(tr("Track titles"));
    // Five columns, addressed below through kColTrack, kColTitle, kColArtist, kColVerified and
    // kColCheck; the labels must stay in that order.
    discTracks_->setHeaderLabels(
        {tr("Track"), tr("Title"), tr("Artist"), tr("Verification"), tr("Check")});
    discTracks_->setRootIsDecorated(false);
    // SetRunning restores this same set of triggers when a run ends, so the two lists must change
    // together.
    discTracks_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::SelectedClicked);
    discTracks_->header()->setSectionResizeMode(kColTrack, QHeaderView::ResizeToContents);
    discTracks_->header()->setSectionResizeMode(kColTitle, QHeaderView::Stretch);
    cover_ = new QCheckBox(tr("Front cover"), this);
    cover_->setObjectName(QStringLiteral("discCover"));
    // Read at the start of each lookup (whether to fetch covers) and again in OnStart (whether to
    // pass a cover to the run).
    cover_->setChecked(true);
    verify_ = new QCheckBox(tr("Verify with AccurateRip"), this);
    verify_->setObjectName(QStringLiteral("discVerify"));
    verify_->setChecked(true);
    afterAll_ = toolkit::FlatCombo(this);
    afterAll_->setObjectName(QStringLiteral("afterAll"));
    afterAll_->setAccessibleName(tr("When done"));
    // afterAll_ positions: 0 does nothing, 1 ejects; OnRunFinished compares the index with
    // kAfterEject.
    afterAll_->addItem(tr("Do nothing"));
    afterAll_->addItem(tr("Eject when done"));
    discStatus_ = new QLabel(this);
    discStatus_->setObjectName(QStringLiteral("discStatus"));
    discStatus_->setWordWrap(true);

    // Both combos stay wide enough for 16 characters whatever their items hold.
    for (QComboBox* box : {drives_, format_}) {
        box->setMinimumContentsLength(16);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // These two buttons show only their icons; tooltips carry the words, and the accessible names
    // set by Button remain.
    advanced_->setText(QString());
    refresh_->setText(QString());
    advanced_->setToolTip(QStringLiteral("Settings"));
    refresh_->setToolTip(QStringLiteral("Refresh"));

    // Layout: drive and tracks on the left, the rip list and run on the right.
    auto* left = new QVBoxLayout;
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(drives_, 1);
    driveRow->addWidget(refresh_);
    left->addLayout(driveRow);
    left->addWidget(new QLabel(QCoreApplication::translate("CCDPage", "Audio tracks:"), this));
    left->addWidget(tracks_, 1);
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(play_);
    playRow->addWidget(pause_);
    playRow->addWidget(stop_);
    left->addLayout(playRow);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add_);
    middle->addWidget(remove_);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QCoreApplication::translate("CCDPage", "Tracks to rip:"), this));
    right->addWidget(ripList_, 1);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(format_, 1);
    formatRow->addWidget(advanced_);
    right->addLayout(formatRow);
    right->addWidget(new QLabel(QCoreApplication::translate("CCDPage", "Output folder:"), this));
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(output_, 1);
    outRow->addWidget(browse_);
    right->addLayout(outRow);
    // Left and right columns take the spare width equally; the Add/Remove column in the middle
    // keeps its natural width.
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(middle);
    top->addLayout(right, 1);
    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(QCoreApplication::translate("CCDPage", "Current track:"), this), 0,
                    0);
    bars->addWidget(trackBar_, 0, 1);
    bars->addWidget(new QLabel(QCoreApplication::translate("CCDPage", "All tracks:"), this), 1, 0);
    bars->addWidget(listBar_, 1, 1);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(help_);
    runRow->addStretch();
    runRow->addWidget(start_);
    runRow->addWidget(cancel_);
    auto* disc = new QGridLayout;
    auto* discLabel = new QLabel(tr("&Release:"), this);
    discLabel->setBuddy(releases_);
    disc->addWidget(discLabel, 0, 0);
    disc->addWidget(releases_, 0, 1, 1, 3);
    disc->addWidget(lookup_, 0, 4);
    auto* artistLabel = new QLabel(tr("A&rtist:"), this);
    artistLabel->setBuddy(albumArtist_);
    disc->addWidget(artistLabel, 1, 0);
    disc->addWidget(albumArtist_, 1, 1);
    auto* albumLabel = new QLabel(tr("Al&bum:"), this);
    albumLabel->setBuddy(album_);
    disc->addWidget(albumLabel, 1, 2);
    disc->addWidget(album_, 1, 3);
    disc->addWidget(year_, 1, 4);
    disc->addWidget(discTracks_, 2, 0, 1, 5);
    auto* choices = new QHBoxLayout;
    choices->addWidget(cover_);
    choices->addWidget(verify_);
    choices->addStretch();
    disc->addLayout(choices, 3, 0, 1, 5);
    disc->setColumnStretch(1, 1);
    disc->setColumnStretch(3, 1);
    disc->setRowStretch(2, 1);
    // The page's own controls and the disc information share the space of
    // the fixed-size window as two views.
    views_ = new QTabWidget(this);
    views_->setObjectName(QStringLiteral("cdViews"));
    views_->setDocumentMode(true);
    views_->setAccessibleName(tr("Tracks and disc information"));
    auto* tracksView = new QWidget(views_);
    tracksView->setLayout(top);
    auto* discView = new QWidget(views_);
    discView->setLayout(disc);
    for (QWidget* view : {tracksView, discView})
        look::ApplyPageColour(view);
    views_->addTab(tracksView, tr("&Tracks"));
    views_->addTab(discView, tr("&Disc information"));
    auto* afterLabel = new QLabel(tr("&When done:"), this);
    afterLabel->setBuddy(afterAll_);
    // runRow then holds help_, the stretch, the label, afterAll_, start_ and cancel_: inserting at
    // 2 and 3 places the pair after the stretch, next to Start.
    runRow->insertWidget(2, afterLabel);
    runRow->insertWidget(3, afterAll_);
    // Top to bottom: the tabs (taking spare height), the status line, the two bars, then the run
    // buttons; notices are later inserted at position 0, above the tabs.
    auto* page = new QVBoxLayout(this);
    page->addWidget(views_, 1);
    page->addWidget(discStatus_);
    page->addLayout(bars);
    page->addLayout(runRow);

    connect(start_, &QPushButton::clicked, this, &CCDPage::OnStart);
    connect(refresh_, &QPushButton::clicked, this, &CCDPage::OnRefresh);
    connect(play_, &QPushButton::clicked, this, &CCDPage::OnPlay);
    connect(pause_, &QPushButton::clicked, this, &CCDPage::OnPause);
    connect(stop_, &QPushButton::clicked, this, &CCDPage::OnStop);
    connect(add_, &QPushButton::clicked, this, &CCDPage::OnAdd);
    // A double click on a disc track adds it to the rip list exactly as Add does.
    connect(tracks_, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(remove_, &QPushButton::clicked, this, &CCDPage::OnRemove);
    connect(browse_, &QPushButton::clicked, this, &CCDPage::OnBrowse);
    connect(cancel_, &QPushButton::clicked, this, &CCDPage::OnCancel);
    connect(advanced_, &QPushButton::clicked, this, &CCDPage::OnAdvanced);
    connect(help_, &QPushButton::clicked, this, &CCDPage::OnRipHelp);

    // The list bar's maximum becomes the number of entries; OnTaskStarted then sets it to the
    // count of entries already done.
    connect(&run_, &batch::BatchRun::RunStarted, this,
            [this](const QList<int>& entries) { listBar_->setRange(0, int(entries.size())); });
    connect(&run_, &batch::BatchRun::TaskStarted, this,
            [this](int index, int) { OnTaskStarted(index); });
    connect(&run_, &batch::BatchRun::TaskProgress, this,
            [this](int, int percent) { OnTaskProgress(percent); });
    // A track whose output was checked shows "checked"; ShowCheck refuses to put a pass over an
    // earlier failure of the same row.
    connect(&run_, &batch::BatchRun::TaskFinished, this, [this](int index, bool ok) {
        OnTaskFinished(ok);
        if (ok && run_.WasChecked(index))
            ShowCheck(index, toolkit::TaskStateText(toolkit::TaskState::Checked), false);
    });
    // The reason already reads "check failed: ...".
    connect(&run_, &batch::BatchRun::TaskFailed, this, [this](int index, const QString& reason) {
        // Only failed output checks are shown in the Check column; other failures reach the person
        // through the end-of-run message.
        if (run_.CheckFailedAt(index))
            ShowCheck(index, reason, true);
    });
    connect(&run_, &RipRun::Refused, this, &CCDPage::OnRefused);
    connect(&run_, &batch::BatchRun::Finished, this, &CCDPage::OnRunFinished);
    // Each entry's AccurateRip verdict goes to the row of that entry's disc position, if the disc
    // view has one.
    connect(&run_, &RipRun::Verified, this, [this](int index, const QString& verdict) {
        if (QTreeWidgetItem* item = DiscRowOf(run_.Entry(index).track))
            item->setText(kColVerified, verdict);
    });
    connect(&run_, &RipRun::VerificationSummary, discStatus_, &QLabel::setText);
    connect(releases_, &QComboBox::activated, this, &CCDPage::OnReleaseChosen);
    connect(lookup_, &QPushButton::clicked, this, &CCDPage::LookUpDisc);
    // Any typed change to the album fields sets named_, so that OnStart names and tags files from
    // the disc information.
    for (QLineEdit* edit : {albumArtist_, album_, year_})
        connect(edit, &QLineEdit::textEdited, this, [this] { named_ = true; });
    // itemChanged also fires for text set by code; filling_ is set while FillDiscTracks and
    // OnReleaseChosen fill rows, so only edits made by the person count here.
    connect(discTracks_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (!filling_ && (column == kColTitle || column == kColArtist))
            named_ = true;
    });

    // The control (1103) is invisible; its events come here. The rip's
    // events (Ripping, EndRip, RipFailed) arrive on its rip thread and go to
    // the run, which carries them to this thread; the others are carried
    // here before any widget is touched.
    QPointer<CCDPage> self(this);
    // The sink may run on a control thread after the page is gone, so it captures a QPointer to
    // the page and a plain pointer to run_ rather than this.
    RipRun* run = &run_;
    const HRESULT hr =
        host_.Create(trakkon::CLSID_Trakkon, [self, run](DISPID id, std::vector<Variant>& args) {
            // TakeEvent claims the rip events for the run; any other event is dropped if the page
            // has already been destroyed.
            if (run->TakeEvent(id, args) || !self)
                return;
            // args is copied into the posted call so it outlives the control's callback; self is
            // checked again on the UI thread because the page can be deleted between posting and
            // running.
            platform::PostToUiThread(self.data(), [self, id, args] {
                if (self)
                    self->OnControlEvent(id, args);
            });
        });
    // Only a created control is attached; otherwise trakkon_ stays unattached, the read offset and
    // table of contents are skipped below, and the notice built here explains why at the top of
    // the page.
    if (Succeeded(hr)) {
        trakkon_.Attach(host_);
    } else {
        // Without the control the page has no drives; it says why.
        auto* notice = new QLabel(
            QCoreApplication::translate("CCDPage", "The CD control could not be loaded: %1")
                .arg(platform::ControlHost::FailureText(
                    trakkon::CLSID_Trakkon, platform::InstallDir() + "/libTrakkon.so", hr)),
            this);
        notice->setObjectName(QStringLiteral("controlLoadFailure"));
        notice->setWordWrap(true);
        page->insertWidget(0, notice);
    }

    // The item order is relied on elsewhere: position 1 is OGG in FormatExtension, OnAdvanced and
    // OnStart, kFormatFlac and kFormatWav name the lossless positions, and OnAdvanced's ">=
    // kFormatFlac" test needs both lossless formats to come last.
    format_->addItem(QStringLiteral("Output format: MP3"));
    format_->addItem(QStringLiteral("Output format: OGG"));
    format_->addItem(tr("Output format: FLAC"));
    format_->addItem(tr("Output format: WAV"));
    format_->setCurrentIndex(0);
    // The rip configuration supplies the read offset, the lookup settings and the file-name
    // template; the offset goes to the control only once it is attached.
    config_ = disclookup::LoadRipConfig();
    if (trakkon_.IsAttached())
        trakkon_.SetReadOffset(config_.readOffset);
    cancel_->setEnabled(false);
    CCDRomsRef drives = trakkon_.GetCDRoms();
    for (short i = 0; i < drives.GetCount(); ++i)
        drives_->addItem(QString::fromStdString(drives.FindCDRomName(i)));
    // The no-drive notice appears only when the control loaded; a load failure already has its own
    // notice.
    if (drives_->count() > 0)
        drives_->setCurrentIndex(0);
    else if (Succeeded(hr)) {
        // Said plainly, with the usual cause on Linux and its remedy.
        auto* none = new QLabel(
            tr("No CD drive or disc image was found. If a drive is attached, your user may not "
               "be allowed to read it: add yourself to the \"cdrom\" group (sudo usermod -aG "
               "cdrom $USER), log out and in again, then press Refresh."),
            this);
        none->setObjectName(QStringLiteral("noDriveNotice"));
        none->setWordWrap(true);
        page->insertWidget(0, none);
    }
    // currentIndexChanged is connected only after drives_ is filled and the first list is built,
    // so filling the combo does not also call OnDriveChanged and refresh the drive a second time.
    FillTrackList();
    connect(drives_, &QComboBox::currentIndexChanged, this, &CCDPage::OnDriveChanged);
    // The output folder starts at the platform's default folder for CD audio; the person may
    // change it or browse.
    output_->setText(platform::DefaultOutputDir(platform::OutputKind::CdAudio));
}

// StopLookup comes first: it joins the lookup thread before any member it could post results about
// goes away; the control is detached before its host is released.
CCDPage::~CCDPage() {
    StopLookup();
    trakkon_.Detach();
    host_.Release();
}

// Only the drive-status event is handled here; a missing argument leaves ready false, so it is
// read as "not ready".
void CCDPage::OnControlEvent(DISPID id, const std::vector<Variant>& args) {
    if (id != trakkon::EVENTID_CDRomStatus)
        return;
    bool ready = false;
    if (!args.empty())
        args[0].ToBool(ready);
    OnCDRomStatus(ready);
}

// The widgets disabled while a run lasts; cancel_ is left out because it is enabled the other way
// round.
std::vector<QWidget*> CCDPage::RunningSet() const {
    return {format_, browse_, output_, drives_,   hiddenOk_, stop_,   start_,
            play_,   pause_,  remove_, advanced_, add_,      refresh_};
}

// The disc fields are locked as well so the names, tags and cover of a running rip stay as they
// were when it started.
void CCDPage::SetRunning(bool running) {
    running_ = running;
    for (QWidget* w : RunningSet())
        w->setEnabled(!running);
    // The disc information is the run's: it stays as it was started.
    for (QWidget* w : std::initializer_list<QWidget*>{releases_, albumArtist_, album_, year_,
                                                      lookup_, cover_, verify_})
        w->setEnabled(!running);
    // With no edit triggers the titles cannot change mid-run; the triggers restored afterwards
    // must match those set in the constructor.
    discTracks_->setEditTriggers(running ? QAbstractItemView::NoEditTriggers
                                         : QAbstractItemView::DoubleClicked |
                                               QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::SelectedClicked);
    cancel_->setEnabled(running);
}

// Appends one item per audio track and does not clear tracks_ first, so callers clear it before a
// refill. Each item's UserRole holds the track's zero-based position on the disc and its label is
// that position plus one: on a disc whose first track is data, the items read "Track 2", "Track 3"
// with positions 1 and 2. Then the disc view is rebuilt and a lookup starts.
void CCDPage::FillTrackList() {
    CTracksRef tracks = trakkon_.GetTracks();
    const short count = tracks.GetCount();
    for (short i = 0; i < count; ++i) {
        if (!tracks.FindIsAudio(i))
            continue;
        auto* item = new QListWidgetItem(
            QCoreApplication::translate("CCDPage", "Track %1").arg(i + 1), tracks_);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    // The first audio track is selected so that Play and Add have a current item at once.
    if (count > 0 && tracks_->count() > 0)
        tracks_->setCurrentRow(0);
    FillDiscTracks();
    LookUpDisc();
}

// One row a track of the disc, with its CD-Text (or nothing) until a
// lookup brings more.
void CCDPage::FillDiscTracks() {
    // A new disc starts from nothing: any running lookup is stopped, earlier results and covers
    // are dropped, and named_ is cleared because no names have been edited yet.
    StopLookup();
    found_.clear();
    covers_.clear();
    releases_->clear();
    discTracks_->clear();
    discStatus_->clear();
    named_ = false;
    const QScopedValueRollback<bool> filling(filling_, true);
    // Without an attached control the table of contents is left empty, which keeps LookUpDisc from
    // starting.
    toc_ = trakkon_.IsAttached() ? DiscTocOf(trakkon_) : disclookup::DiscToc{};
    CTracksRef tracks = trakkon_.GetTracks();
    // An invalid track collection is read as having no tracks, so the view is left empty.
    const short count = tracks.IsValid() ? tracks.GetCount() : 0;
    QString album, artist;
    for (short i = 0; i < count; ++i) {
        if (!tracks.FindIsAudio(i))
            continue;
        auto* item = new QTreeWidgetItem(discTracks_);
        item->setText(kColTrack, QString::number(i + 1));
        item->setData(kColTrack, Qt::UserRole, static_cast<int>(i));
        item->setText(kColTitle, QString::fromStdString(tracks.FindSong(i)));
        item->setText(kColArtist, QString::fromStdString(tracks.FindArtist(i)));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The album and album artist are taken from the first audio track that has them; if track
        // 1 has no artist and track 2 has "X", the album artist becomes "X".
        if (album.isEmpty())
            album = QString::fromStdString(tracks.FindAlbum(i));
        if (artist.isEmpty())
            artist = QString::fromStdString(tracks.FindArtist(i));
    }
    album_->setText(album);
    albumArtist_->setText(artist);
    year_->clear();
}

// Raises the shared cancel flag, then blocks until the lookup thread ends, so the UI thread waits
// for the lookup to notice the flag.
void CCDPage::StopLookup() {
    if (lookupCancel_)
        lookupCancel_->store(true);
    if (lookupThread_.joinable())
        lookupThread_.join();
    lookupCancel_.reset();
    lookupRunning_ = false;
}

// Does nothing without a table of contents or while a run lasts. Each call bumps
// lookupGeneration_; OnLookupDone accepts only the result carrying the latest number.
void CCDPage::LookUpDisc() {
    StopLookup();
    if (toc_.starts.empty() || running_)
        return;
    const quint64 generation = ++lookupGeneration_;
    lookupCancel_ = std::make_shared<std::atomic<bool>>(false);
    disclookup::LookupSettings settings = config_.lookup;
    // The settings hold a plain pointer into the shared flag; the thread captures the shared_ptr
    // itself as keep, so the flag stays alive even after lookupCancel_ is reset.
    settings.cancel = lookupCancel_.get();
    const bool wantCover = cover_->isChecked();
    lookupRunning_ = true;
    discStatus_->setText(tr("Looking the disc up…"));
    QPointer<CCDPage> self(this);
    // Each request has its own deadline; leaving the page cancels them.
    lookupThread_ =
        std::thread([self, settings, wantCover, generation, toc = toc_, keep = lookupCancel_] {
            // The lookup and any cover downloads run on the worker thread, with copies of the
            // table of contents and settings taken when the thread started.
            const disclookup::LookupResult result = disclookup::LookUp(toc, settings);
            std::map<std::string, std::string> covers;
            // Covers are fetched only for MusicBrainz releases, at most three of them, and none
            // after a cancel; a cover file already in the cache folder is reused without fetching.
            if (wantCover) {
                const QString folder = QString::fromStdString(settings.cacheDir);
                // The cache folder is created on demand; the cover's file name is "cover-" plus
                // the release id made safe for a file name.
                QDir().mkpath(folder);
                for (const disclookup::ReleaseInfo& r : result.releases) {
                    if (r.source != "musicbrainz" || keep->load() || covers.size() >= 3)
                        continue;
                    const std::string path =
                        (folder + "/cover-" + disclookup::SafeName(QString::fromStdString(r.id)))
                            .toStdString();
                    std::string error;
                    // A failed fetch leaves that release out of covers and its error text unused;
                    // the release itself is still offered.
                    if (QFileInfo::exists(QString::fromStdString(path)) ||
                        disclookup::FetchFrontCover(r.id, path, settings, error))
                        covers[r.id] = path;
                }
            }
            // A cancelled lookup posts nothing, so a page that stopped it sees no late result.
            if (keep->load())
                return;
            // The result and covers are copied into the posted call; the QPointer check drops them
            // if the page is gone.
            platform::PostToUiThread(self.data(), [self, generation, result, covers] {
                if (self)
                    self->OnLookupDone(generation, result, covers);
            });
        });
}

// A result from a lookup that was replaced is ignored. Otherwise the finished thread is joined and
// the releases fill the combo, with the first applied at once.
void CCDPage::OnLookupDone(quint64 generation, const disclookup::LookupResult& result,
                           const std::map<std::string, std::string>& covers) {
    if (generation != lookupGeneration_)
        return;
    if (lookupThread_.joinable())
        lookupThread_.join();
    lookupCancel_.reset();
    lookupRunning_ = false;
    found_ = result.releases;
    covers_ = covers;
    releases_->clear();
    // With no release, the fields keep their CD-Text or blanks, and the status gives the lookup's
    // error when there was one.
    if (found_.empty()) {
        // The CD-Text, or blank fields, stay for the person to fill in.
        discStatus_->setText(
            result.error.empty()
                ? tr("no disc information found")
                : tr("no disc information found (%1)").arg(QString::fromStdString(result.error)));
        return;
    }
    for (const disclookup::ReleaseInfo& r : found_) {
        // An item reads, for example, "A – B (1999, GB, MusicBrainz)"; the year is left out when
        // it is 0 or less, and any source other than MusicBrainz is shown as gnudb.
        QString text = QString::fromStdString(r.albumArtist + " – " + r.album);
        QStringList details;
        if (r.year > 0)
            details << QString::number(r.year);
        if (!r.country.empty())
            details << QString::fromStdString(r.country);
        details << QString::fromStdString(r.source == "musicbrainz" ? "MusicBrainz" : "gnudb");
        releases_->addItem(text + " (" + details.join(", ") + ")");
    }
    releases_->setCurrentIndex(0);
    // Applying the first release sets named_, so files are then named by the template even if the
    // person edits nothing.
    OnReleaseChosen(0);
    discStatus_->setText(
        found_.size() == 1
            ? tr("Disc information found.")
            : tr("%1 releases match the disc: choose one in the list.").arg(found_.size()));
}

// Out-of-range indexes, including -1 from an emptied combo, do nothing. Rows are matched to the
// release's tracks by the disc position kept in UserRole; a release with fewer tracks leaves the
// later rows as they were.
void CCDPage::OnReleaseChosen(int index) {
    if (index < 0 || index >= static_cast<int>(found_.size()))
        return;
    const disclookup::ReleaseInfo& r = found_[static_cast<size_t>(index)];
    named_ = true;
    const QScopedValueRollback<bool> filling(filling_, true);
    albumArtist_->setText(QString::fromStdString(r.albumArtist));
    album_->setText(QString::fromStdString(r.album));
    year_->setText(r.year > 0 ? QString::number(r.year) : QString());
    for (int i = 0; i < discTracks_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = discTracks_->topLevelItem(i);
        const auto pos = static_cast<size_t>(item->data(kColTrack, Qt::UserRole).toInt());
        if (pos < r.tracks.size()) {
            item->setText(kColTitle, QString::fromStdString(r.tracks[pos].title));
            item->setText(kColArtist, QString::fromStdString(r.tracks[pos].artist));
        }
    }
}

// Position 1 gives "ogg" and the two lossless positions their own extensions; every other index,
// including -1, falls back to "mp3".
QString CCDPage::FormatExtension() const {
    switch (format_->currentIndex()) {
    case 1:
        return QStringLiteral("ogg");
    case kFormatFlac:
        return QStringLiteral("flac");
    case kFormatWav:
        return QStringLiteral("wav");
    default:
        return QStringLiteral("mp3");
    }
}

// Does not refresh at once: the lists are cleared and the refresh waits for the control's next
// "ready" status (OnCDRomStatus).
void CCDPage::OnRefresh() {
    ripList_->clear();
    tracks_->clear();
    refreshPending_ = true;
}

// Ignored for -1 and during a run. The drive is refreshed and its lists rebuilt; a drive with no
// tracks yet stays pending until it reports ready.
void CCDPage::OnDriveChanged(int index) {
    if (index < 0 || running_)
        return;
    // Entries of the rip list name tracks of the old disc.
    ripList_->clear();
    tracks_->clear();
    trakkon_.RefreshCDRom(static_cast<short>(index));
    FillTrackList();
    // A drive without a disc yet fills its list once one is ready.
    refreshPending_ = trakkon_.GetTracks().GetCount() == 0;
}

// Acts only on a ready status while a refresh is pending; a -1 drive index is clamped to drive 0.
void CCDPage::OnCDRomStatus(bool ready) {
    if (!refreshPending_ || !ready)
        return;
    trakkon_.RefreshCDRom(static_cast<short>(std::max(0, drives_->currentIndex())));
    FillTrackList();
    refreshPending_ = false;
}

// Any playing track is stopped first; PlayTrack takes the one-based track number, hence the stored
// position plus one.
void CCDPage::OnPlay() {
    trakkon_.StopPlayTrack();
    QListWidgetItem* item = tracks_->currentItem();
    if (item)
        trakkon_.PlayTrack(static_cast<short>(item->data(Qt::UserRole).toInt() + 1));
}

void CCDPage::OnPause() {
    trakkon_.PauseTrack();
}

void CCDPage::OnStop() {
    trakkon_.StopPlayTrack();
}

// Copies the label and disc position; the same track may be added more than once.
void CCDPage::OnAdd() {
    QListWidgetItem* item = tracks_->currentItem();
    if (tracks_->count() == 0 || !item)
        return;
    auto* entry = new QListWidgetItem(item->text(), ripList_);
    entry->setData(Qt::UserRole, item->data(Qt::UserRole));
}

// After a removal the first entry, if any, becomes current, so repeated presses keep removing.
void CCDPage::OnRemove() {
    if (QListWidgetItem* item = ripList_->currentItem())
        delete item;
    if (ripList_->count() > 0)
        ripList_->setCurrentRow(0);
}

void CCDPage::OnBrowse() {
    toolkit::BrowseOutputFolder(output_, this);
}

// The lossless formats have no options, so only a message is shown; position 1 opens the OGG
// options and every other position the MP3 options, both on the shared rip options.
void CCDPage::OnAdvanced() {
    if (format_->currentIndex() >= kFormatFlac) {
        // The MP3 dialog would change nothing of a lossless rip.
        platform::messages().Show(
            tr("FLAC and WAV files hold the disc's samples exactly as they are: there is "
               "nothing to set."),
            tr("Settings"), platform::Icon::Information);
        return;
    }
    if (format_->currentIndex() == 1) {
        COggOptionsDlg dlg(TheRipOptions(), this);
        platform::RunDialog(dlg);
    } else {
        CMp3OptionsDlg dlg(TheRipOptions(), this);
        platform::RunDialog(dlg);
    }
}

// Builds the help text for the platform, keeps it in lastHelp_ and shows it in a balloon at the
// help button.
void CCDPage::OnRipHelp() {
#ifdef _WIN32
    lastHelp_ =
        QStringLiteral(
            "If you can't rip CDs even after refreshing, it means that your operation system lack "
            "ASPI driver, which is used by so many multimedia softwares. You need to install it "
            "along with Quintrel, otherwise you can't rip files from CDs. Now you just need to "
            "open the ASPI folder under installation path of Quintrel (%1), and you will find the "
            "setup file of ASPI. First quit Quintrel, then click the INSTALL.BAT file to install "
            "ASPI. Restart your operation system after installation, your problem will be solved. "
            "Prompt: Make sure the operation system is restarted after you have installed the "
            "ASPI driver, or some errors would occur.")
            .arg(platform::InstallDir() + QStringLiteral("/ASPI"));
#else
    // The Windows text speaks of a driver and INSTALL.BAT; here the
    // usual cause is the drive's permissions.
    lastHelp_ =
        tr("If you can't rip CDs even after refreshing, check that an audio CD is in the drive "
           "and that your user may read the drive: on Linux CD drives belong to the group "
           "\"cdrom\". Add yourself with \"sudo usermod -aG cdrom %1\", then log out and in "
           "again and press Refresh. The drive's device is usually /dev/sr0 (or /dev/cdrom).")
            .arg(qEnvironmentVariable("USER", QStringLiteral("$USER")));
#endif
    // Anchored at the button's left edge, 5 pixels above its bottom.
    const QPoint anchor = help_->mapToGlobal(QPoint(0, help_->height() - 5));
    // The balloon's anchor is the button's left edge, 5 pixels above its bottom: a button 30
    // pixels high anchors at y = 25 in its own coordinates.
    toolkit::ShowBalloonTip(
        QCoreApplication::translate("CCDPage", "Solution to the problem of ripping CDs"), lastHelp_,
        anchor, help_);
}

// Refuses an empty rip list and an output folder that CheckOutputFolder rejects; only then is the
// page locked and the run started.
void CCDPage::OnStart() {
    output_->setFocus();
    if (ripList_->count() == 0) {
        platform::messages().Show(
            QCoreApplication::translate(
                "CCDPage", "You haven't added any CD audio tracks to task list on the right."),
            QCoreApplication::translate("CCDPage", "Task list is empty"), platform::Icon::Error);
        return;
    }
    if (platform::CheckOutputFolder(output_->text()) != 0)
        return;
    SetRunning(true);
    trackBar_->setValue(0);
    listBar_->setValue(0);
    const int position = format_->currentIndex();
    // The same position-to-format mapping as FormatExtension: 1 is OGG, the lossless positions are
    // FLAC and WAV, anything else is MP3.
    const RipFormat format = position == 1             ? RipFormat::Ogg
                             : position == kFormatFlac ? RipFormat::Flac
                             : position == kFormatWav  ? RipFormat::Wav
                                                       : RipFormat::Mp3;
    const QString folder = output_->text();
    // A track with a title is named by the template; one without keeps
    // the plain "Track<n>" name.
    std::map<int, QTreeWidgetItem*> rows;
    // Maps each disc position to its row in the disc view, so entries can find their titles.
    for (int i = 0; i < discTracks_->topLevelItemCount(); ++i)
        rows[discTracks_->topLevelItem(i)->data(kColTrack, Qt::UserRole).toInt()] =
            discTracks_->topLevelItem(i);
    std::vector<RipEntry> entries;
    // Entries beyond the run's queue are not ripped.
    for (int i = 0; i < ripList_->count() && i < kRipQueueSize; ++i) {
        const int t = ripList_->item(i)->data(Qt::UserRole).toInt();
        RipEntry entry;
        entry.track = t;
        // Every entry starts with the default file name for its track and format, which stays
        // whenever the template cannot be applied.
        entry.output = folder + QLatin1Char('/') + RipRun::TrackFileName(t, format);
        // The template is used only when names were found or edited and the track has a row. A
        // track without an artist takes the album artist, and trackNumber is one-based (position 2
        // gives 3). An expansion that comes out empty keeps the default name and sets no tags.
        if (const auto row = rows.find(t); named_ && row != rows.end()) {
            disclookup::NameFields f;
            f.albumArtist = albumArtist_->text().trimmed();
            f.album = album_->text().trimmed();
            f.title = row->second->text(kColTitle).trimmed();
            f.artist = row->second->text(kColArtist).trimmed();
            if (f.artist.isEmpty())
                f.artist = f.albumArtist;
            f.year = year_->text().toInt();
            f.trackNumber = t + 1;
            const QString name = disclookup::ExpandNameTemplate(config_.nameTemplate, f);
            if (!name.isEmpty()) {
                // The extension comes from FormatExtension, which agrees with the format chosen
                // above.
                entry.output = folder + QLatin1Char('/') + name + "." + FormatExtension();
                entry.title = f.title;
                entry.artist = f.artist;
                entry.album = f.album;
                entry.year = f.year;
                entry.trackNumber = f.trackNumber;
            }
        }
        entries.push_back(entry);
    }
    // Clears the verdicts, check texts and failure flags of every row, so ShowCheck's rule of
    // keeping a failure applies only within this run.
    for (int i = 0; i < discTracks_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = discTracks_->topLevelItem(i);
        item->setText(kColVerified, QString());
        item->setText(kColCheck, QString());
        item->setToolTip(kColCheck, QString());
        item->setData(kColCheck, Qt::UserRole, false);
    }
    QString cover;
    const int release = releases_->currentIndex();
    // A cover is passed only when the box is ticked, a release in range is chosen and its cover
    // was fetched; otherwise the cover path is empty.
    if (cover_->isChecked() && release >= 0 && release < static_cast<int>(found_.size()))
        if (const auto it = covers_.find(found_[static_cast<size_t>(release)].id);
            it != covers_.end())
            cover = QString::fromStdString(it->second);
    run_.SetAlbumInfo(albumArtist_->text().trimmed(), cover);
    // Verification gets the disc's table of contents only when the box is ticked, and an empty one
    // otherwise.
    run_.SetVerification(verify_->isChecked() ? toc_ : disclookup::DiscToc{}, config_.lookup);
    // The audio and video pages' "Check each file after converting".
    run_.SetCheckOutputs(platform::CheckOutputsSetting());
    if (verify_->isChecked())
        discStatus_->setText(tr("Ripping; each track is verified with AccurateRip."));
    // The entries, format, rip options and folder go to run_ together; its signals take over from
    // here.
    run_.Start(entries, format, TheRipOptions(), folder);
}

// Index 0 means nothing is done yet; once a request was refused the bar is left as OnRefused set
// it. When the third entry starts, the bar shows 2.
void CCDPage::OnTaskStarted(int index) {
    // The list bar counts the entries done; a refused request ended the run.
    if (index == 0 || run_.RefusedIndex() >= 0)
        return;
    listBar_->setValue(index);
    listBar_->repaint();
}

void CCDPage::OnTaskProgress(int percent) {
    trackBar_->setValue(percent);
    trackBar_->repaint();
}

// A successful track's bar is reset before it is set back to 0; either way the bar is repainted at
// once.
void CCDPage::OnTaskFinished(bool ok) {
    if (ok)
        trackBar_->reset();
    trackBar_->setValue(0);
    trackBar_->repaint();
}

// Linear search by zero-based disc position; returns nullptr for a track without a row.
QTreeWidgetItem* CCDPage::DiscRowOf(int track) const {
    for (int i = 0; i < discTracks_->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* item = discTracks_->topLevelItem(i);
            item->data(kColTrack, Qt::UserRole).toInt() == track)
            return item;
    return nullptr;
}

// A track listed twice in the rip list has one row: a failed check of it
// stays shown over a later pass, so no failure of the run is hidden.
void CCDPage::ShowCheck(int index, const QString& text, bool failed) {
    // A pass does not replace a failure already shown on the row; a failure always replaces what
    // is there, and its flag is stored in UserRole.
    QTreeWidgetItem* item = DiscRowOf(run_.Entry(index).track);
    if (!item || (!failed && item->data(kColCheck, Qt::UserRole).toBool()))
        return;
    item->setText(kColCheck, text);
    // The column is narrow; a long reason is read whole from its tooltip.
    item->setToolTip(kColCheck, text);
    item->setData(kColCheck, Qt::UserRole, failed);
}

// A refused request zeroes both bars; the message comes when the run finishes.
void CCDPage::OnRefused() {
    trackBar_->setValue(0);
    listBar_->setValue(0);
}

// The end of a run: the completion message when every track was ripped,
// else the list of tracks that were not, with their reasons. A request the
// control refused ended the run early, and says so instead.
void CCDPage::OnRunFinished(const batch::Outcome& outcome) {
    // After a cancel the Cancel command finishes the job.
    if (outcome.cancelled)
        return;
    // Both bars and the lock are released before any message, so the page is usable while the
    // message is shown.
    listBar_->setValue(0);
    SetRunning(false);
    // A refused request gets its own message naming the one-based track number; ejection is still
    // honoured.
    if (const int refused = run_.RefusedIndex(); refused >= 0) {
        platform::messages().Show(
            QCoreApplication::translate(
                "CCDPage", "Track %1 could not be ripped: the CD control did not accept the "
                           "request. Please wait a moment and start again.")
                .arg(run_.Entry(refused).track + 1),
            QStringLiteral("Conversion errors"), platform::Icon::Error);
        if (afterAll_->currentIndex() == kAfterEject)
            trakkon_.EjectCD(true);
        return;
    }
    // Conclude is told to do nothing afterwards because ejecting is decided here, from afterAll_.
    batch::Conclude(batch::kAfterAllNothing, run_.OutputFolder(), outcome);
    if (afterAll_->currentIndex() == kAfterEject)
        trakkon_.EjectCD(true);
}

// Does nothing when no run is active; otherwise the run is cancelled and the page unlocked without
// any message.
void CCDPage::StopForQuit() {
    if (!running_ && !run_.IsRunning())
        return;
    run_.Cancel();
    SetRunning(false);
}

// Resets both bars and unlocks the page straight away, then tells the person the run was
// cancelled; OnRunFinished skips cancelled outcomes so this is the only message.
void CCDPage::OnCancel() {
    // The track being ripped is incomplete: nothing of it is kept.
    run_.Cancel();
    trackBar_->setValue(0);
    listBar_->setValue(0);
    trackBar_->repaint();
    listBar_->repaint();
    SetRunning(false);
    batch::ShowCancelled();
}
