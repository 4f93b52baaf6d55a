/*
 * Runs the program's start-up in a fixed order and records in outcome_ how it ended. Every check
 * reaches the machine only through the Environment's paths and callbacks, which SystemEnvironment
 * fills from the real system and a caller may replace. InitInstance takes the single-instance
 * claim first, then requires the CD library, warns about DirectX at most once, and registers the
 * component table and the program's own components. Only after all of that does it run the main
 * window. Marker files in markerDir carry a warning from one start to the next.
 */
#include "app/CQuintrelApp.h"

#include "app/CQuintrelDlg.h"
#include "app/Site.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/session/AppService.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Icon;

// RegisterComponents walks this table by position, and kMediaControlEntry selects the entry whose
// load failure stops start-up.
const CQuintrelApp::RegistrationEntry CQuintrelApp::kRegistrationTable[17] = {
    {"RealMediaSplitter.ax", true}, {"ac3filter.ax", true},       {"CoreVorbis.ax", true},
    {"coreaac.ax", true},           {"aac_parser.ax", true},      {"RLAPEDec.ax", true},
    {"QuickTime.ax", true},         {"dsmp4filereader.ax", true}, {"dsmpeg4auddec.ax", true},
    {"dsmpeg4rtpreader.ax", true},  {"dsmpeg4viddec.ax", true},   {"dsamrauddec.ax", true},
    {"libFennick.so", true},        {"zorbinwave.dll", true},     {"Pavline.ax", true},
    {"Stampery.dll", true},         {"libTrakkon.so", false},
};

CQuintrelApp::Environment CQuintrelApp::SystemEnvironment() {
    Environment env;
    env.installDir = platform::InstallDir();
    env.markerDir = platform::ConfigDir();
    // Entries marked false in the table are looked up here, so on this platform they also sit
    // beside the program.
    env.controlDir = env.installDir;
    env.cdLayerFolders = {QStringLiteral(QUINTREL_LIBDIR_MULTIARCH), QStringLiteral("/usr/lib"),
                          QStringLiteral("/lib")};
    env.cdLayerFile = QStringLiteral(QUINTREL_CDIO_SONAME);
    // There is no DirectX on this platform: the check counts as passed.
    env.directX = [] { return DirectXVersion{true, 8, 1}; };
    env.registerServer = [](const QString& path) {
        return automation::RegisterServer(QFile::encodeName(path).toStdString());
    };
    env.ownComponents = {QStringLiteral("libProfileCreator.so")};
    env.runMainWindow = [] { RunMainWindow({}, QString()); };
    // On refusal it prints the reason AppService gave, and the false result makes InitInstance
    // fall back to the "already running" message.
    env.handOver = [](const QStringList& files) {
        QString why;
        if (platform::AppService::HandOver(files, &why))
            return true;
        std::fprintf(stderr, "Quintrel: the running copy did not answer: %s\n", qPrintable(why));
        return false;
    };
    return env;
}

CQuintrelApp::CQuintrelApp(Environment env) : env_(std::move(env)) {}

bool CQuintrelApp::InitInstance() {
    // Control hosting and 3-D control drawing need no set-up with Qt.

    if (!guard_.Claim()) {
        if (env_.handOver && env_.handOver(env_.files)) {
            outcome_ = Outcome::HandedOver;
            return false;
        }
        platform::messages().Show(QCoreApplication::translate(
                                      "CQuintrelApp", "Another Quintrel Programme is running now!"),
                                  QString(), Icon::Information);
        outcome_ = Outcome::SecondInstance;
        return false;
    }
    // What a killed earlier run left in the private temporary folder goes.
    platform::RemoveStaleTempDirs();

    if (!CheckCdLayer()) {
        outcome_ = Outcome::NoCdLayer;
        return false;
    }
    // The DirectX result never stops start-up; at most it shows a warning.
    CheckDirectX();
    if (!RegisterComponents()) {
        outcome_ = Outcome::NoMediaRuntime;
        return false;
    }

    outcome_ = Outcome::MainWindowRan;
    if (env_.runMainWindow)
        env_.runMainWindow();
    return false;
}

namespace {
// Without waiting: a FIFO at the marker's name (no reader) fails at once
// instead of holding the start up, and only a regular file is emptied.
bool CreateEmptyFile(const QString& path) {
    // O_NONBLOCK makes opening a FIFO that has no reader fail at once, O_CLOEXEC keeps the
    // descriptor out of child processes, and the umask narrows the 0666 mode.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    // The file is truncated only after fstat confirms a regular file, so a special file at that
    // name is left untouched and reported as a failure.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
    ::close(fd);
    return ok;
}
} // namespace

// Looks for cdLayerFile in each folder and stops at the first hit. With no hit, it shows the
// install hint, opens the ASPI folder and leaves the marker, giving NoCdLayer. On the next start
// that finds the library, the marker is deleted and a one-time notice is shown, and start-up
// continues.
bool CQuintrelApp::CheckCdLayer() {
    bool found = false;
    for (const QString& folder : env_.cdLayerFolders) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + env_.cdLayerFile)) {
            found = true;
            break;
        }
    }
    const QString marker = env_.markerDir + QLatin1Char('/') + QLatin1String(kAspiMarker);
    if (!found) {
        platform::messages().Show(
            QCoreApplication::translate(
                "CQuintrelApp",
                "Your operation system lack ASPI driver, which is used by so many multimedia "
                "softwares. You need to install it along with Quintrel, otherwise you can't rip "
                "files from CDs. Now Quintrel will automatically open the ASPI folder for you, "
                "and then you click the INSTALL.BAT file to install it. Restart your operation "
                "system after installation, your problem will be solved."),
            QCoreApplication::translate("CQuintrelApp", "ASPI Diver Warning"), Icon::Error);
        platform::shell().Open(env_.installDir + QStringLiteral("/ASPI"));
        CreateEmptyFile(marker);
        return false;
    }
    if (QFileInfo::exists(marker)) {
        QFile::remove(marker);
        platform::messages().Show(
            QCoreApplication::translate(
                "CQuintrelApp",
                "WARNING: You have already installed ASPI driver, program will continue to "
                "launch. If some errors occur later, maybe it is because you haven't restarted "
                "your operation system, ASPI driver is available just after you restart your "
                "operation system. Click OK to continue."),
            QCoreApplication::translate("CQuintrelApp", "Notice"), Icon::Warning);
    }
    return true;
}

void CQuintrelApp::CheckDirectX() {
    // Without a directX callback the default version has ok false, so the warning path runs.
    const DirectXVersion v = env_.directX ? env_.directX() : DirectXVersion{};
    // Major and minor fold into one number: 8.1 gives 81 and passes, 8.0 gives 80 and warns, 9.0
    // gives 90 and passes.
    if (v.ok && v.second * 10 + v.third >= 81)
        return;
    const QString marker = env_.markerDir + QLatin1Char('/') + QLatin1String(kDirectXMarker);
    // The marker limits the warning to one start; every later start returns here silently.
    if (QFileInfo::exists(marker))
        return;
    CreateEmptyFile(marker);
    platform::messages().Show(
        QCoreApplication::translate(
            "CQuintrelApp", "Microsoft DirectX 8.1 or a higher version is necessary for Quintrel. "
                            "Please update your DirectX first. You can also download it from our "
                            "website."),
        QCoreApplication::translate("CQuintrelApp", "Microsoft DirectX Warning"), Icon::Error);
    platform::shell().Open(QString::fromLatin1(site::kSupportPage));
}

bool CQuintrelApp::RegisterComponents() {
    // Without a registerServer callback every entry counts as NotLoadable, so the loop stops at
    // the media control entry and start-up ends with NoMediaRuntime.
    for (int i = 0; i < 17; ++i) {
        const RegistrationEntry& e = kRegistrationTable[i];
        const QString dir = e.inInstallDir ? env_.installDir : env_.controlDir;
        const QString path = dir + QLatin1Char('/') + QLatin1String(e.file);
        const auto result = env_.registerServer ? env_.registerServer(path)
                                                : automation::SelfRegistration::NotLoadable;
        // Only files whose registration routine was called are listed; any other result goes
        // unrecorded.
        if (result == automation::SelfRegistration::Called)
            registered_ << QLatin1String(e.file);
        // Start-up stops only when this one entry is NotLoadable; any other result for it moves on
        // to the next entry.
        if (i == kMediaControlEntry && result == automation::SelfRegistration::NotLoadable) {
            // Which file and why, for whoever reads the terminal or the log.
            std::fprintf(stderr, "Quintrel: the media control could not be loaded: %s\n",
                         automation::LoadFailure(QFile::encodeName(path).toStdString()).c_str());
            platform::messages().Show(
                QCoreApplication::translate(
                    "CQuintrelApp",
                    "Window Media Format Runtime Driver is necessary for Quintrel. You "
                    "need to install it along with Quintrel. Now you can run Quintrel "
                    "setup file again to reinstall it."),
                QCoreApplication::translate("CQuintrelApp",
                                            "Window Media Format Runtime Driver Warning"),
                Icon::Information);
            return false;
        }
        // Other files this platform has no build of are skipped silently.
    }
    // A missing one only takes away what it offers (the profile creator's
    // dialog then reports that it cannot start).
    for (const QString& file : env_.ownComponents) {
        const QString path = env_.installDir + QLatin1Char('/') + file;
        // Success is only recorded in ownRegistered_; a failure does not change the return value.
        if (env_.registerServer &&
            env_.registerServer(path) == automation::SelfRegistration::Called)
            ownRegistered_ << file;
    }
    return true;
}
