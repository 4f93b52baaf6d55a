// Output placement and the same-file check, on real files: links, hard links
// and a second file system.

#include "batch/Placement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SameFileCheck, ATargetIsASourceWhateverItsName) {
    QTemporaryDir dir;
    const QString src = dir.path() + "/in/song.wav";
    QDir(dir.path()).mkpath("in");
    ASSERT_TRUE(Write(src, "pcm"));
    ASSERT_TRUE(QFile::link(dir.path() + "/in", dir.path() + "/linked"));
    ASSERT_EQ(::link(QFile::encodeName(src).constData(),
                     QFile::encodeName(dir.path() + "/hard.wav").constData()),
              0);
    ASSERT_TRUE(QFile::link(src, dir.path() + "/soft.wav"));
    ASSERT_TRUE(Write(dir.path() + "/other.wav", "pcm"));

    batch::SourceSet sources;
    sources.Add(src);
    sources.Add(dir.path() + "/missing.wav"); // a source that is gone adds nothing
    const struct {
        QString target;
        bool isSource;
    } cases[] = {
        {src, true},
        {dir.path() + "/in/../in/song.wav", true},
        {dir.path() + "/linked/song.wav", true}, // through a linked folder
        {dir.path() + "/hard.wav", true},        // another name of the same file
        {dir.path() + "/soft.wav", true},        // a link to it
        {dir.path() + "/other.wav", false},      // same bytes, another file
        {dir.path() + "/in/new.WAV", false},     // not there yet
        {dir.path() + "/missing.wav", false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sources.Contains(c.target), c.isSource) << c.target.toStdString();
    EXPECT_EQ(sources.FirstSourceAmong({dir.path() + "/other.wav", dir.path() + "/hard.wav", src}),
              dir.path() + "/hard.wav");
    EXPECT_TRUE(sources.FirstSourceAmong({dir.path() + "/other.wav"}).isEmpty());
}

// The target folders a finished file may land in: the same file system (a
// rename) and another one (a copy through a hidden file, then a rename).
TEST(MoveIntoPlace, TheFinalNameShowsOnlyTheWholeFile) {
    QTemporaryDir work;
    struct stat workStat {
    }, shmStat{};
    const bool otherFs = ::stat("/dev/shm", &shmStat) == 0 && ::access("/dev/shm", W_OK) == 0 &&
                         ::stat(QFile::encodeName(work.path()).constData(), &workStat) == 0 &&
                         shmStat.st_dev != workStat.st_dev;
    std::unique_ptr<QTemporaryDir> shm;
    if (otherFs)
        shm = std::make_unique<QTemporaryDir>("/dev/shm/quintrel-test-XXXXXX");
    QStringList folders{work.path() + "/out"};
    QDir().mkpath(folders[0]);
    if (shm && shm->isValid())
        folders << shm->path();
    else
        ADD_FAILURE() << "no second file system at /dev/shm: the copy path is untested";

    const QByteArray big(3 << 20, 'x'); // more than one copy block
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString from = work.path() + "/cstmp.MP3";
        const QString to = folder + "/song.MP3";
        ASSERT_TRUE(Write(to, "older output"));
        ASSERT_TRUE(Write(from, big));
        EXPECT_EQ(batch::MoveIntoPlace(from, to), QString());
        EXPECT_EQ(Read(to), big);
        EXPECT_FALSE(QFile::exists(from));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"song.MP3"});
    }

    // A target that cannot be written: the reason, the old file left whole,
    // nothing half-written beside it.
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString from = work.path() + "/cstmp.OGG";
        ASSERT_TRUE(Write(from, big));
        const QString to = folder + "/no/such/folder/song.OGG";
        EXPECT_FALSE(batch::MoveIntoPlace(from, to).isEmpty());
        EXPECT_EQ(Read(from), big);
        QFile::remove(from);
    }

    // A target that is no file is never replaced: a FIFO, a folder, and a
    // link to a device (refused before anything is written to it).
    const QString fifo = work.path() + "/pipe.MP3", folder = work.path() + "/folder.MP3",
                  device = work.path() + "/null.MP3";
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link("/dev/null", device));
    const struct {
        QString to;
        const char* reason;
    } refused[] = {{fifo, "is a pipe (FIFO)"}, {folder, "is a folder"}, {device, "is a device"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.to.toStdString());
        const QString from = work.path() + "/cstmp.MP3";
        ASSERT_TRUE(Write(from, "sound"));
        const QString why = batch::MoveIntoPlace(from, r.to);
        EXPECT_TRUE(why.contains(r.reason)) << why.toStdString();
        EXPECT_EQ(Read(from), "sound");
    }
    struct stat st {};
    EXPECT_EQ(0, ::lstat(QFile::encodeName(fifo).constData(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(device).isSymLink());
}

TEST(FolderNames, AListingStopsAtItsLimitAndSaysSo) {
    QTemporaryDir dir;
    for (const char* name : {"a.mp3", "b.MP3", "c.txt", "d", ".e.ogg", "f.mp3.bak"})
        ASSERT_TRUE(Write(dir.path() + "/" + name, "x"));
    const auto audio = [](const QString& n) { return batch::HasExtension(n, {"mp3", "ogg"}); };
    bool overflow = true;
    QStringList names = batch::NamesIn(dir.path(), audio, 10, &overflow);
    names.sort();
    EXPECT_EQ(names, (QStringList{".e.ogg", "a.mp3", "b.MP3"}));
    EXPECT_FALSE(overflow);
    EXPECT_EQ(batch::NamesIn(dir.path(), audio, 3, &overflow).size(), 3);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(batch::NamesIn(dir.path(), audio, 2, &overflow).size(), 2);
    EXPECT_TRUE(overflow);
}

} // namespace
