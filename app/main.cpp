#include "app/CQuintrelApp.h"
#include "app/CQuintrelDlg.h"
#include "app/CommandLine.h"
#include "platform/About.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/session/AppService.h"
#include "platform/session/SessionServices.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/WidgetServices.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace {

QStringList RawArguments(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// The program's texts and Qt's own (standard buttons, file dialogs) in the
// user's language, where a translation exists.
void InstallTranslators(QCoreApplication& app) {
    auto* own = new QTranslator(&app);
    if (own->load(QLocale(), QStringLiteral("quintrel"), QStringLiteral("_"),
                  QStringLiteral(":/i18n")))
        QApplication::installTranslator(own);
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the toolkit starts: they need no display, only the
    // translations.
    const app::CommandLine::Action early = app::EarlyAction(RawArguments(argc, argv));
    if (early == app::CommandLine::Action::Help || early == app::CommandLine::Action::Version) {
        QCoreApplication core(argc, argv);
        InstallTranslators(core);
        const QString text = early == app::CommandLine::Action::Help
                                 ? app::UsageText()
                                 : app::VersionText() + QLatin1Char('\n') +
                                       platform::LicenceText() + QLatin1Char('\n');
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quintrel"));
    QApplication::setApplicationVersion(platform::ProgramVersion());
    // The window's app id (Wayland) and class match the desktop file, so the
    // dock shows its icon and groups its windows.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(platform::kAppId));
    InstallTranslators(app);

    const app::CommandLine cl =
        app::ParseCommandLine(QApplication::arguments(), QDir::currentPath());
    if (cl.action == app::CommandLine::Action::Error) {
        std::fprintf(
            stderr, "quintrel: %s\n%s\n", qPrintable(cl.error),
            qPrintable(QApplication::translate("CommandLine", "Try 'quintrel --help' for more.")));
        return 2;
    }

    platform::InstallWidgetServices();
    platform::InstallSessionServices();
    platform::EnableRememberedSettings(true);
    // Unattended, the settings dialogs of opened files take their defaults
    // as their message boxes do.
    if (platform::Headless())
        platform::InstallDialogRunner(&platform::PressDefaultButton);

    CQuintrelApp::Environment env = CQuintrelApp::SystemEnvironment();
    env.files = cl.files;
    // QUINTREL_START_PAGE names a tab to open on (screenshots, demonstrations).
    const QString startPage = qEnvironmentVariable("QUINTREL_START_PAGE");
    env.runMainWindow = [startPage, files = cl.files] { RunMainWindow(files, startPage); };
    CQuintrelApp theApp(std::move(env));
    theApp.InitInstance();
    return 0;
}
