#pragma once
// The audio conversion run: the live tasks of the page's table converted one
// after another. Each task is a write by the media control, ended by its
// WriteFinished event, and for the formats made by an outside encoder a
// second step: the encoder turns the temporary WAV into the output, watched
// by timer 333 (every 2000 ms) and by the process's own end. The run owns its
// state; the page only wires its buttons, list and bars to it.
//
// Progress: the write is measured by the control's WriteProgress reports; an
// encoder that shows its own progress on its error output (lame, oggenc) is
// followed by that; one whose output size can be foreseen (AAC at a constant
// bitrate) by the growth of its output against that size; other encoders
// report -1 (busy) until they end. With an encoder the write is the first
// kWriteShare percent of the task.

#include "AudioTask.h"
#include "BatchRun.h"
#include "CFennick.h"

#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Process;
}

class AudioRun : public batch::BatchRun {
    Q_OBJECT
public:
    static constexpr int kPollTimer = 333;
    static constexpr int kPollPeriod = 2000;
    // How long a stopped encoder may take to end before it is killed.
    static constexpr int kEncoderGraceMs = 2000;
    // The write's part of a task that is encoded afterwards, in percent.
    static constexpr int kWriteShare = 30;
    // How often a growing encoder output is measured.
    static constexpr int kGrowthPeriod = 250;

    // media: the page's control, which the run drives; its WriteFinished must
    // be passed to OnWriteFinished.
    explicit AudioRun(CFennick& media, QObject* parent = nullptr);
    ~AudioRun() override;

    // Copies the table's live tasks in slot order and converts them into
    // outputFolder (already checked by the caller).
    void Start(const AudioTaskTable& table, const QString& outputFolder);

    // Stops at once: the encoder is ended, the write abandoned, temporary
    // files removed (nothing half made reaches the output folder), and
    // Finished reports a cancelled run. Outputs finished before stay.
    void Abort();
    void Cancel() override { Abort(); }

    // The control's WriteProgress for the current write.
    void OnWriteProgress(double position, double total);
    // Step ends.
    void OnWriteFinished();
    void OnTimer(int id);

    const QTimer& PollTimer() const { return poll_; }
    // The encoder output being watched; empty when no encoder runs.
    QString PolledFile() const { return polledFile_; }
    // The command line of the encoder started last.
    QString LastEncoderCommand() const { return lastCommand_; }
    // The size the running encoder's output is expected to reach; 0 when it
    // cannot be foreseen (the encoder stage then shows busy).
    qint64 ExpectedEncoderSize() const { return expectedSize_; }

protected:
    void StartTask(int index) override;
    void CleanUp() override;
    QString SourceOf(int index) const override { return run_[index].sourcePath; }

private:
    void StartEncoder();
    void StopSteps();
    void Fail(const QString& reason);
    void ReportGrowth();
    void OnEncoderLine(const QByteArray& line);
    void ReportEncoderShare(double done);
    void Report(int percent);

    CFennick& media_;
    std::vector<AudioTask> run_;
    bool writing_ = false;
    bool encoderPending_ = false;
    QString polledFile_;
    QString outputFile_;
    QString lastCommand_;
    QTimer poll_;
    QTimer growth_;
    double duration_ = 0; // seconds of sound written, for the expected size
    qint64 expectedSize_ = 0;
    // The running encoder's own progress reader; null when it shows none.
    std::optional<double> (*encoderProgress_)(const QByteArray& line) = nullptr;
    int lastPercent_ = -2;
    std::unique_ptr<platform::Process> encoder_;
};
