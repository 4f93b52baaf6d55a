// Where an installed program (its folder read-only) puts what it writes,
// and where a build or portable copy keeps it: beside itself.

#include "platform/Paths.h"
#include "platform/files/Temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

// Sets environment variables for the life of the object.
class Env {
public:
    void Set(const char* name, const QString& value) {
        saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value.toUtf8());
    }
    ~Env() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->set ? qputenv(it->name, it->value) : qunsetenv(it->name);
        platform::SetInstallDirForTesting({});
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved_;
};

TEST(Paths, WritableProgramFolderKeepsEverythingBesideItself) {
    QTemporaryDir install, cache;
    Env env;
    env.Set("XDG_CACHE_HOME", cache.path());
    platform::SetInstallDirForTesting(install.path());
    EXPECT_TRUE(platform::InstallDirWritable());
    EXPECT_EQ(platform::DownloadDir(), install.path());
    using K = platform::OutputKind;
    EXPECT_EQ(platform::DefaultOutputDir(K::Audio), install.path() + "/Music");
    EXPECT_EQ(platform::DefaultOutputDir(K::Video), install.path() + "/Video");
    EXPECT_EQ(platform::DefaultOutputDir(K::CdAudio), install.path() + "/DiskMusic");
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A folder that is not there takes no files either, which lets this run as
// root, for whom every existing folder is writable.
TEST(Paths, ReadOnlyProgramFolderSendsFilesToTheUsersFolders) {
    QTemporaryDir home;
    using K = platform::OutputKind;
    const struct {
        const char* what;
        const char* userDirs; // user-dirs.dirs, or none
        QString music, videos;
    } cases[] = {
        {"no user-dirs.dirs", nullptr, home.path() + "/Music", home.path() + "/Videos"},
        {"named folders", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_VIDEOS_DIR=\"/srv/films\"\n",
         home.path() + "/Tunes", "/srv/films"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir config;
        Env env;
        env.Set("HOME", home.path());
        env.Set("XDG_CONFIG_HOME", config.path());
        env.Set("XDG_CACHE_HOME", home.path() + "/cache");
        if (c.userDirs) {
            QFile f(config.filePath("user-dirs.dirs"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.userDirs);
        }
        platform::SetInstallDirForTesting(home.path() + "/not-there");
        EXPECT_FALSE(platform::InstallDirWritable());
        EXPECT_EQ(platform::DefaultOutputDir(K::Audio), c.music + "/Quintrel");
        EXPECT_EQ(platform::DefaultOutputDir(K::Video), c.videos + "/Quintrel");
        EXPECT_EQ(platform::DefaultOutputDir(K::CdAudio), c.music + "/Quintrel/DiskMusic");
        EXPECT_EQ(platform::DownloadDir(), home.path() + "/cache/quintrel");
        EXPECT_TRUE(QDir(home.path() + "/cache/quintrel").exists());
    }
}

} // namespace

namespace {

// The private folders of programs that were killed go at the next start or
// the next new folder; a running program's (its lock held) stays.
TEST(Paths, FoldersOfKilledRunsAreRemovedAndLiveOnesKept) {
    QTemporaryDir runtime;
    Env env;
    env.Set("XDG_RUNTIME_DIR", runtime.path());
    platform::ResetTempDirForTesting();
    const QString user = runtime.path() + "/quintrel";
    ASSERT_TRUE(QDir().mkpath(user + "/run-dead01/task1"));
    ASSERT_TRUE(QDir().mkpath(user + "/run-live01"));
    QFile(user + "/run-dead01/task1/cstmp.WAV").open(QIODevice::WriteOnly);
    QFile(user + "/notes").open(QIODevice::WriteOnly);
    for (const char* name : {"run-dead01", "run-live01"}) {
        const std::string path = QFile::encodeName(user + "/" + name).toStdString();
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                                   std::chrono::minutes(5));
    }
    files::HeldLock live = files::HeldLock::Open((user + "/run-live01").toStdString());
    ASSERT_TRUE(live.Held());

    EXPECT_EQ(1, platform::RemoveStaleTempDirs());
    EXPECT_FALSE(QFileInfo::exists(user + "/run-dead01"));
    EXPECT_TRUE(QFileInfo::exists(user + "/run-live01"));
    EXPECT_TRUE(QFileInfo::exists(user + "/notes"));

    // This program's own folder is held as long as it lives.
    const QString own = platform::TempDir();
    ASSERT_FALSE(own.isEmpty());
    std::filesystem::last_write_time(own.toStdString(),
                                     std::filesystem::last_write_time(own.toStdString()) -
                                         std::chrono::minutes(5));
    EXPECT_EQ(0, platform::RemoveStaleTempDirs());
    EXPECT_TRUE(QFileInfo::exists(own));
    platform::ResetTempDirForTesting();
}

} // namespace
