#pragma once
// The video conversion page: the task page configured for pictures. It
// keeps the video task table, makes tasks through the video settings dialog
// and converts them one after another with the video run (VideoRun) through
// the page's media control.

#include "formats/VideoTask.h"
#include "taskpage/TablePage.h"
#include "video/CVideoSettingsDlg.h"
#include "video/VideoRun.h"

#include <QStringList>

#include <memory>

class CVideoPage : public TablePage<VideoTask, CVideoSettingsDlg> {
    Q_OBJECT
public:
    static constexpr int IDD = 131;
    static constexpr int IDC_CONTROL = 1102;
    static constexpr int IDR_ADD_MENU = 222;
    static constexpr int ID_ADD_FILE = 32784;
    static constexpr int ID_ADD_FOLDER = 32785;

    explicit CVideoPage(QWidget* parent = nullptr);
    ~CVideoPage() override;

    // The control's events.
    void OnWriteProgress(double position, double total);
    void OnWriteFinished();

    // What the dialogs and tests read.
    VideoRun& Run() { return *run_; }

    // The bare names of a folder's entries with a video extension, at most
    // kMaxFolderFiles; overflow is set when the folder held more.
    static QStringList SupportedNamesIn(const QString& folder, bool* overflow = nullptr);
    // Whether a file of this name is a source the page takes.
    static bool IsSupportedName(const QString& name);

protected:
    QStringList RowOf(int slot, QString* tip) const override;
    int AddFolderWithDialog(const QString& folder) override;
    void StartRun(const QString& outputFolder) override;

private:
    // Destroyed before the control it drives.
    std::unique_ptr<VideoRun> run_;
};
