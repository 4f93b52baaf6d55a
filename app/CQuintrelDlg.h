#pragma once
// The main window: a banner with rotating slogans above the four pages.

#include "toolkit/CGradientCaption.h"

#include <QDialog>
#include <QFont>
#include <QStringList>
#include <QTimer>

class QKeyEvent;
class CPageTabCtrl;

class CQuintrelDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 102;
    static constexpr int IDC_BANNER = 1097;
    static constexpr int kSloganTimer = 1000;
    static constexpr int kSloganPeriodMs = 6000;
    static constexpr int kOpenRetryMs = 300;
    static const char* const kTabTexts[4];
    static const char* const kOpeningText;
    static const char* const kSlogans[3];

    explicit CQuintrelDlg(QWidget* parent = nullptr);

    void OnTimer(int id);
    // Switches to the page whose tab reads text, as a click on it would.
    bool ShowPageByTabText(const QString& text);

    // Closing while a page converts or rips asks first; when the user agrees
    // every run is stopped cleanly before the window closes.
    void reject() override;
    // True when a page is converting or ripping.
    bool IsBusy() const;

    // Files and folders from the command line or another start: each file
    // goes to the audio or the video page by what it holds, a folder to the
    // page showing (else the audio page); each page adds its share through
    // one settings dialog, as a drop does.
    void OpenFiles(const QStringList& paths);
    // Brings the window to the front (another start asked for it).
    void Raise();
    // The sources on the audio page's list, then the video page's.
    QStringList ListedSources() const;

    CGradientCaption* Banner() const { return banner_; }
    CPageTabCtrl* Tabs() const { return tabs_; }
    const QTimer& SloganTimer() const { return sloganTimer_; }

protected:
    // Enter and Escape never close the window or press a button on a page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    void SetCaption(const QString& text);

    CGradientCaption* banner_;
    CPageTabCtrl* tabs_;
    QFont bannerFont_;
    QTimer sloganTimer_;
    int sloganCounter_ = 0; // 0, 1, 2; touched only by the slogan timer
};

// The main window until it closes: on the session bus for later starts,
// files (absolute paths) opened once it shows, on the page whose tab reads
// startPage when one is named.
void RunMainWindow(const QStringList& files, const QString& startPage);
