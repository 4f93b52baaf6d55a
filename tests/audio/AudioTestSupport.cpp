/*
 * Helpers shared by the audio tests. They make media by running ffmpeg with lavfi sources, and
 * read it back with ffprobe plus a full decode. They also install a dialog runner that answers the
 * page's modal dialogs in place of a person. MakeTone, MakeVideo and ProbeAudio all go through
 * RunProgram. DialogScript owns the global dialog runner for its lifetime, and AddFile pairs it
 * with a file chooser recorder so the page's add command needs no input.
 */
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
#include <QFileInfo>

#include <gtest/gtest.h>

namespace audiotest {

QString BinDir() {
    return QStringLiteral(QUINTREL_BIN_DIR);
}

void UseRealControl() {
    // On failure this fatal assertion returns only from this helper, so the install folder is then
    // left as it was and the calling test carries on.
    ASSERT_TRUE(testsupport::RegisterComponent(BinDir() + QStringLiteral("/libFennick.so")))
        << "libFennick.so could not be registered from " << BinDir().toStdString();
    platform::SetInstallDirForTesting(BinDir());
}

int RunProgram(const QString& program, const QStringList& args, QString* out, QString* err) {
    return testsupport::RunProgram(program, args, out, err);
}

void MakeTone(const QString& path, double seconds, int rate, int channels) {
    // The length goes into the lavfi source as text. For example, MakeTone(p, 2.5) asks for
    // "sine=frequency=440:sample_rate=44100:duration=2.5", with -ac setting the channel count.
    const int rc = RunProgram(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
         "-ac", QString::number(channels), path});
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path.toStdString();
}

void MakeVideo(const QString& path, double seconds) {
    const QString d = QString::number(seconds);
    // Both lavfi sources last d seconds, and -shortest ends the file at the shorter of the two
    // streams.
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
    // If ffprobe fails, the default Probe comes back with every field empty or zero and ok false.
    if (RunProgram(QStringLiteral("ffprobe"),
                   {"-v", "error", "-select_streams", "a:0", "-show_entries",
                    "stream=codec_name,sample_rate,channels:format=format_name", "-of",
                    "default=noprint_wrappers=1", path},
                   &out) != 0)
        return p;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // section(1) keeps everything after the first '=', so a value that itself holds '=' stays
        // whole.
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
    // The exit code is ignored; a failed decode just leaves pcm short or empty, which shows up as
    // a small duration.
    testsupport::RunProgram(QStringLiteral("ffmpeg"),
                            {"-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-ac", "1",
                             "-ar", QString::number(p.sampleRate), "-"},
                            &pcm);
    const qint64 bytes = pcm.size();
    // Mono 16-bit samples take 2 bytes each. For example, 352800 bytes at 44100 Hz is 176400
    // samples, or 4.0 s. A zero rate skips the division and leaves duration at 0.
    if (p.sampleRate > 0)
        p.duration = static_cast<double>(bytes) / 2.0 / p.sampleRate;
    // ok depends only on ffprobe having reported a codec, not on the decode.
    p.ok = !p.codec.isEmpty();
    return p;
}

DialogScript::DialogScript() {
    // The lambda captures this, so the script must stay alive while installed. The counter rises
    // before the callback runs. A callback that never presses OK leaves whatever result the dialog
    // holds. Dialogs of any other type are not touched.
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
    // Replaces the runner with an empty function, so later dialogs no longer reach this object.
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
    // Capturing configure by reference is sound because script is destroyed before AddFile
    // returns. OK is pressed after configure runs.
    script.settings = [&](CAudioSettingsDlg& dlg) {
        if (configure)
            configure(dlg);
        dlg.OnOK();
    };
    // The assertion needs exactly one new slot from the add command; a failed or cancelled add
    // leaves the count unchanged.
    const int before = page.Tasks().SlotCount();
    page.OnAddFile();
    ASSERT_EQ(page.Tasks().SlotCount(), before + 1) << "could not add " << path.toStdString();
}

bool WaitForRunEnd(CAudioPage& page, int timeoutMs) {
    return testsupport::WaitUntil([&] { return !page.IsRunning(); }, timeoutMs);
}

QStringList LeftInTemporaryFolder() {
    const QString folder = platform::TempDir();
    // An empty folder name gives the same empty list as a folder with nothing left in it.
    if (folder.isEmpty())
        return {};
    // Hidden entries are counted, and "." and ".." are not, so a clean folder yields an empty
    // list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace audiotest
