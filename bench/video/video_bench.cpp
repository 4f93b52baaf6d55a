// Converts one video through the video page, from Start to the closing
// message, and prints the wall time in seconds.
//
//   video_bench BIN_DIR SOURCE OUTPUT_FOLDER KIND
//
// KIND: dvd (DVD PAL), vcd (VCD PAL), wmv (the built-in profile
// "Video 320x240, 30 fps, 1 Mbps"), avi (640x480, 25 fps, MPEG-4, PCM sound).
// Pictures are stretched to the frame. BIN_DIR is the runnable folder; the
// component registry and the settings go to a private folder.

#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/automation/ComponentRegistry.h"
#include "video/CVideoPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

namespace {

struct Answers : platform::Messages, platform::Shell, platform::System {
    QStringList shown;
    int Show(const QString& text, const QString&, platform::Icon, platform::Buttons) override {
        shown << text;
        return platform::IDOK;
    }
    bool Open(const QString&) override { return true; }
    bool PowerOff() override { return false; }
};

// The task the settings dialog would make for KIND.
bool TaskFor(const char* kind, CFennick& media, VideoTask& t) {
    t.fit = 1; // stretched
    t.width = 640;
    t.height = 480;
    t.frameRate = 25;
    t.compressorChoice = 0;
    t.videoCompressor = 0;
    t.audioCompressor = 0;
    t.mpegRateControl = 1;
    t.mpegWidth = 352;
    t.mpegHeight = 288;
    t.mpegBitrate = 1152;
    if (!std::strcmp(kind, "dvd") || !std::strcmp(kind, "vcd")) {
        t.format = kVideoMpg;
        t.mpegMode = !std::strcmp(kind, "dvd") ? 4 : 0;
        return true;
    }
    if (!std::strcmp(kind, "wmv")) {
        t.format = kVideoWmv;
        CFennickProfiles profiles = media.GetMediaProfiles();
        for (short i = 0; i < profiles.GetCount(); ++i)
            if (profiles.NameAt(i) == QLatin1String("Video 320x240, 30 fps, 1 Mbps"))
                t.wmvProfile = i;
        return t.wmvProfile >= 0;
    }
    if (!std::strcmp(kind, "avi")) {
        t.format = kVideoAvi;
        t.compressorChoice = 1;
        t.videoCompressor =
            media.GetVideoCompressors().IndexOfName(QStringLiteral("MPEG-4 Part 2"));
        return t.videoCompressor >= 0;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: video_bench BIN_DIR SOURCE OUTPUT_FOLDER dvd|vcd|wmv|avi [nocheck]\n");
        return 2;
    }
    const QString bin = QString::fromLocal8Bit(argv[1]);
    automation::HRESULT hr = automation::E_FAIL;
    if (automation::RegisterServer((bin + "/libFennick.so").toStdString(), &hr) !=
            automation::SelfRegistration::Called ||
        automation::Failed(hr)) {
        std::fprintf(stderr, "video_bench: cannot register %s/libFennick.so\n", argv[1]);
        return 1;
    }
    platform::SetInstallDirForTesting(bin);
    Answers answers;
    platform::Install(static_cast<platform::Messages*>(&answers));
    platform::Install(static_cast<platform::Shell*>(&answers));
    platform::Install(static_cast<platform::System*>(&answers));

    CVideoPage page;
    VideoTask task;
    task.sourcePath = task.audioSource = QString::fromLocal8Bit(argv[2]);
    if (!TaskFor(argv[4], page.Media(), task)) {
        std::fprintf(stderr, "video_bench: unknown kind or missing codec: %s\n", argv[4]);
        return 2;
    }
    page.Tasks().Append(task);
    page.List()->addTopLevelItem(new QTreeWidgetItem({task.sourcePath}));
    page.OutputEdit()->setText(QString::fromLocal8Bit(argv[3]));
    // "nocheck": the output is not decoded back, for the cost of the check.
    page.Run().SetCheckOutputs(!(argc > 5 && QByteArray(argv[5]) == "nocheck"));
    QElapsedTimer timer;
    timer.start();
    // Waits in an event loop as the program does: a loop of processEvents
    // calls would spin and take a core from the writer.
    QEventLoop loop;
    QObject::connect(&page.Run(), &VideoRun::Finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    page.OnStart();
    if (page.IsRunning())
        loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool ok = answers.shown.size() == 1 && answers.shown[0].startsWith("Conversion has been");
    if (!ok)
        std::fprintf(stderr, "video_bench: %s\n", qPrintable(answers.shown.join("\n")));
    std::printf("%.3f\n", seconds);
    return ok ? 0 : 1;
}
