/*
 * Builds the main window from a gradient banner and the page tab control, both placed in dialog
 * units, and then fills the tabs, pages and banner in OnInitDialog. A timer rotates the banner
 * text through three slogans. The window finds its audio, video and CD pages by type through the
 * tab control. It does so to decide whether closing must ask first, to route opened files and to
 * list the queued sources. RunMainWindow puts the window on the session bus so that later starts
 * can raise it or pass files to it, and it keeps the window's geometry between runs.
 */
#include "app/CQuintrelDlg.h"

#include "app/CPageTabCtrl.h"
#include "app/Resources.h"
#include "app/TaskListing.h"
#include "toolkit/Controls.h"
#include "toolkit/Look.h"

#include "audio/CAudioPage.h"
#include "cdpage/CCDPage.h"
#include "formats/SourceNames.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/session/AppService.h"
#include "video/CVideoPage.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTimer>

#include <cstdio>

// Kept as English source text so ShowPageByTabText can match it; tr() translates it when the tabs
// are filled.
const char* const CQuintrelDlg::kTabTexts[4] = {
    QT_TRANSLATE_NOOP("CQuintrelDlg", "CD to MP3/OGG"),
    QT_TRANSLATE_NOOP("CQuintrelDlg", "Audio Converter"),
    QT_TRANSLATE_NOOP("CQuintrelDlg", "Video Converter"),
    QT_TRANSLATE_NOOP("CQuintrelDlg", "Update")};
const char* const CQuintrelDlg::kOpeningText =
    QT_TRANSLATE_NOOP("CQuintrelDlg", "International advanced conversion engines!");
const char* const CQuintrelDlg::kSlogans[3] = {
    QT_TRANSLATE_NOOP("CQuintrelDlg", "Support many kinds of CPU instruction sets!"),
    QT_TRANSLATE_NOOP("CQuintrelDlg", "Powerful, all-in-one, multimedia converter!"),
    QT_TRANSLATE_NOOP("CQuintrelDlg", "Excellent image and sound quality!")};

CQuintrelDlg::CQuintrelDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Quintrel"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    banner_ = toolkit::GradientCaption(this);
    banner_->setObjectName(QString::number(IDC_BANNER));
    banner_->setGeometry(QRect(QPoint(0, 0), look::DluSize(333, 22)));
    tabs_ = new CPageTabCtrl(this);
    tabs_->setGeometry(QRect(QPoint(look::DluX(2), look::DluY(22)), look::DluSize(330, 234)));
    // Fixed at 333x258 dialog units: the 22-unit banner on top, then the tab control from x 2 to
    // 332 and from y 22 to 256.
    setFixedSize(look::DluSize(333, 258));

    OnInitDialog();
}

void CQuintrelDlg::OnInitDialog() {
    const QIcon icon = resources::AppIcon();
    setWindowIcon(icon);

    // Tab images come from one strip; without it the tabs show text only.
    const QList<QIcon> images = resources::TabImages();
    // Tabs are inserted before CreatePages so the bar already has headers when the pages are laid
    // out under the first one. A missing strip image gives an empty icon.
    for (int i = 0; i < CPageTabCtrl::kPageCount; ++i)
        tabs_->InsertItem(i, tr(kTabTexts[i]), i < images.size() ? images[i] : QIcon());
    tabs_->CreatePages();

    tabs_->SetTabBackground(look::TabBackground());
    tabs_->SetPaintStyle(look::kTabPaintStyle);
    tabs_->SetTabLook(true, look::kTabLook);
    tabs_->update();

    bannerFont_ = look::BannerFont();
    banner_->SetColours(look::BannerStartColour(), look::BannerEndColour());
    banner_->SetTextColour(look::BannerTextColour());
    banner_->SetCentred(true);
    banner_->SetCaptionFont(&bannerFont_);
    SetCaption(tr(kOpeningText));

    sloganTimer_.setInterval(kSloganPeriodMs);
    // Every 6 seconds OnTimer shows the next slogan; the opening text stays up until the first
    // tick.
    connect(&sloganTimer_, &QTimer::timeout, this, [this] { OnTimer(kSloganTimer); });
    sloganTimer_.start();
}

void CQuintrelDlg::SetCaption(const QString& text) {
    banner_->SetCaption(text);
    banner_->setAccessibleName(text);
}

void CQuintrelDlg::OnTimer(int id) {
    if (id != kSloganTimer)
        return;
    banner_->SetCaptionFont(&bannerFont_);
    SetCaption(tr(kSlogans[sloganCounter_]));
    banner_->SetCentred(true);
    // The counter cycles 0, 1, 2, 0, matching the three entries of kSlogans.
    if (++sloganCounter_ > 2)
        sloganCounter_ = 0;
}

bool CQuintrelDlg::ShowPageByTabText(const QString& text) {
    QTabBar* bar = tabs_->TabBar();
    // By the tab's English source text (what scripts name), or its shown text.
    for (int i = 0; i < bar->count(); ++i) {
        // Only the first four tabs have a source text to match. setCurrentIndex emits
        // currentChanged, which the tab control turns into a page switch; nothing is emitted if
        // that tab is already current.
        if ((i < 4 && text == QLatin1String(kTabTexts[i])) || bar->tabText(i) == text) {
            bar->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void CQuintrelDlg::keyPressEvent(QKeyEvent* event) {
    // Accepting the event keeps QDialog from handling these keys.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool CQuintrelDlg::IsBusy() const {
    for (int i = 0; i < CPageTabCtrl::kPageCount; ++i) {
        QWidget* page = tabs_->Page(i);
        // Each page is tested against every page type, so the result does not depend on which tab
        // holds which page.
        if (auto* audio = qobject_cast<CAudioPage*>(page); audio && audio->IsRunning())
            return true;
        if (auto* video = qobject_cast<CVideoPage*>(page); video && video->IsRunning())
            return true;
        if (auto* cd = qobject_cast<CCDPage*>(page); cd && cd->IsRunning())
            return true;
    }
    return false;
}

void CQuintrelDlg::reject() {
    if (IsBusy()) {
        // Any answer but Yes keeps the window open and the runs going.
        if (platform::messages().Show(tr("A conversion is running. Stop it and quit?"), QString(),
                                      platform::Icon::Question,
                                      platform::Buttons::YesNo) != platform::IDYES)
            return;
        for (int i = 0; i < CPageTabCtrl::kPageCount; ++i) {
            QWidget* page = tabs_->Page(i);
            if (auto* audio = qobject_cast<CAudioPage*>(page))
                audio->StopForQuit();
            else if (auto* video = qobject_cast<CVideoPage*>(page))
                video->StopForQuit();
            else if (auto* cd = qobject_cast<CCDPage*>(page))
                cd->StopForQuit();
        }
    }
    // Also reached directly when nothing is running, so closing then asks no question.
    QDialog::reject();
}

void CQuintrelDlg::Raise() {
    // Clearing only the minimized bit keeps a maximized state when the window comes back.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CQuintrelDlg::OpenFiles(const QStringList& paths) {
    // Files arriving while a settings or clip dialog is open wait for it to
    // close, so one dialog never opens over another.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        // Tries again every 300 ms with the same list until no other modal widget is active.
        QTimer::singleShot(kOpenRetryMs, this, [this, paths] { OpenFiles(paths); });
        return;
    }
    CAudioPage* audio = nullptr;
    CVideoPage* video = nullptr;
    int audioTab = -1, videoTab = -1;
    for (int i = 0; i < CPageTabCtrl::kPageCount; ++i) {
        QWidget* page = tabs_->Page(i);
        if (auto* a = qobject_cast<CAudioPage*>(page)) {
            audio = a;
            audioTab = i;
        } else if (auto* v = qobject_cast<CVideoPage*>(page)) {
            video = v;
            videoTab = i;
        }
    }
    // Both pages are needed; without either one the paths are dropped.
    if (!audio || !video)
        return;
    const bool videoShowing = tabs_->TabBar()->currentIndex() == videoTab;
    QStringList toAudio, toVideo;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            (videoShowing ? toVideo : toAudio) << path;
            continue;
        }
        // What the file holds decides, not only its name: a picture track
        // makes it a video, sound alone an audio file.
        const bool videoName = formats::IsVideoSourceName(info.fileName());
        const bool audioName = formats::IsAudioSourceName(info.fileName());
        // Example: a name only the video list knows goes to video. A name both lists know goes to
        // video only when a picture width above 0 is found. A name neither list knows goes to
        // audio.
        if (videoName && (!audioName || video->Media().QueryVideoWidth(path) > 0))
            toVideo << path;
        else
            toAudio << path;
    }
    // A busy page takes nothing new; its Add stays disabled meanwhile.
    if (!toAudio.isEmpty()) {
        // Audio is switched to first, so when both lists are filled the video tab ends up showing.
        tabs_->TabBar()->setCurrentIndex(audioTab);
        audio->OnDropFiles(toAudio);
    }
    if (!toVideo.isEmpty()) {
        tabs_->TabBar()->setCurrentIndex(videoTab);
        video->OnDropFiles(toVideo);
    }
}

QStringList CQuintrelDlg::ListedSources() const {
    QStringList sources;
    for (int i = 0; i < CPageTabCtrl::kPageCount; ++i) {
        QWidget* page = tabs_->Page(i);
        if (auto* audio = qobject_cast<CAudioPage*>(page))
            for (int slot = 0; slot < audio->Tasks().SlotCount(); ++slot)
                sources << audio->Tasks()[slot].sourcePath;
    }
    for (int i = 0; i < CPageTabCtrl::kPageCount; ++i) {
        QWidget* page = tabs_->Page(i);
        if (auto* video = qobject_cast<CVideoPage*>(page))
            for (int slot = 0; slot < video->Tasks().SlotCount(); ++slot)
                sources << video->Tasks()[slot].sourcePath;
    }
    return sources;
}

bool TaskListing::Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Fails when there is no session bus or the object path is already taken; only slots marked
    // scriptable are exported.
    return bus.isConnected() && bus.registerObject(QString::fromLatin1(kPath), this,
                                                   QDBusConnection::ExportScriptableSlots);
}

QStringList TaskListing::Sources() const {
    return window_.ListedSources();
}

// The start page is chosen before the window shows. The bus objects exist before exec, and the
// geometry is restored before exec and saved after it returns.
void RunMainWindow(const QStringList& files, const QString& startPage) {
    CQuintrelDlg dlg;
    if (!startPage.isEmpty())
        dlg.ShowPageByTabText(startPage);
    platform::AppService service;
    TaskListing listing(dlg);
    // The result is ignored: without the listing the window still works, and only the source list
    // is missing from the bus.
    listing.Register();
    QString why;
    // Without the bus the program works on; later starts then only say that
    // it runs. Only a bus that refused the name is worth a line.
    if (!service.Register(&why) && QDBusConnection::sessionBus().isConnected())
        std::fprintf(stderr, "Quintrel: not on the session bus (%s)\n", qPrintable(why));
    // The connections use dlg as context. service and listing are destroyed before dlg because
    // they are declared after it.
    QObject::connect(&service, &platform::AppService::ActivateRequested, &dlg,
                     [&dlg] { dlg.Raise(); });
    // Queued: a settings dialog opened from a bus call must not hold the
    // caller's reply until it closes.
    QObject::connect(
        &service, &platform::AppService::OpenRequested, &dlg,
        [&dlg](const QStringList& paths) { dlg.OpenFiles(paths); }, Qt::QueuedConnection);
    // The zero-delay timer fires once exec has started the event loop, so any settings dialog for
    // the files opens over a window that is already shown.
    if (!files.isEmpty())
        QTimer::singleShot(0, &dlg, [&dlg, files] { dlg.OpenFiles(files); });
    // Where the window was last time (where the desktop lets a program say).
    if (const auto settings = platform::OpenSettings())
        dlg.restoreGeometry(settings->value(QStringLiteral("Window/Geometry")).toByteArray());
    dlg.exec();
    if (const auto settings = platform::OpenSettings())
        settings->setValue(QStringLiteral("Window/Geometry"), dlg.saveGeometry());
}
