/*
 * Reads the program's arguments in two passes. EarlyAction scans the raw list only for help and
 * version, and ParseCommandLine turns the remaining words into absolute, cleaned paths or an
 * error. Both skip args[0], and both stop treating words as options after "--".
 */
#include "app/CommandLine.h"

#include "platform/About.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace app {

namespace {
bool IsHelp(const QString& a) {
    return a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-?");
}
bool IsVersion(const QString& a) {
    return a == QLatin1String("--version") || a == QLatin1String("-v");
}
} // namespace

CommandLine::Action EarlyAction(const QStringList& args) {
    // The first help or version word wins, so "-v -h" asks for the version; an unknown option is
    // not an error at this stage.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--"))
            break;
        if (IsHelp(args[i]))
            return CommandLine::Action::Help;
        if (IsVersion(args[i]))
            return CommandLine::Action::Version;
    }
    return CommandLine::Action::Run;
}

CommandLine ParseCommandLine(const QStringList& args, const QString& workingDir) {
    CommandLine cl;
    const QDir base(workingDir);
    bool optionsEnd = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!optionsEnd && a == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // A lone "-" is too short to be an option, so it falls through as a path. The first option
        // decides the result: help or version end the parse even after earlier files, and any
        // other dash word is an error.
        if (!optionsEnd && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            if (IsHelp(a)) {
                cl.action = CommandLine::Action::Help;
                return cl;
            }
            if (IsVersion(a)) {
                cl.action = CommandLine::Action::Version;
                return cl;
            }
            cl.action = CommandLine::Action::Error;
            cl.error = QCoreApplication::translate("CommandLine", "unknown option: %1").arg(a);
            return cl;
        }
        QString path = a;
        // A word starting with file: must parse as a local-file URL, or the parse ends with an
        // error.
        if (a.startsWith(QLatin1String("file:"))) {
            const QUrl url(a);
            if (!url.isLocalFile()) {
                cl.action = CommandLine::Action::Error;
                cl.error =
                    QCoreApplication::translate("CommandLine", "not a local file: %1").arg(a);
                return cl;
            }
            path = url.toLocalFile();
        }
        // An empty word, or a URL that yields an empty path, adds nothing.
        if (path.isEmpty())
            continue;
        // Relative paths resolve against workingDir, and cleanPath folds . and ..: with workingDir
        // /home/u, "../x/./a.ogg" becomes /home/x/a.ogg.
        cl.files << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return cl;
}

QString VersionText() {
    return QStringLiteral("quintrel %1").arg(platform::ProgramVersion());
}

QString UsageText() {
    return QCoreApplication::translate(
               "CommandLine",
               "Usage: quintrel [OPTION]... [FILE]...\n"
               "Convert audio and video files and rip audio CDs.\n"
               "\n"
               "Each FILE is added to the audio or the video page by what it holds, a folder\n"
               "as the folder import adds it; the settings dialog opens once for all of them.\n"
               "When Quintrel is already running, the files go to its window.\n"
               "\n"
               "  -h, --help     show this help and exit\n"
               "  -v, --version  show the version and exit\n"
               "\n"
               "To convert without the window, see quintrel-convert --help.\n") +
           QLatin1Char('\n') + platform::LicenceText() + QLatin1Char('\n');
}

} // namespace app
