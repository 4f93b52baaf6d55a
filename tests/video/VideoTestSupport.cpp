/*
 * Support for the video tests: it registers the real control library and points the install
 * directory at the build's bin folder, makes test media by running ffmpeg, and scripts the file
 * chooser and the dialogs. FileAnswers answers each chooser run from a queue of paths and records
 * what was asked. DialogScript installs a dialog runner that hands settings and clip dialogs to
 * optional callbacks and removes it when destroyed, so it must outlive the calls that open
 * dialogs.
 */
#include "tests/video/VideoTestSupport.h"
#include "platform/widgets/DialogRunner.h"

#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/automation/ComponentRegistry.h"
#include "platform/widgets/CKSFileDialog.h"
#include "tests/support/RunProgram.h"
#include "video/CVideoClipDlg.h"
#include "video/CVideoSettingsDlg.h"

#include <QFile>

#include <gtest/gtest.h>

namespace videotest {

QString BinDir() {
    return QStringLiteral(QUINTREL_BIN_DIR);
}

void UseRealControl() {
    // ASSERT_TRUE returns from this function on failure, so the install directory is then left
    // unchanged.
    ASSERT_TRUE(testsupport::RegisterComponent(BinDir() + QStringLiteral("/libFennick.so")))
        << "libFennick.so could not be registered from " << BinDir().toStdString();
    platform::SetInstallDirForTesting(BinDir());
}

int RunProgram(const QString& program, const QStringList& args, QString* out, QString* err) {
    return testsupport::RunProgram(program, args, out, err);
}

void MakeVideo(const QString& path, double seconds, int width, int height, int fps,
               bool withSound) {
    const QString d = QString::number(seconds);
    QStringList args = {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                            .arg(width)
                            .arg(height)
                            .arg(fps)
                            .arg(d)};
    // With sound, a second lavfi input adds a stereo sine and -shortest ends the output at the
    // shorter input; both inputs last `seconds`, e.g. 1 s each.
    if (withSound)
        args << "-f"
             << "lavfi"
             << "-i"
             << "sine=frequency=660:sample_rate=44100:duration=" + d << "-ac"
             << "2"
             << "-shortest";
    args << "-c:v"
         << "mpeg4";
    // The sound codec follows the extension: "x.AVI" gets PCM, any other name AAC.
    if (withSound)
        args << "-c:a"
             << (path.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive)
                     ? QStringLiteral("pcm_s16le")
                     : QStringLiteral("aac"));
    args << path;
    const int rc = RunProgram(QStringLiteral("ffmpeg"), args);
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path.toStdString();
}

void MakeTone(const QString& path, double seconds) {
    const int rc = RunProgram(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), path});
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path.toStdString();
}

void MakeJunk(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
}

FileAnswers::FileAnswers(std::initializer_list<QString> answers) : answers_(answers) {
    chooser_.onFile = [this](CKSFileDialog& d) {
        // Each run is recorded before it is answered, so asked counts every run, answered or not.
        asked.push_back({d.Title(), d.DefaultExtension(), d.InitialFileName(), d.NameFilters(),
                         d.SelectedNameFilter()});
        // An empty queue or an empty answer returns 2 and sets no path; otherwise the front answer
        // is used up and 1 returned.
        if (answers_.empty())
            return 2;
        const QString answer = answers_.front();
        answers_.pop_front();
        if (answer.isEmpty())
            return 2;
        d.SetPathName(answer);
        return 1;
    };
}

DialogScript::DialogScript() {
    platform::InstallDialogRunner([this](QDialog& dialog) {
        if (auto* s = qobject_cast<CVideoSettingsDlg*>(&dialog)) {
            ++settingsRuns;
            if (settings)
                settings(*s);
            else
                s->OnOK();
        } else if (auto* c = qobject_cast<CVideoClipDlg*>(&dialog)) {
            ++clipRuns;
            if (clip)
                clip(*c);
            else
                c->OnOK();
        } else {
            // Any other dialog is rejected unless other is set.
            ++otherRuns;
            if (other)
                other(dialog);
            else
                dialog.reject();
        }
        // The runner reports whatever result the callback or the default left on the dialog.
        return dialog.result();
    });
}

DialogScript::~DialogScript() {
    platform::InstallDialogRunner({});
}

} // namespace videotest
