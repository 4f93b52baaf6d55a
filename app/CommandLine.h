#pragma once
// What the program's command line asks for: help or the version (answered
// without a display, before any window exists), or files and folders to
// add to the pages.

#include <QString>
#include <QStringList>

namespace app {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // Absolute paths of the files and folders named, in order; file: URIs
    // (as a desktop may pass them) become paths.
    QStringList files;
    QString error;
};

// Only looks for --help and --version: called on the raw arguments, before
// the toolkit (which needs a display) takes its own options out of them.
CommandLine::Action EarlyAction(const QStringList& args);
// The arguments left once the toolkit took its own; args[0] is the program.
CommandLine ParseCommandLine(const QStringList& args, const QString& workingDir);

QString VersionText();
QString UsageText();

} // namespace app
