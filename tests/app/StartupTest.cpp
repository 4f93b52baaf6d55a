/*
 * These tests check CQuintrelApp's start-up against a fake machine built from temporary folders.
 * Machine builds an Environment whose callbacks return a chosen DirectX version, record each
 * registration attempt and count main-window runs. MessageRecorder and ShellRecorder, created
 * before each start, collect the message boxes shown and the folders or pages opened. Each Start
 * makes a fresh app, so between starts only the marker files in the config folder and the
 * Machine's own fields carry state. The tests cover the CD-layer and DirectX markers, the order of
 * messages, the walk through the registration table, the real component libraries and the refusal
 * of a second instance.
 */
#include "app/CQuintrelApp.h"
#include "tests/support/Recorders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;
using automation::SelfRegistration;
using platform::Icon;

namespace {

// The expected message texts are compared for exact equality, so any change to the app's wording
// has to be copied here character for character.
const char* const kAspiText =
    "Your operation system lack ASPI driver, which is used by so many multimedia softwares. You "
    "need to install it along with Quintrel, otherwise you can't rip files from CDs. Now "
    "Quintrel will automatically open the ASPI folder for you, and then you click the "
    "INSTALL.BAT file to install it. Restart your operation system after installation, your "
    "problem will be solved.";
const char* const kNoticeText =
    "WARNING: You have already installed ASPI driver, program will continue to launch. If some "
    "errors occur later, maybe it is because you haven't restarted your operation system, ASPI "
    "driver is available just after you restart your operation system. Click OK to continue.";
const char* const kDirectXText =
    "Microsoft DirectX 8.1 or a higher version is necessary for Quintrel. Please update your "
    "DirectX first. You can also download it from our website.";
const char* const kRuntimeText =
    "Window Media Format Runtime Driver is necessary for Quintrel. You need to install it along "
    "with Quintrel. Now you can run Quintrel setup file again to reinstall it.";

// A machine in folders of its own: three library folders, a marker folder,
// and an install folder whose component files the test decides.
struct Machine {
    // Every folder and file of the fake machine lives under this root and is deleted with the
    // Machine.
    QTemporaryDir root;
    // For each true entry, Env creates an empty libcdio.so.19 in that library folder. An empty
    // file is enough for the start to pass, so only the file's presence is looked at.
    bool cdLayerIn[3] = {false, false, false};
    // The default of 9.0 is above the 8.1 threshold that DirectXVersionsAndMarker tests, so no
    // warning appears unless a test lowers it.
    CQuintrelApp::DirectXVersion directX{true, 9, 0};
    QStringList loadable; // files that load; all others are missing
    QStringList triedToRegister;
    int mainWindowRuns = 0;

    // Creates the folder on every call, so callers can use the returned path at once; calling it
    // again for the same name does no harm.
    QString Dir(const QString& name) const {
        QDir().mkpath(root.filePath(name));
        return root.filePath(name);
    }
    QString Marker(const char* name) const { return Dir(QStringLiteral("config")) + "/" + name; }

    // Both the install and the control folder point at "install". The callbacks capture this
    // Machine, so it must outlive the returned Environment and every app built from it.
    CQuintrelApp::Environment Env() {
        CQuintrelApp::Environment env;
        env.installDir = Dir(QStringLiteral("install"));
        env.controlDir = Dir(QStringLiteral("install"));
        env.markerDir = Dir(QStringLiteral("config"));
        env.cdLayerFile = QStringLiteral("libcdio.so.19");
        // The folders are listed in this order, and CdLayerMarkerStateMachine puts the file only
        // in the last one to show that all three are searched.
        const char* folders[3] = {"lib/multiarch", "lib/usr", "lib/root"};
        for (int i = 0; i < 3; ++i) {
            const QString dir = Dir(QString::fromLatin1(folders[i]));
            env.cdLayerFolders << dir;
            if (cdLayerIn[i]) {
                QFile f(dir + "/libcdio.so.19");
                f.open(QIODevice::WriteOnly);
            }
        }
        env.directX = [this] { return directX; };
        // Nothing is loaded from disk: only the file name is recorded, and the answer is Called
        // for names in loadable and NotLoadable for every other name.
        env.registerServer = [this](const QString& path) {
            const QString file = QFileInfo(path).fileName();
            triedToRegister << file;
            return loadable.contains(file) ? SelfRegistration::Called
                                           : SelfRegistration::NotLoadable;
        };
        env.runMainWindow = [this] { ++mainWindowRuns; };
        return env;
    }

    // Every start path is expected to return false from InitInstance, even one that ran the main
    // window; what happened is read from outcome() instead.
    CQuintrelApp::Outcome Start() {
        CQuintrelApp app(Env());
        EXPECT_FALSE(app.InitInstance());
        return app.outcome();
    }
};

// The table's file names in table order, for comparing with the order of registration attempts.
QStringList TableFiles() {
    QStringList files;
    for (const auto& e : CQuintrelApp::kRegistrationTable)
        files << QString::fromLatin1(e.file);
    return files;
}

} // namespace

// A marker name taken by a FIFO (no reader) does not hold the start up,
// and the FIFO is left as it is.
TEST(Startup, AMarkerThatIsAFifoNeverBlocksTheStart) {
    MessageRecorder messages;
    ShellRecorder shell;
    Machine m;
    m.loadable = {QStringLiteral("libFennick.so")};
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(m.Marker("ASFlagCS.ini")).constData(), 0600));
    // Opening a FIFO that has no reader would block, so the 5000 ms bound on the start catches a
    // start that hangs on the marker.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(m.Start(), CQuintrelApp::Outcome::NoCdLayer);
    EXPECT_LT(t.elapsed(), 5000);
    struct stat st {};
    // The marker is checked with lstat and must still be a FIFO, so the start neither replaced nor
    // removed it.
    ASSERT_EQ(0, ::lstat(QFile::encodeName(m.Marker("ASFlagCS.ini")).constData(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The cases run in this order. With the layer absent, the error is shown and the marker created,
// whether or not the marker already exists. With the layer present and the marker there, the
// notice is shown and the marker removed. With the layer present and no marker, nothing is shown.
TEST(Startup, CdLayerMarkerStateMachine) {
    MessageRecorder messages;
    ShellRecorder shell;
    Machine m;
    m.loadable = {QStringLiteral("libFennick.so")};

    // First start without the layer: error, ASPI folder opened, marker, no window.
    EXPECT_EQ(m.Start(), CQuintrelApp::Outcome::NoCdLayer);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QString::fromLatin1(kAspiText));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("ASPI Diver Warning"));
    EXPECT_EQ(messages.shown[0].icon, Icon::Error);
    EXPECT_EQ(shell.opened, QStringList{m.Dir("install") + "/ASPI"});
    EXPECT_TRUE(QFileInfo::exists(m.Marker("ASFlagCS.ini")));
    EXPECT_EQ(m.mainWindowRuns, 0);
    // The CD-layer check comes before registration, so a failed check means no library was even
    // tried.
    EXPECT_TRUE(m.triedToRegister.isEmpty());

    // Still absent with the marker present: the same again.
    EXPECT_EQ(m.Start(), CQuintrelApp::Outcome::NoCdLayer);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(m.Marker("ASFlagCS.ini")));

    // Installed, only in the last of the three folders: the notice once, marker gone.
    m.cdLayerIn[2] = true;
    EXPECT_EQ(m.Start(), CQuintrelApp::Outcome::MainWindowRan);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2].text, QString::fromLatin1(kNoticeText));
    EXPECT_EQ(messages.shown[2].caption, QStringLiteral("Notice"));
    EXPECT_EQ(messages.shown[2].icon, Icon::Warning);
    EXPECT_FALSE(QFileInfo::exists(m.Marker("ASFlagCS.ini")));
    EXPECT_EQ(m.mainWindowRuns, 1);

    // And the start after that shows nothing.
    EXPECT_EQ(m.Start(), CQuintrelApp::Outcome::MainWindowRan);
    EXPECT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(m.mainWindowRuns, 2);
}

// Versions 8.1 and above pass. Those below it, and a version whose first field is false, warn and
// write DXFlagCS.ini.
TEST(Startup, DirectXVersionsAndMarker) {
    struct Case {
        CQuintrelApp::DirectXVersion version;
        bool warns;
    };
    const Case cases[] = {
        {{true, 8, 1}, false}, {{true, 9, 0}, false}, {{true, 8, 0}, true},
        {{true, 7, 9}, true},  {{false, 0, 0}, true},
    };
    for (const auto& c : cases) {
        MessageRecorder messages;
        ShellRecorder shell;
        Machine m;
        m.cdLayerIn[0] = true;
        m.loadable = {QStringLiteral("libFennick.so")};
        m.directX = c.version;
        EXPECT_EQ(m.Start(), CQuintrelApp::Outcome::MainWindowRan);
        const int shown = c.warns ? 1 : 0;
        // The version's second and third fields are added to a failure so the failing case can be
        // identified.
        ASSERT_EQ(messages.shown.size(), std::size_t(shown)) << c.version.second << c.version.third;
        EXPECT_EQ(QFileInfo::exists(m.Marker("DXFlagCS.ini")), c.warns);
        if (!c.warns)
            continue;
        EXPECT_EQ(messages.shown[0].text, QString::fromLatin1(kDirectXText));
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Microsoft DirectX Warning"));
        EXPECT_EQ(messages.shown[0].icon, Icon::Error);
        ASSERT_EQ(shell.opened.size(), 1);
        EXPECT_TRUE(shell.opened[0].endsWith(QStringLiteral("/support.htm")));

        // Warned once per machine; deleting the marker brings it back.
        EXPECT_EQ(m.Start(), CQuintrelApp::Outcome::MainWindowRan);
        EXPECT_EQ(messages.shown.size(), 1u);
        QFile::remove(m.Marker("DXFlagCS.ini"));
        m.Start();
        EXPECT_EQ(messages.shown.size(), 2u);
    }
}

// Three checks fail at once: the ASPI marker is created beforehand while the layer sits in folder
// 1, DirectX is reported as absent, and loadable is empty, so the media control cannot register.
// The three messages must come in exactly that order, and the window must not run.
TEST(Startup, MessagesComeInStepOrder) {
    MessageRecorder messages;
    ShellRecorder shell;
    Machine m;
    m.cdLayerIn[1] = true;
    m.directX = {false, 0, 0};
    // The temporary QFile creates the empty marker and closes it when it is destroyed at the end
    // of the statement.
    QFile(m.Marker("ASFlagCS.ini")).open(QIODevice::WriteOnly);
    // No media control: notice, DirectX warning, runtime message, in that order.
    EXPECT_EQ(m.Start(), CQuintrelApp::Outcome::NoMediaRuntime);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Notice"));
    EXPECT_EQ(messages.shown[1].caption, QStringLiteral("Microsoft DirectX Warning"));
    EXPECT_EQ(messages.shown[2].text, QString::fromLatin1(kRuntimeText));
    EXPECT_EQ(messages.shown[2].caption,
              QStringLiteral("Window Media Format Runtime Driver Warning"));
    EXPECT_EQ(messages.shown[2].icon, Icon::Information);
    EXPECT_EQ(m.mainWindowRuns, 0);
}

TEST(Startup, RegistrationWalksTheTableInOrder) {
    MessageRecorder messages;
    Machine m;
    m.cdLayerIn[0] = true;
    m.loadable = {QStringLiteral("libFennick.so"), QStringLiteral("libTrakkon.so")};
    {
        CQuintrelApp app(m.Env());
        app.InitInstance();
        // registered() holds only the names whose registration returned Called. Missing files
        // produce no entry and no message.
        EXPECT_EQ(app.registered(),
                  QStringList({QStringLiteral("libFennick.so"), QStringLiteral("libTrakkon.so")}));
    }
    EXPECT_EQ(m.triedToRegister, TableFiles());
    EXPECT_TRUE(messages.shown.empty()); // missing files are skipped silently
    EXPECT_EQ(m.mainWindowRuns, 1);

    // Without the media control the twelve entries before it are tried, then it stops.
    Machine without;
    without.cdLayerIn[0] = true;
    EXPECT_EQ(without.Start(), CQuintrelApp::Outcome::NoMediaRuntime);
    // The media control is the thirteenth entry, at index 12. With it not loadable, the start
    // tries entries 0 to 12 and goes no further.
    EXPECT_EQ(without.triedToRegister, TableFiles().mid(0, 13));
}

// QUINTREL_BIN_DIR is a build-time definition. cdLayerFile names the program file that sits in
// that folder, so the CD-layer check passes against the real build output.
TEST(Startup, RealComponentsRegisterAndCanBeCreated) {
    // The built program folder holds the real component libraries.
    MessageRecorder messages;
    CQuintrelApp::Environment env = CQuintrelApp::SystemEnvironment();
    QTemporaryDir markers;
    env.installDir = QStringLiteral(QUINTREL_BIN_DIR);
    env.controlDir = env.installDir;
    env.markerDir = markers.path();
    env.cdLayerFolders = {QStringLiteral(QUINTREL_BIN_DIR)};
    env.cdLayerFile = QStringLiteral("quintrel");
    int windows = 0;
    env.runMainWindow = [&] { ++windows; };
    CQuintrelApp app(env);
    app.InitInstance();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(app.registered(),
              QStringList({QStringLiteral("libFennick.so"), QStringLiteral("libTrakkon.so")}));

    automation::ComponentRegistry registry;
    // After the start, each control's ProgID must resolve through the registry and an instance
    // must be creatable through IDispatch.
    for (const char* progId : {"FENNICK.FennickCtrl.1", "TRAKKON.TrakkonCtrl.1"}) {
        auto clsid = registry.FindProgId(progId);
        ASSERT_TRUE(clsid) << progId;
        automation::ComPtr<automation::IDispatch> control;
        EXPECT_EQ(automation::CreateInstance(*clsid, automation::IID_IDispatch, control.PutVoid()),
                  automation::S_OK)
            << progId;
        EXPECT_TRUE(control);
    }
    EXPECT_EQ(
        registry.FindClass(automation::MakeGuid("{57D9AF4C-23BA-47EC-A40B-2DA79641B285}"))->progId,
        "FENNICK.FennickCtrl.1");
    EXPECT_TRUE(registry.FindClass(automation::MakeGuid("{09D5C5AD-4625-4CEB-BEB6-75CE2E3F6CFA}")));
    EXPECT_TRUE(
        registry.FindTypeLib(automation::MakeGuid("{175AB0EE-CFF4-401C-8CCF-85EBA8998646}")));
}

// The program's own components beside the table: registered after it from
// the program's folder, so the profile creator can be created by class id.
TEST(Startup, OwnComponentsRegisterAfterTheTable) {
    MessageRecorder messages;
    CQuintrelApp::Environment env = CQuintrelApp::SystemEnvironment();
    QTemporaryDir markers;
    env.installDir = QStringLiteral(QUINTREL_BIN_DIR);
    env.controlDir = env.installDir;
    env.markerDir = markers.path();
    env.cdLayerFolders = {QStringLiteral(QUINTREL_BIN_DIR)};
    env.cdLayerFile = QStringLiteral("quintrel");
    env.runMainWindow = [] {};
    CQuintrelApp app(env);
    app.InitInstance();
    // The program's own components are kept in a list apart from the table's. The class id must
    // then be findable and creatable like a table entry.
    EXPECT_EQ(app.ownRegistered(), QStringList{QStringLiteral("libProfileCreator.so")});
    const auto clsid = automation::MakeGuid("{AEDF0925-71C2-429E-BC54-B14F26FEAAD0}");
    ASSERT_TRUE(automation::ComponentRegistry().FindClass(clsid));
    automation::ComPtr<automation::IDispatch> control;
    EXPECT_EQ(automation::CreateInstance(clsid, automation::IID_IDispatch, control.PutVoid()),
              automation::S_OK);
}

// The second app starts from inside the first one's runMainWindow callback, so the first start is
// still under way. Both use the same Machine's folders.
TEST(Startup, SecondInstanceInTheSameSessionIsRefused) {
    MessageRecorder messages;
    Machine m;
    m.cdLayerIn[0] = true;
    m.loadable = {QStringLiteral("libFennick.so")};
    CQuintrelApp::Environment env = m.Env();
    env.runMainWindow = [&] {
        // While the first runs its window, a second start is refused.
        CQuintrelApp second(m.Env());
        second.InitInstance();
        EXPECT_EQ(second.outcome(), CQuintrelApp::Outcome::SecondInstance);
    };
    CQuintrelApp app(env);
    app.InitInstance();
    // Exactly one message is expected, so the first start shows none and only the refused second
    // start does.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Another Quintrel Programme is running now!"));
    EXPECT_EQ(messages.shown[0].caption, QString());
    EXPECT_EQ(messages.shown[0].icon, Icon::Information);
}
