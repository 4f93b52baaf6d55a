#pragma once
// The audio conversion page: the task page configured for sound. It keeps
// the audio task table, makes tasks through the audio settings dialog and
// converts them with the audio run (AudioRun), several at once.

#include "audio/AudioRun.h"
#include "audio/CAudioSettingsDlg.h"
#include "formats/AudioTask.h"
#include "taskpage/TablePage.h"

#include <QStringList>

#include <memory>

class CAudioPage : public TablePage<AudioTask, CAudioSettingsDlg> {
    Q_OBJECT
public:
    static constexpr int IDD = 130;
    static constexpr int IDC_CONTROL = 1170;
    static constexpr int IDR_ADD_MENU = 223;
    static constexpr int ID_ADD_FILE = 32782;
    static constexpr int ID_ADD_FOLDER = 32783;
    static constexpr int kPollTimer = AudioRun::kPollTimer;
    static constexpr int kPollPeriod = AudioRun::kPollPeriod;

    explicit CAudioPage(QWidget* parent = nullptr);
    ~CAudioPage() override;

    void OnTimer(int id);

    // What the dialogs and tests read.
    AudioRun& Run() { return *run_; }
    const QTimer& PollTimer() const { return run_->PollTimer(); }
    QString PolledFile() const { return run_->PolledFile(); }
    // The command line of the encoder started last.
    QString LastEncoderCommand() const { return run_->LastEncoderCommand(); }
    int RunCount() const { return run_->RunCount(); }

    // Lists a folder the way the add-folder command does: the bare names of
    // its entries with a supported extension, at most kMaxFolderFiles.
    // overflow is set when the folder held more supported names.
    static QStringList SupportedNamesIn(const QString& folder, bool* overflow = nullptr);
    // Whether a file of this name is a source the page takes.
    static bool IsSupportedName(const QString& name);

protected:
    QStringList RowOf(int slot, QString* tip) const override;
    int AddFolderWithDialog(const QString& folder) override;
    void StartRun(const QString& outputFolder) override;
    void StopRun() override { run_->Abort(); }

private:
    // A run converts through controls of its own; the page's control serves
    // the dialogs.
    std::unique_ptr<AudioRun> run_;
};
