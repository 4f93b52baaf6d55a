#include "tests/audio/AudioTestSupport.h"
#include "platform/widgets/DialogRunner.h"
#include "tests/support/Wait.h"

#include "audio/CAudioClipDlg.h"
#include "audio/CAudioPage.h"
#include "audio/CAudioSettingsDlg.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/automation/ComponentRegistry.h"
#include "platform/widgets/CKSFileDialog.h"
#include "tests/support/Recorders.h"
#include "tests/support/RunProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audiotest {

QString BinDir() {
    return QStringLiteral(QUINTREL_BIN_DIR);
}

void UseRealControl() {
    ASSERT_TRUE(testsupport::RegisterComponent(BinDir() + QStringLiteral("/libFennick.so")))
        << "libFennick.so could not be registered from " << BinDir().toStdString();
    platform::SetInstallDirForTesting(BinDir());
}

int RunProgram(const QString& program, const QStringList& args, QString* out, QString* err) {
    return testsupport::RunProgram(program, args, out, err);
}

void MakeTone(const QString& path, double seconds, int rate, int channels) {
    const int rc = RunProgram(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
         "-ac", QString::number(channels), path});
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path.toStdString();
}

void MakeVideo(const QString& path, double seconds) {
    const QString d = QString::number(seconds);
    const int rc = RunProgram(QStringLiteral("ffmpeg"),
                              {"-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=160x120:rate=15:duration=" + d, "-f", "lavfi", "-i",
                               "sine=frequency=660:sample_rate=48000:duration=" + d, "-c:v",
                               "mpeg4", "-c:a", "aac", "-ac", "2", "-shortest", path});
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path.toStdString();
}

Probe ProbeAudio(const QString& path) {
    Probe p;
    QString out;
    if (RunProgram(QStringLiteral("ffprobe"),
                   {"-v", "error", "-select_streams", "a:0", "-show_entries",
                    "stream=codec_name,sample_rate,channels:format=format_name", "-of",
                    "default=noprint_wrappers=1", path},
                   &out) != 0)
        return p;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("codec_name"))
            p.codec = value;
        else if (key == QLatin1String("sample_rate"))
            p.sampleRate = value.toInt();
        else if (key == QLatin1String("channels"))
            p.channels = value.toInt();
        else if (key == QLatin1String("format_name"))
            p.format = value;
    }
    // Decode to count the samples: container headers of some formats only
    // estimate the length.
    QByteArray pcm;
    testsupport::RunProgram(QStringLiteral("ffmpeg"),
                            {"-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-ac", "1",
                             "-ar", QString::number(p.sampleRate), "-"},
                            &pcm);
    const qint64 bytes = pcm.size();
    if (p.sampleRate > 0)
        p.duration = static_cast<double>(bytes) / 2.0 / p.sampleRate;
    p.ok = !p.codec.isEmpty();
    return p;
}

DialogScript::DialogScript() {
    platform::InstallDialogRunner([this](QDialog& dialog) {
        if (auto* s = qobject_cast<CAudioSettingsDlg*>(&dialog)) {
            ++settingsRuns;
            if (settings)
                settings(*s);
            else
                s->OnOK();
        } else if (auto* c = qobject_cast<CAudioClipDlg*>(&dialog)) {
            ++clipRuns;
            if (clip)
                clip(*c);
            else
                c->OnOK();
        }
        return dialog.result();
    });
}

DialogScript::~DialogScript() {
    platform::InstallDialogRunner({});
}

void AddFile(CAudioPage& page, const QString& path,
             const std::function<void(CAudioSettingsDlg&)>& configure) {
    testing_support::ChooserRecorder chooser;
    chooser.onFile = [path](CKSFileDialog& d) {
        d.SetPathName(path);
        return 1;
    };
    DialogScript script;
    script.settings = [&](CAudioSettingsDlg& dlg) {
        if (configure)
            configure(dlg);
        dlg.OnOK();
    };
    const int before = page.Tasks().SlotCount();
    page.OnAddFile();
    ASSERT_EQ(page.Tasks().SlotCount(), before + 1) << "could not add " << path.toStdString();
}

bool WaitForRunEnd(CAudioPage& page, int timeoutMs) {
    return testsupport::WaitUntil([&] { return !page.IsRunning(); }, timeoutMs);
}

QStringList LeftInTemporaryFolder() {
    const QString folder = platform::TempDir();
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

EncoderGate::EncoderGate(const QString& program) {
    const QString real = QStandardPaths::findExecutable(program);
    EXPECT_FALSE(real.isEmpty()) << program.toStdString() << " is not installed";
    const QString gate = dir_.filePath(QStringLiteral("gate"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    // Held open here for reading and writing: the script's open never waits,
    // and each line written lets one run go. Not inherited by the programs.
    fd_ = ::open(QFile::encodeName(gate).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    QFile script(dir_.filePath(program));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    const auto quoted = [](const QString& path) { return "'" + path.toUtf8() + "'"; };
    script.write("#!/bin/sh\n" + quoted(real) + " \"$@\"\nstatus=$?\necho >> " +
                 quoted(dir_.filePath(QStringLiteral("arrived"))) + "\nread -r _ < " +
                 quoted(gate) + "\nexit $status\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

EncoderGate::~EncoderGate() {
    if (fd_ >= 0)
        ::close(fd_); // a run still waiting reads the end of the FIFO and goes
}

int EncoderGate::Arrived() const {
    return static_cast<int>(QFileInfo(dir_.filePath(QStringLiteral("arrived"))).size());
}

void EncoderGate::Let(int runs) {
    for (int i = 0; i < runs && fd_ >= 0; ++i)
        EXPECT_EQ(::write(fd_, "\n", 1), 1);
}

} // namespace audiotest
