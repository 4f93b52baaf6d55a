#include "AudioRun.h"

#include "AudioFormats.h"
#include "Numbers.h"
#include "Services.h"
#include "TagCopy.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
// The size an encoder's output reaches for seconds of sound, when its
// bitrate is constant; 0 otherwise.
qint64 ForeseenSize(const AudioTask& t, double seconds) {
    int kbps = 0;
    if (t.format == kFormatMp3 && t.mp3Vbr == 0)
        kbps = t.mp3Bitrate;
    else if (t.format == kFormatAac && (t.aacSetting < 16 || t.aacSetting > 23))
        kbps = t.aacSetting;
    if (kbps <= 0 || !(seconds > 0))
        return 0;
    return static_cast<qint64>(kbps * 1000.0 / 8 * seconds);
}

// The source's tags go into a finished output whose format holds them. A
// file that cannot take them is kept as converted, without them.
void CarryTags(const QString& source, const QString& output, const char* extension) {
    std::string why;
    if (!tagcopy::CopyTags(QFile::encodeName(source).toStdString(),
                           QFile::encodeName(output).toStdString(),
                           tagcopy::KindForExtension(extension), why))
        qInfo("The tags of %s were not carried into %s: %s", qUtf8Printable(source),
              qUtf8Printable(output), why.c_str());
}
} // namespace

AudioRun::AudioRun(CFennick& media, QObject* parent) : batch::BatchRun(parent), media_(media) {
    poll_.setInterval(kPollPeriod);
    connect(&poll_, &QTimer::timeout, this, [this] { OnTimer(kPollTimer); });
    growth_.setInterval(kGrowthPeriod);
    connect(&growth_, &QTimer::timeout, this, [this] { ReportGrowth(); });
}

AudioRun::~AudioRun() {
    StopSteps();
    if (IsRunning())
        CleanUp();
}

void AudioRun::StopSteps() {
    poll_.stop();
    growth_.stop();
    if (encoder_) {
        // Asked first, so an encoder that cleans up after itself can.
        encoder_->Terminate(kEncoderGraceMs);
        encoder_.reset();
    }
    polledFile_.clear();
    expectedSize_ = 0;
    encoderPending_ = false;
    if (writing_) {
        writing_ = false;
        media_.AbortWrite();
    }
}

void AudioRun::Abort() {
    if (!IsRunning())
        return;
    StopSteps();
    Abandon();
}

void AudioRun::Start(const AudioTaskTable& table, const QString& outputFolder) {
    polledFile_.clear();
    encoderPending_ = false;
    writing_ = false;
    run_.clear();
    QStringList sources;
    QList<int> taskSlots;
    for (int slot = 0; slot < table.SlotCount(); ++slot) {
        if (table[slot].IsEmpty())
            continue;
        run_.push_back(table[slot]);
        taskSlots << slot;
        sources << table[slot].sourcePath;
    }
    Begin(taskSlots, outputFolder, sources);
}

void AudioRun::StartTask(int index) {
    const AudioTask& task = run_[index];
    const AudioFormatInfo* format = FormatInfo(task.format);
    if (!format)
        return Fail(QStringLiteral("the task has no output format"));
    encoderPending_ = format->NeedsEncoder();
    if (encoderPending_ && TemporaryFile(QStringLiteral("WAV")).isEmpty())
        return Fail(QStringLiteral("no private folder for temporary files could be made"));
    outputFile_ = ClaimOutput(OutputFileFor(OutputFolder(), task.sourcePath, task.format));

    if (!media_.IsCreated())
        return Fail(QStringLiteral("the media control is not available"));
    // The output (or a temporary file) must never be one of the sources.
    const QString target = SourceAmong({outputFile_, TemporaryFile(QStringLiteral("WAV")),
                                        TemporaryFile(QString::fromLatin1(format->extension))});
    if (!target.isEmpty())
        return Fail(QStringLiteral("the output file %1 is a source file and was left untouched")
                        .arg(target));

    media_.ClearInputs();
    double start = 0, stop = 0;
    if (!task.clipStart.isEmpty()) {
        start = LeadingDecimal(task.clipStart);
        stop = LeadingDecimal(task.clipStop);
    } else {
        stop = media_.QueryDuration(task.sourcePath);
        if (stop <= 0)
            return Fail(QStringLiteral("the file cannot be read as audio"));
    }
    media_.SetAudioInput(task.sourcePath, start, stop);
    duration_ = stop - start;

    bool started = false;
    switch (task.format) {
    case kFormatWav:
        QFile::remove(outputFile_);
        started = media_.WriteWaveFile(outputFile_, task.wavChannels + 1, task.wavSampleRate,
                                       task.wavSampleSize + 1);
        break;
    case kFormatWma:
        QFile::remove(outputFile_);
        media_.SetMediaProfileIndex(static_cast<short>(task.wmaProfile));
        started = media_.WriteMediaAudioFile(outputFile_);
        break;
    default:
        QFile::remove(TemporaryFile(QStringLiteral("WAV")));
        started = media_.WriteWaveFile(TemporaryFile(QStringLiteral("WAV")), 2, 44100, 2);
        break;
    }
    if (!started) {
        const QString why = media_.GetLastError();
        return Fail(why.isEmpty() ? QStringLiteral("the media control could not start writing")
                                  : why);
    }
    writing_ = true;
    lastPercent_ = -2;
    Report(0);
}

void AudioRun::Report(int percent) {
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    emit TaskProgress(CurrentIndex(), percent);
}

void AudioRun::OnWriteProgress(double position, double total) {
    if (!IsRunning() || !writing_ || !(total > 0) || !std::isfinite(position))
        return;
    const int share = encoderPending_ ? kWriteShare : 100;
    Report(static_cast<int>(std::clamp(position / total, 0.0, 1.0) * share));
}

void AudioRun::ReportGrowth() {
    if (!encoder_ || expectedSize_ <= 0)
        return;
    ReportEncoderShare(double(QFileInfo(polledFile_).size()) / expectedSize_);
}

void AudioRun::ReportEncoderShare(double done) {
    // The output is never complete before the encoder has ended.
    done = std::clamp(done, 0.0, 0.99);
    Report(kWriteShare + static_cast<int>(done * (100 - kWriteShare)));
}

void AudioRun::OnEncoderLine(const QByteArray& line) {
    if (!encoder_ || !encoderProgress_)
        return;
    if (const std::optional<double> done = encoderProgress_(line))
        ReportEncoderShare(*done);
}

void AudioRun::OnWriteFinished() {
    if (!IsRunning() || !writing_)
        return;
    writing_ = false;
    const QString why = media_.GetLastError();
    if (!why.isEmpty())
        return Fail(why);
    if (encoderPending_)
        return StartEncoder();
    if (!QFileInfo::exists(outputFile_))
        return Fail(QStringLiteral("the media control wrote no output file"));
    CarryTags(run_[CurrentIndex()].sourcePath, outputFile_,
              FormatInfo(run_[CurrentIndex()].format)->extension);
    EndOfTask();
}

void AudioRun::StartEncoder() {
    const AudioTask& task = run_[CurrentIndex()];
    const AudioFormatInfo& format = *FormatInfo(task.format);
    const QString program = FindEncoder(QString::fromLatin1(format.program));
    if (program.isEmpty())
        return Fail(QStringLiteral("the encoder program %1 was not found").arg(format.program));
    const QString input = TemporaryFile(QStringLiteral("WAV"));
    const QString output = TemporaryFile(QString::fromLatin1(format.extension));
    // A file left by an earlier run must not pass for this encoder's output.
    QFile::remove(output);
    const EncoderCommand cmd = format.command(program, input, output, task);
    lastCommand_ = cmd.text;
    polledFile_ = output;
    expectedSize_ = ForeseenSize(task, duration_);
    encoderProgress_ = format.progressOf;
    // The process's end is looked at at once, not only on the next tick; the
    // look is queued so the process object is never deleted inside its own
    // notification.
    encoder_ = platform::processes().StartWatched(
        cmd.program, cmd.args,
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { OnTimer(kPollTimer); }, Qt::QueuedConnection);
        },
        [this](const QByteArray& line) { OnEncoderLine(line); });
    poll_.start();
    if (encoderProgress_) {
        Report(kWriteShare);
    } else if (expectedSize_ > 0) {
        Report(kWriteShare);
        growth_.start();
    } else {
        Report(-1);
    }
}

void AudioRun::OnTimer(int id) {
    if (id != kPollTimer || !encoder_)
        return;
    if (encoder_->IsRunning()) {
        if (encoderProgress_)
            return; // its own reports carry the progress
        if (expectedSize_ > 0)
            ReportGrowth();
        else
            Report(-1);
        return;
    }
    poll_.stop();
    growth_.stop();
    expectedSize_ = 0;
    const bool ok = encoder_->Succeeded();
    const QString why = encoder_->ErrorText();
    encoder_.reset();
    const QString encoded = polledFile_;
    polledFile_.clear();
    encoderPending_ = false;
    QFile::remove(TemporaryFile(QStringLiteral("WAV")));
    if (!ok)
        return Fail(QStringLiteral("the encoder failed: %1").arg(why));
    if (QFileInfo(encoded).size() <= 0)
        return Fail(QStringLiteral("the encoder wrote no output file"));
    const AudioTask& task = run_[CurrentIndex()];
    CarryTags(task.sourcePath, encoded, FormatInfo(task.format)->extension);
    const QString moveError = batch::MoveIntoPlace(encoded, outputFile_);
    QFile::remove(encoded);
    if (!moveError.isEmpty())
        return Fail(QStringLiteral("the output file could not be written: %1").arg(moveError));
    EndOfTask();
}

void AudioRun::CleanUp() {
    for (const AudioFormatInfo& f : AudioFormats())
        if (f.NeedsEncoder())
            QFile::remove(TemporaryFile(QString::fromLatin1(f.extension)));
    QFile::remove(TemporaryFile(QStringLiteral("WAV")));
}

void AudioRun::Fail(const QString& reason) {
    growth_.stop();
    expectedSize_ = 0;
    writing_ = false;
    encoderPending_ = false;
    polledFile_.clear();
    FailTask(reason);
}
