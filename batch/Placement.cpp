/*
 * Keeps sources from being written over by comparing files by device and inode from stat, so
 * different spellings of one file match. Moves finished outputs into place with rename, copying
 * through QSaveFile when the target is on another file system. Also lists folder names against a
 * limit, tests extensions and extends file-chooser filters for the pages.
 */
#include "batch/Placement.h"

#include "platform/Services.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace batch {

std::optional<FileKey> FileIdentity(const QString& path) {
    struct stat st {};
    // Missing or unreadable paths have no identity, so Add skips them and Contains returns false
    // for them.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileKey{static_cast<unsigned long long>(st.st_dev),
                   static_cast<unsigned long long>(st.st_ino)};
}

void SourceSet::Add(const QString& path) {
    if (const auto key = FileIdentity(path))
        keys_.insert(*key);
}

bool SourceSet::Contains(const QString& path) const {
    const auto key = FileIdentity(path);
    return key && keys_.count(*key) != 0;
}

QString SourceSet::FirstSourceAmong(const QStringList& targets) const {
    for (const QString& t : targets)
        if (Contains(t))
            return t;
    return {};
}

namespace {
// Why a write failed: the system's reason where there is one (Qt's own text
// for a failed write is often only "Unknown error").
QString WriteFailure(const QSaveFile& out, int error) {
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : out.errorString();
}
} // namespace

QString MoveIntoPlace(const QString& from, const QString& to) {
    // A rename would replace a device, a FIFO or a folder's link at the
    // target with the file: never an output.
    struct stat st {};
    // A missing target is allowed; only an existing target that is not a regular file is refused.
    if (::stat(QFile::encodeName(to).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return QCoreApplication::translate("batch", "\"%1\" is %2, not a file to write into")
            .arg(to, S_ISDIR(st.st_mode)    ? QCoreApplication::translate("batch", "a folder")
                     : S_ISFIFO(st.st_mode) ? QCoreApplication::translate("batch", "a pipe (FIFO)")
                                            : QCoreApplication::translate("batch", "a device"));
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    // Only a cross-device failure falls back to copying; any other error returns the system's
    // text.
    if (errno != EXDEV)
        return QString::fromLocal8Bit(std::strerror(errno));
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QSaveFile out(to);
    // With no direct-write fallback, the copy always goes to a temporary file, and any existing
    // target stays intact until commit.
    out.setDirectWriteFallback(false);
    // Unbuffered, so that a failed write (a full disk) says why at once;
    // the blocks are large anyway.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return out.errorString();
    QByteArray block;
    // Copies in 1 MiB blocks until read returns nothing, at the end or on an error; in.error()
    // then tells these apart.
    while (!(block = in.read(1 << 20)).isEmpty()) {
        errno = 0;
        if (out.write(block) != block.size())
            return WriteFailure(out, errno);
    }
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    errno = 0;
    if (!out.commit())
        return WriteFailure(out, errno);
    // The source is removed only after the commit succeeded.
    QFile::remove(from);
    return {};
}

QStringList NamesIn(const QString& folder, const std::function<bool(const QString&)>& accept,
                    int limit, bool* overflow) {
    QStringList names;
    if (overflow)
        *overflow = false;
    // Folders are listed too; accept alone decides which names are kept.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!accept(name))
            continue;
        if (names.size() == limit) {
            if (overflow)
                *overflow = true;
            break;
        }
        names << name;
    }
    return names;
}

bool HasExtension(const QString& name, const QStringList& extensions) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Compares the lowercased text after the last dot, so "a.MP3" matches "mp3", and a name
    // without a dot never matches.
    return dot >= 0 && extensions.contains(name.mid(dot + 1).toLower());
}

const QStringList& ModernAudioExtensions() {
    static const QStringList kExtensions = {"flac", "opus", "m4a", "mp4", "webm", "mkv"};
    return kExtensions;
}

const QStringList& ModernVideoExtensions() {
    static const QStringList kExtensions = {"mp4", "m4v", "mkv", "webm"};
    return kExtensions;
}

QString WithExtensions(const QString& filter, const QStringList& extensions,
                       const QString& entryName) {
    QStringList patterns;
    for (const QString& e : extensions)
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    const QString joined = patterns.join(QLatin1Char(';'));
    QStringList parts = filter.split(QLatin1Char('|'));
    // "A|a;b|B|c||" splits into A, a;b, B, c, "", "".
    if (parts.size() < 2)
        return filter;
    // The patterns join the first entry's list, and a new entry with only them is added before the
    // closing "||": "All|*.mp3||" becomes "All|*.mp3;*.flac;*.FLAC|Modern|*.flac;*.FLAC||".
    parts[1] += QLatin1Char(';') + joined;
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    parts << entryName << joined << QString() << QString();
    return parts.join(QLatin1Char('|'));
}

void ShowNothingToImport(const QString& folder) {
    platform::messages().Show(
        QCoreApplication::translate("batch", "No supported files were found in %1, so nothing was added.").arg(folder),
        QString(), platform::Icon::Information);
}

} // namespace batch
