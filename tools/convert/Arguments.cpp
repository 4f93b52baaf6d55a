/*
 * Reads quintrel-convert's arguments in one pass into an Arguments value. Words not starting with
 * "--" are files, each option takes its value either after "=" or from the next argument, and "--"
 * makes all that follow files. Only the form is checked: after the loop, a conversion also needs a
 * format, at least one file and clip times in order. On any failure error is set and out is left
 * as it was.
 */
#include "tools/convert/Arguments.h"

#include "audio/AudioRun.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace convert {

// The compile stops if --jobs' upper bound and the run's parallel limit ever differ.
static_assert(kMaxJobs == AudioRun::kMaxParallel, "--jobs names the run's own limit");

namespace {

// Seconds as the clip dialogs take them, but only a whole number: "12",
// "12.5", ".5". A typo must not silently become 0.
bool IsSeconds(const QString& text) {
    // Accepts "12", "12.5", "12." and ".5"; refuses ".", "-1", "1e3" and "".
    static const QRegularExpression kSeconds(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return kSeconds.match(text).hasMatch();
}

} // namespace

bool ReadArguments(const QStringList& args, Arguments* out, QString* error) {
    Arguments a;
    bool formatGiven = false;
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A single dash is not an option here, so "-" or "-x" is taken as a file.
        if (optionsEnd || !arg.startsWith(QLatin1String("--"))) {
            a.files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        QString name = arg, value;
        bool hasValue = false;
        // The split is at the first '=': "--format=" gives an empty value that still counts as
        // given, and "--=x" gives the name "--", refused below as unknown.
        if (const int eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
            hasValue = true;
        }
        if (name == QLatin1String("--help") || name == QLatin1String("--version") ||
            name == QLatin1String("--list-formats")) {
            if (hasValue) {
                *error =
                    QCoreApplication::translate("quintrel-convert", "%1 takes no value").arg(name);
                return false;
            }
            // When several of these appear, the last one decides: "--help --version" shows the
            // version.
            a.action = name == QLatin1String("--help")      ? Arguments::Action::Help
                       : name == QLatin1String("--version") ? Arguments::Action::Version
                                                            : Arguments::Action::ListFormats;
            continue;
        }
        if (name == QLatin1String("--no-check")) {
            if (hasValue) {
                *error =
                    QCoreApplication::translate("quintrel-convert", "%1 takes no value").arg(name);
                return false;
            }
            a.check = false;
            continue;
        }
        static const QStringList kWithValue = {"--format", "--set",           "--start",
                                               "--stop",   "--output-folder", "--jobs"};
        if (!kWithValue.contains(name)) {
            *error = QCoreApplication::translate("quintrel-convert", "unknown option %1").arg(name);
            return false;
        }
        // The next argument is taken as the value even when it begins with "--": "--format --help"
        // sets the format to "--help".
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                *error =
                    QCoreApplication::translate("quintrel-convert", "%1 needs a value").arg(name);
                return false;
            }
            value = args[++i];
        }
        if (name == QLatin1String("--format")) {
            // Only --format is refused when repeated; --set entries accumulate, and the other
            // options keep their last value.
            if (formatGiven) {
                *error = QCoreApplication::translate("quintrel-convert",
                                                     "--format is given more than once");
                return false;
            }
            formatGiven = true;
            a.format = value;
        } else if (name == QLatin1String("--set")) {
            const int eq = value.indexOf(QLatin1Char('='));
            // A key is required ("=x" and "x" are refused) but the value may be empty ("k=");
            // later '=' characters stay in the value.
            if (eq <= 0) {
                *error = QCoreApplication::translate("quintrel-convert",
                                                     "--set takes KEY=VALUE, not \"%1\"")
                             .arg(value);
                return false;
            }
            a.settings.emplace_back(value.left(eq), value.mid(eq + 1));
        } else if (name == QLatin1String("--start") || name == QLatin1String("--stop")) {
            if (!IsSeconds(value)) {
                *error = QCoreApplication::translate(
                             "quintrel-convert", "%1 takes seconds, such as 12 or 12.5, not \"%2\"")
                             .arg(name, value);
                return false;
            }
            (name == QLatin1String("--start") ? a.start : a.stop) = value;
        } else if (name == QLatin1String("--output-folder")) {
            if (value.isEmpty()) {
                *error = QCoreApplication::translate("quintrel-convert",
                                                     "--output-folder needs a folder");
                return false;
            }
            a.outputFolder = value;
        } else { // --jobs
            bool ok = false;
            // toInt refuses text such as "4.0" or "", leaving ok false.
            a.jobs = value.toInt(&ok);
            if (!ok || a.jobs < 1 || a.jobs > kMaxJobs) {
                *error = QCoreApplication::translate("quintrel-convert",
                                                     "--jobs takes 1 to %1, not \"%2\"")
                             .arg(kMaxJobs)
                             .arg(value);
                return false;
            }
        }
    }
    // Help, version and format listing need neither a format nor files, so "--help" alone
    // succeeds.
    if (a.action == Arguments::Action::Convert) {
        if (!formatGiven) {
            *error = QCoreApplication::translate(
                "quintrel-convert", "--format is missing (--list-formats shows the formats)");
            return false;
        }
        if (a.files.isEmpty()) {
            *error = QCoreApplication::translate("quintrel-convert", "no file to convert");
            return false;
        }
        // The clip dialogs' rules that need no file.
        if (!a.stop.isEmpty() && a.stop.toDouble() <= 0) {
            *error = QCoreApplication::translate(
                "quintrel-convert", "the stop time of the clip should be bigger than zero");
            return false;
        }
        if (!a.start.isEmpty() && !a.stop.isEmpty() && a.start.toDouble() >= a.stop.toDouble()) {
            *error = QCoreApplication::translate(
                "quintrel-convert",
                "the start time of the clip should be smaller than the stop time");
            return false;
        }
    }
    *out = std::move(a);
    // out is written only here, after every check has passed.
    return true;
}

} // namespace convert
