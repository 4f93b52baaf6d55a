// Reading files the program did not make: only regular files are opened,
// never waited on, and read with a bound.

#include "platform/files/RegularFile.h"
#include "platform/files/Temporaries.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(RegularFile, ReadsOnlyRegularFilesWithinTheBoundAndNeverWaits) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        files::OpenStatus status;
        const char* text;    // what is read
        const char* message; // in the error
    } cases[] = {
        {"a file", [](const std::string& p) { std::ofstream(p) << "a=1\n"; }, files::OpenStatus::Ok,
         "a=1\n", ""},
        {"an empty file", [](const std::string& p) { std::ofstream(p).flush(); },
         files::OpenStatus::Ok, "", ""},
        {"nothing", [](const std::string&) {}, files::OpenStatus::Missing, "", "does not exist"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); },
         files::OpenStatus::NotRegular, "", "is a folder, not a file"},
        {"a FIFO without a writer", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
         files::OpenStatus::NotRegular, "", "is a pipe (FIFO), not a file"},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         files::OpenStatus::NotRegular, "", "is a device, not a file"},
        {"a link to a file",
         [d](const std::string& p) {
             std::ofstream(d + "/target") << "x";
             fs::create_symlink(d + "/target", p);
         },
         files::OpenStatus::Ok, "x", ""},
        {"larger than the bound",
         [](const std::string& p) { std::ofstream(p) << std::string(17, 'x'); },
         files::OpenStatus::TooLarge, "", "is too large (more than 16 bytes)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = d + "/f" + std::to_string(n++);
        c.make(path);
        std::string text = "old", error;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(c.status, files::ReadRegularFile(path, 16, text, error));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
        EXPECT_EQ(c.text, text);
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
        if (c.status != files::OpenStatus::Ok) {
            EXPECT_NE(std::string::npos, error.find(path)) << error; // names the file
        }
    }
}

} // namespace

namespace {

void Age(const std::string& path, int seconds) {
    const auto t = fs::last_write_time(path) - std::chrono::seconds(seconds);
    fs::last_write_time(path, t);
}

// Only our own names, unlocked and older than the creation window, go;
// what a live writer holds, a person's files and links stay.
TEST(Temporaries, ASweepTakesOnlyStaleUnlockedTemporariesOfOurPattern) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    const struct {
        const char* name;
        int age;
        bool locked;
        bool removed;
    } cases[] = {
        {".out.wav.AbC123.part", 120, false, true},
        {".Track3.x9Y8z7.part.mp3", 120, false, true},
        {".out.wav.QwErTy.part", 120, true, false}, // a live write
        {".out.wav.Zz0011.part", 5, false, false},  // just made, lock not yet taken
        {".notes.abcdef.mp3", 120, false, false},   // a person's hidden file
        {"out.wav.AbC123.part", 120, false, false}, // not hidden: not ours
        {".out.wav.AbC12.part", 120, false, false}, // not six characters
        {".song.AbC123.part.mp3.bak", 120, false, false},
    };
    std::vector<files::HeldLock> locks;
    for (const auto& c : cases) {
        std::ofstream(d + c.name) << "x";
        Age(d + c.name, c.age);
        if (c.locked)
            locks.push_back(files::HeldLock::Open(d + c.name));
    }
    // A link of our pattern to a file elsewhere: neither followed nor taken.
    std::ofstream(d + "target") << "keep";
    fs::create_symlink(d + "target", d + ".link.AbC123.part");
    EXPECT_EQ(2, files::SweepStaleTemporaries(dir.path().toStdString(), files::IsPartTemporary));
    for (const auto& c : cases)
        EXPECT_EQ(!c.removed, fs::exists(d + c.name)) << c.name;
    EXPECT_TRUE(fs::is_symlink(d + ".link.AbC123.part"));
    EXPECT_TRUE(fs::exists(d + "target"));
}

} // namespace
