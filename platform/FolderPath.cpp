/*
 * Validates folder paths in POSIX or drive-letter form, can create each missing level, and wraps
 * this in the user-facing output folder check with message boxes. CheckFolderPath measures the
 * root and then walks the names after it one at a time, testing each with IsValidFolderName.
 * CheckOutputFolder runs it once in check-only mode, asks before creating anything, and then runs
 * it again in create mode.
 */
#include "platform/FolderPath.h"

#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <climits>

namespace platform {

int MaxFolderPathLength(PathForm form) {
    // The drive form keeps its 260-character buffer; a POSIX path may be as
    // long as the system allows. Longer paths are refused, never cut short.
    return form == PathForm::Drive ? 259 : PATH_MAX - 1;
}

bool IsValidFolderName(const QString& name) {
    // The one-argument form applies the drive-form rule, which also rejects a name that begins
    // with a dot.
    return IsValidFolderName(name, PathForm::Drive);
}

bool IsValidFolderName(const QString& name, PathForm form) {
    if (name.isEmpty())
        return false;
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    auto dot = [](QChar c) { return c == QLatin1Char('.'); };
    if (blank(name.front()) || blank(name.back()) || dot(name.back()))
        return false;
    if (dot(name.front()) && form != PathForm::Posix)
        return false;
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    for (QChar c : name)
        if (forbidden.contains(c))
            return false;
    return true;
}

namespace {
bool FolderExists(const QString& path) {
    return QFileInfo(path).isDir();
}
} // namespace

int CheckFolderPath(const QString& path, bool checkOnly, PathForm form) {
    if (path.size() > MaxFolderPathLength(form))
        return kPathMalformed;
    const QChar sep = form == PathForm::Drive ? QLatin1Char('\\') : QLatin1Char('/');
    // Length of the root: one for "/" in POSIX form, three for a root such as "C:\" in drive form.
    qsizetype rootLength = 1;
    if (form == PathForm::Drive) {
        if (path.size() < 3)
            return kPathMalformed;
        const QChar d = path[0];
        const bool letter = (d >= QLatin1Char('A') && d <= QLatin1Char('Z')) ||
                            (d >= QLatin1Char('a') && d <= QLatin1Char('z'));
        if (!letter || path[1] != QLatin1Char(':') || path[2] != sep)
            return kPathMalformed;
        rootLength = 3;
    } else if (path.isEmpty() || path[0] != sep) {
        return kPathMalformed;
    }

    // A bare root passes when only checking; in create mode it must already exist, since nothing
    // here can make it.
    if (path.size() == rootLength)
        return checkOnly || FolderExists(path) ? kPathValid : kPathCannotCreate;

    qsizetype pos = rootLength;
    for (;;) {
        qsizetype end = path.indexOf(sep, pos);
        if (end < 0)
            end = path.size();
        if (!IsValidFolderName(path.mid(pos, end - pos), form))
            return kPathMalformed; // a doubled separator gives an empty name
        if (!checkOnly) {
            const QString level = path.left(end);
            // The result of mkdir is not used; the level counts as made if a folder is there
            // afterwards, so a level that already exists also passes.
            QDir().mkdir(level);
            if (!FolderExists(level))
                return kPathCannotCreate;
        }
        if (end == path.size())
            return kPathValid;
        pos = end + 1;
        // For "/a/b" the loop tests "a" at pos 1 and then "b" at pos 3; for "/a/" pos reaches the
        // size after "a", and the path is refused.
        if (pos == path.size())
            return kPathMalformed; // trailing separator
    }
}

int CheckOutputFolder(const QString& path) {
    const QString invalid = QCoreApplication::translate(
        "platform", "The output folder:\n\n%1\n\nis invalid or not specified!");
    // Check-only mode comes first, so a malformed path is reported without asking anything or
    // creating anything.
    if (CheckFolderPath(path, true) == kPathMalformed) {
        messages().Show(invalid.arg(path), QString(), Icon::Warning);
        return 1;
    }
    if (const QFileInfo info(path); info.exists()) {
        // A file of that name is no folder to write into.
        if (info.isDir())
            return 0;
        messages().Show(invalid.arg(path), QString(), Icon::Warning);
        return 1;
    }
    const int answer = messages().Show(
        QCoreApplication::translate(
            "platform", "The output folder you selected:\n\n%1\n\ndoesn't exist, do you want to "
                        "create it?")
            .arg(path),
        QString(), Icon::Question, Buttons::YesNo);
    // Any answer other than Yes leaves the folder uncreated.
    if (answer != IDYES)
        return -1;
    // Levels are created from the root down, and a failure part way leaves the levels already made
    // in place.
    const int result = CheckFolderPath(path, false);
    if (result == kPathMalformed) {
        messages().Show(invalid.arg(path), QString(), Icon::Warning);
        return result;
    }
    if (result == kPathCannotCreate) {
        messages().Show(QCoreApplication::translate(
                            "platform", "The output folder you selected:\n\n%1\n\ncan't be "
                                        "created! Please select a new one.")
                            .arg(path),
                        QString(), Icon::Warning);
        return result;
    }
    return 0;
}

} // namespace platform
