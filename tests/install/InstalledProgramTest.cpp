// The installed program used by a person who cannot write its folder. The
// driver (installed_test.sh) installs the build into a DESTDIR and runs this
// program as such a user, with a fresh home folder; QUINTREL_BIN_DIR is the
// installed program's folder, read-only to that user.

#include "tests/audio/AudioTestSupport.h"
#include "tests/cdcommon/CdImage.h"
#include "tests/support/Recorders.h"
#include "tests/support/HttpServer.h"

#include "audio/CAudioPage.h"
#include "cdpage/CCDPage.h"
#include "platform/Paths.h"
#include "platform/automation/ComponentRegistry.h"
#include "update/CUpdatePage.h"
#include "video/CProfileCreatorDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testing_support;

namespace {

const QString kInstalled = QStringLiteral(QUINTREL_BIN_DIR);

QString Home() {
    return QDir::homePath();
}

// The test program's own configuration and cache folders (TestMain sets
// them; the programs it starts inherit them).
QString ConfigHome() {
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}
QString CacheHome() {
    return qEnvironmentVariable("XDG_CACHE_HOME");
}

QStringList FilesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files);
}

QProcessEnvironment Environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUINTREL_HEADLESS"), QStringLiteral("1"));
    return env;
}

class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(::getuid(), 0u) << "must run as a user who cannot write the installed folder";
        ASSERT_FALSE(QFileInfo(kInstalled).isWritable()) << kInstalled.toStdString();
        audiotest::UseRealControl(); // InstallDir is the installed folder from here on
        ASSERT_FALSE(platform::InstallDirWritable());
    }
};

// Started through the launcher in bin, as the menu entry starts it: the
// program finds its folder, registers its components from there and shows
// its window without a message.
TEST_F(InstalledProgram, StartsFromTheLauncherWithoutAMessage) {
    QProcess program;
    program.setProcessEnvironment(Environment());
    program.start(QStringLiteral(QUINTREL_LAUNCHER), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_FALSE(program.waitForFinished(4000)) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished(5000);
    EXPECT_EQ(program.readAllStandardError().trimmed(), QByteArray());
    QFile registry(QString::fromStdString(automation::ComponentRegistry::DefaultPath()));
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(registry.readAll().contains(QFile::encodeName(kInstalled + "/libFennick.so")));
}

// A copy of the folder without the media control: the program's own
// message, then on standard error which file and the loader's reason.
TEST_F(InstalledProgram, AMissingMediaControlIsNamedWithTheReason) {
    QTemporaryDir copy;
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {"-a", kInstalled + "/.", copy.path()}), 0);
    ASSERT_TRUE(QFile::remove(copy.filePath("libFennick.so")));
    QProcess program;
    QProcessEnvironment env = Environment();
    QTemporaryDir config;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    program.setProcessEnvironment(env);
    program.start(copy.filePath("quintrel"), {});
    ASSERT_TRUE(program.waitForFinished(20000));
    const QByteArray err = program.readAllStandardError();
    EXPECT_TRUE(err.contains("Window Media Format Runtime Driver is necessary")) << err.data();
    EXPECT_TRUE(err.contains(QFile::encodeName(copy.filePath("libFennick.so")) +
                             ": cannot open shared object file"))
        << err.data();
}

// A folder without the CD control, never registered: the CD page says which
// file could not be loaded and why, and starts in the music folder.
TEST_F(InstalledProgram, TheCdPageSaysWhyItHasNoControl) {
    QTemporaryDir copy, config;
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {"-a", kInstalled + "/.", copy.path()}), 0);
    ASSERT_TRUE(QFile::remove(copy.filePath("libTrakkon.so")));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    platform::SetInstallDirForTesting(copy.path());
    {
        CCDPage page;
        auto* notice = page.findChild<QLabel*>("controlLoadFailure");
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text(), "The CD control could not be loaded: " + copy.path() +
                                      "/libTrakkon.so: cannot open shared object file: No such "
                                      "file or directory");
        EXPECT_FALSE(page.HasControl());
    }
    platform::SetInstallDirForTesting(kInstalled);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// The audio page starts with ~/Music/Quintrel (no user-dirs.dirs in the
// fresh home) and converts into it once the person agrees to make it.
TEST_F(InstalledProgram, ConvertsAudioIntoTheMusicFolder) {
    QTemporaryDir sources;
    const QString tone = sources.filePath("tone.wav");
    audiotest::MakeTone(tone, 1.0);
    CAudioPage page;
    const QString output = Home() + "/Music/Quintrel";
    ASSERT_EQ(page.OutputEdit()->text(), output);
    audiotest::AddFile(page, tone);
    MessageRecorder messages; // "make the folder?" is answered yes
    page.OnStart();
    ASSERT_TRUE(audiotest::WaitForRunEnd(page));
    const QStringList made = FilesIn(output);
    ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
    EXPECT_TRUE(audiotest::ProbeAudio(output + "/" + made[0]).ok);
}

// The update check keeps the server's version file in the per-user cache.
TEST_F(InstalledProgram, ChecksForUpdatesThroughTheCacheFolder) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    server.Answer("/csversion.txt", {{"body", "99\n"}});
    qputenv("QUINTREL_UPDATE_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(server.Port()));
    MessageRecorder messages;
    ShellRecorder shell;
    CUpdatePage page;
    QSignalSpy done(&page, &CUpdatePage::VersionCheckFinished);
    page.findChild<QPushButton*>("1191")->click();
    ASSERT_TRUE(done.wait(15000));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Result") << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.startsWith("Good news!"));
    QFile copy(CacheHome() + "/quintrel/csversion.txt");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "99\n");
}

// A profile made in the profile creator goes to the per-user data folder.
TEST_F(InstalledProgram, SavesAProfileInTheDataFolder) {
    automation::HRESULT hr = automation::E_FAIL;
    ASSERT_EQ(automation::RegisterServer((kInstalled + "/libProfileCreator.so").toStdString(), &hr),
              automation::SelfRegistration::Called);
    CProfileCreatorDlg dlg;
    ASSERT_EQ(dlg.CreateControl(), automation::S_OK);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.ProfileFolder(), Home() + "/.local/share/Quintrel/WMVFiles");
    dlg.Edit(CProfileCreatorDlg::IDC_NAME)->setText("Mine");
    MessageRecorder messages;
    dlg.OnOK();
    EXPECT_EQ(dlg.Result(), Home() + "/.local/share/Quintrel/WMVFiles/Mine.prx");
    EXPECT_TRUE(QFileInfo(dlg.Result()).size() > 0);
}

// An Ogg rip by the installed command-line tool: the bitrates asked for go
// through the per-user encoder.ini, seeded from the installed one, to the
// Ogg module.
TEST_F(InstalledProgram, RipsToOggWithTheSettingsOfItsOwnEncoderIni) {
    QTemporaryDir work;
    const cdtest::CdImage image =
        cdtest::WriteImage(work.path().toStdString(), {cdtest::TrackLayout{true, 300}});
    QProcess cli;
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("QUINTREL_CD_IMAGES"), QString::fromStdString(image.cue));
    cli.setProcessEnvironment(env);
    cli.start(kInstalled + "/trakkon-cli", {"drives"});
    ASSERT_TRUE(cli.waitForFinished(20000));
    const QString drives = QString::fromUtf8(cli.readAllStandardOutput());
    const qsizetype at = drives.lastIndexOf("CD: disc.cue (image)");
    ASSERT_GE(at, 0) << drives.toStdString();
    const QString line = drives.left(at).section('\n', -1);
    const QString drive = QString::number(line.trimmed().toInt());

    const QString out = work.filePath("t1.ogg");
    // Positions 4, 6, 9 of the bitrate list: 80, 128, 256 kbit/s (the
    // module's own defaults are 80, 160, 256).
    cli.start(kInstalled + "/trakkon-cli", {"rip", drive, "0", out, "--ogg", "4", "6", "9"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAll().toStdString();

    QFile ini(ConfigHome() + "/Quintrel/encoder.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains("Oggnombitrate=6\n")) << settings.data();
    EXPECT_TRUE(settings.contains("lock=0\n")) << settings.data(); // from the installed copy
    QString probe;
    audiotest::RunProgram("ffprobe",
                          {"-v", "error", "-show_entries", "stream=codec_name,bit_rate", "-of",
                           "default=noprint_wrappers=1", out},
                          &probe);
    EXPECT_TRUE(probe.contains("codec_name=vorbis")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("bit_rate=128000")) << probe.toStdString();
}

} // namespace
