#pragma once
// Shared by the video tests: media made with ffmpeg, the media control
// registered from the build's runnable folder, and the file chooser and the
// program's dialogs answered in place of a person.

#include "tests/support/Recorders.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class CVideoSettingsDlg;
class CVideoClipDlg;

namespace videotest {

QString BinDir();
// Registers libFennick.so from the runnable folder (once per process) and
// points InstallDir there.
void UseRealControl();

// Runs a program; returns its exit code (-1 when it did not start).
int RunProgram(const QString& program, const QStringList& args, QString* out = nullptr,
               QString* err = nullptr);
// A test picture of the given size and rate, with a sine sound track when
// withSound is set; the container and codecs follow the extension (.avi:
// MPEG-4 picture, MP3 or PCM sound).
void MakeVideo(const QString& path, double seconds, int width = 160, int height = 120, int fps = 15,
               bool withSound = true);
// A sine tone as a 16-bit PCM WAV.
void MakeTone(const QString& path, double seconds);
// A file no decoder takes.
void MakeJunk(const QString& path);

// Answers the file chooser while alive: each run takes the next answer (a
// path, or an empty string for cancel); with none left it cancels. What the
// chooser was opened with is recorded.
class FileAnswers {
public:
    struct Asked {
        QString title;
        QString defaultExtension;
        QString initialName;
        QStringList filters;
        QString selectedFilter;
    };
    explicit FileAnswers(std::initializer_list<QString> answers = {});
    void Add(const QString& answer) { answers_.push_back(answer); }
    std::vector<Asked> asked;

private:
    std::deque<QString> answers_;
    testing_support::ChooserRecorder chooser_;
};

// Answers the program's modal dialogs while alive. The settings and clip
// dialogs are pressed OK unless a handler is set; any other dialog (such as
// a compressor's property page) is closed with Cancel unless other is set.
class DialogScript {
public:
    std::function<void(CVideoSettingsDlg&)> settings;
    std::function<void(CVideoClipDlg&)> clip;
    std::function<void(QDialog&)> other;
    int settingsRuns = 0;
    int clipRuns = 0;
    int otherRuns = 0;
    DialogScript();
    ~DialogScript();
};

} // namespace videotest
