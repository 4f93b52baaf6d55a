// Reading files the program did not make: only regular files are opened,
// never waited on, and read with a bound.

#include "platform/files/RegularFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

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
        if (c.status != files::OpenStatus::Ok)
            EXPECT_NE(std::string::npos, error.find(path)) << error; // names the file
    }
}

} // namespace
