#pragma once
// The video conversion run: the live tasks of the page's table written one
// after another by the page's media control, each set up through the
// control's properties and inputs, followed by its WriteProgress reports and
// ended by its WriteFinished event. Cancel abandons the write under way (the
// control removes its partial file) and ends the run at once.

#include "batch/BatchRun.h"
#include "formats/VideoTask.h"
#include "platform/files/Temporaries.h"
#include "wrappers/CFennick.h"
#include "wrappers/MediaMeasure.h"

#include <QString>

#include <optional>
#include <vector>

class VideoRun : public batch::BatchRun {
    Q_OBJECT
public:
    // Where a logo goes on the picture, its colour key (white is
    // transparent) and its opacity level.
    static constexpr short kLogoLeft = 5;
    static constexpr short kLogoTop = 5;
    static constexpr long kLogoColourKey = 0xFFFFFF;
    static constexpr short kLogoLevel = 80;

    // media: the page's control; its WriteProgress and WriteFinished must be
    // passed to OnWriteProgress and OnWriteFinished.
    explicit VideoRun(CFennick& media, QObject* parent = nullptr);
    ~VideoRun() override;

    // Copies the table's live tasks in slot order and writes them into
    // outputFolder (already checked by the caller).
    void Start(const VideoTaskTable& table, const QString& outputFolder);
    void Cancel() override;

    void OnWriteProgress(double position, double total);
    void OnWriteFinished();

    // The output file of the task being written.
    QString CurrentOutput() const { return outputFile_; }

    // Sets the control's output properties for a task, in the order the
    // control expects them.
    static void ApplyOutputSettings(CFennick& media, const VideoTask& task);

protected:
    void StartTask(int index) override;
    QString SourceOf(int index) const override { return run_[index].sourcePath; }

private:
    void Fail(const QString& reason);
    void ApplyLogo();
    void OnCheckFinished();

    CFennick& media_;
    std::vector<VideoTask> run_;
    bool writing_ = false;
    QString outputFile_;
    // The file at the output name when the write began: a different one
    // there means the write has completed.
    std::optional<batch::FileKey> earlierOutput_;
    // The check: the finished file, under a name of its own until it
    // passes, and what the write put out.
    bool checking_ = false;
    QString placeFrom_;
    // Keeps placeFrom_ from another run's sweep of left-over check files.
    files::HeldLock placeLock_;
    MediaMeasure written_;
    double clipSeconds_ = 0;
};
