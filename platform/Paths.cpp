/*
 * Chooses the program's folders. Folders inside the install folder are used when it is writable;
 * otherwise XDG locations under the home folder are used and created on demand. An XDG environment
 * variable counts only when it holds an absolute path. TempDir makes one private folder per
 * process under a per-user temp folder. It sweeps stale run folders first, holds a lock on its own
 * folder for the process's life, and removes that folder at normal exit through a static object's
 * destructor.
 */
#include "platform/Paths.h"

#include "platform/files/Temporaries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {
QString& InstallDirOverride() {
    // Empty means there is no override; only SetInstallDirForTesting sets it.
    static QString dir;
    return dir;
}

QString EnvDir(const char* name, const QString& fallback) {
    const QString v = qEnvironmentVariable(name);
    // A relative or unset value falls back; for example, XDG_CONFIG_HOME=cfg gives the .config
    // folder in the home folder.
    return v.startsWith(QLatin1Char('/')) ? v : fallback;
}

// Creates dir (and parents), then insists on an owned, 0700 folder.
bool MakePrivate(const QString& dir) {
    if (!QDir().mkpath(dir))
        return false;
    const QByteArray path = QFile::encodeName(dir);
    struct stat st {};
    // lstat, not stat, so a symbolic link is refused rather than followed; the folder must also
    // belong to the real user.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // A folder with other permission bits is narrowed to 0700, and the result of chmod decides.
    return (st.st_mode & 0777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}
} // namespace

QString InstallDir() {
    if (!InstallDirOverride().isEmpty())
        return InstallDirOverride();
    return QCoreApplication::applicationDirPath();
}

void SetInstallDirForTesting(const QString& dir) {
    InstallDirOverride() = dir;
}

bool InstallDirWritable() {
    const QByteArray dir = QFile::encodeName(InstallDir());
    // Both write and search permission are needed to create files inside the folder.
    return ::access(dir.constData(), W_OK | X_OK) == 0;
}

QString DownloadDir() {
    if (InstallDirWritable())
        return InstallDir();
    const QString dir = EnvDir("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache")) +
                        QStringLiteral("/quintrel");
    QDir().mkpath(dir);
    return dir;
}

QString DefaultOutputDir(OutputKind kind) {
    if (InstallDirWritable()) {
        switch (kind) {
        case OutputKind::Audio:
            return InstallDir() + QStringLiteral("/Music");
        case OutputKind::Video:
            return InstallDir() + QStringLiteral("/Video");
        case OutputKind::CdAudio:
            return InstallDir() + QStringLiteral("/DiskMusic");
        }
    }
    // Read from user-dirs.dirs as xdg-user-dir does, with the same
    // fallbacks under the home folder.
    const bool video = kind == OutputKind::Video;
    QString base = QStandardPaths::writableLocation(video ? QStandardPaths::MoviesLocation
                                                          : QStandardPaths::MusicLocation);
    if (base.isEmpty())
        base = QDir::homePath() + (video ? QStringLiteral("/Videos") : QStringLiteral("/Music"));
    // Drops a trailing slash, but never from "/" itself, so the appended "/Quintrel" does not
    // produce a doubled slash.
    if (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    base += QStringLiteral("/Quintrel");
    return kind == OutputKind::CdAudio ? base + QStringLiteral("/DiskMusic") : base;
}

QString ShippedProfileDir() {
    return InstallDir() + QStringLiteral("/WMVFiles");
}

QString UserProfileDir() {
    const QFileInfo shipped(ShippedProfileDir());
    const QFileInfo install(InstallDir());
    // The shipped profile folder is used when it exists as a writable folder, or, when it is
    // absent, when the install folder is writable enough to create it.
    if (shipped.exists() ? shipped.isDir() && shipped.isWritable()
                         : install.isDir() && install.isWritable()) {
        QDir().mkpath(shipped.filePath());
        return shipped.filePath();
    }
    const QString dir = UserDataDir() + QStringLiteral("/WMVFiles");
    QDir().mkpath(dir);
    return dir;
}

QString ConfigDir() {
    const QString base = EnvDir("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    const QString dir = base + QStringLiteral("/Quintrel");
    QDir().mkpath(dir);
    return dir;
}

namespace {

// This process's own folder inside the per-user one, removed with its
// contents when the program ends normally.
struct RunFolder {
    QString path;
    bool tried = false;
    // Held for the program's life: the folder of a program that was killed
    // is locked by no one, and the next start removes it.
    files::HeldLock lock;
    ~RunFolder() { Remove(); }
    void Remove() {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
        path.clear();
        lock.Release();
        tried = false;
    }
};

bool IsRunFolderName(const std::string& name) {
    // Matches "run-" plus six characters, the length of the names mkdtemp makes from the
    // "run-XXXXXX" pattern.
    return name.size() == 10 && name.compare(0, 4, "run-") == 0;
}

RunFolder& TheRunFolder() {
    static RunFolder folder;
    return folder;
}

QString UserTempDir() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder is used only when it is absolute and writable; otherwise a tmp folder
    // under the cache folder is used.
    if (runtime.startsWith(QLatin1Char('/')) && QFileInfo(runtime).isWritable())
        return runtime + QStringLiteral("/quintrel");
    return EnvDir("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache")) +
           QStringLiteral("/quintrel/tmp");
}

} // namespace

QString StateDir() {
    const QString base =
        EnvDir("XDG_STATE_HOME", QDir::homePath() + QStringLiteral("/.local/state"));
    const QString dir = base + QStringLiteral("/Quintrel");
    QDir().mkpath(dir);
    return dir;
}

QString UserDataDir() {
    const QString base =
        EnvDir("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    const QString dir = base + QStringLiteral("/Quintrel");
    QDir().mkpath(dir);
    return dir;
}

QString TempDir() {
    RunFolder& run = TheRunFolder();
    // Only the first call does the work; a failure is remembered as well, so later calls return an
    // empty path without trying again.
    if (run.tried)
        return run.path;
    run.tried = true;
    const QString user = UserTempDir();
    if (!MakePrivate(user))
        return {};
    // mkdtemp makes the folder with mode 0700, under a name no other
    // running copy of the program has.
    RemoveStaleTempDirs();
    QByteArray pattern = QFile::encodeName(user + QStringLiteral("/run-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    run.path = QFile::decodeName(pattern);
    run.lock = files::HeldLock::Open(pattern.toStdString());
    return run.path;
}

int RemoveStaleTempDirs() {
    return files::SweepStaleTemporaries(QFile::encodeName(UserTempDir()).toStdString(),
                                        IsRunFolderName, 60, true);
}

void ResetTempDirForTesting() {
    // Removes the folder, drops the lock and clears tried, so the next TempDir call makes a new
    // folder.
    TheRunFolder().Remove();
}

} // namespace platform
