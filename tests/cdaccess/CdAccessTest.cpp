// The CD access library over image drives: drive discovery, the table of
// contents checked against cd-info, verified reads of sector ranges, the
// stop flag, and images whose FILE line names another file.

#include "components/cdaccess/CdAccess.h"
#include "tests/cdcommon/CdImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// Only stdout is read; cd-info's stderr is not captured. If popen fails, the pointer is null, the
// loop never runs, and "" comes back; otherwise pclose runs when the pointer goes out of scope.
std::string RunCommand(const std::string& cmd) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[4096];
    while (pipe && fgets(buf, sizeof buf, pipe.get()))
        out += buf;
    return out;
}

class CdAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so tests and parallel runs do
        // not share it. Leftovers from an earlier run are removed before it is made.
        dir_ = fs::temp_directory_path() /
               ("cdaccess-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The image list is cleared so that no later initialization looks for images in the folder
        // removed next.
        unsetenv("QUINTREL_CD_IMAGES");
        fs::remove_all(dir_);
    }
    // Only image drives count here; a machine's real drives come first.
    int ImageDriveBase() {
        // With no image list and a config home that does not exist, only the machine's real drives
        // are counted. Image drives are added after them, so this count is the first image drive's
        // index.
        unsetenv("QUINTREL_CD_IMAGES");
        setenv("XDG_CONFIG_HOME", (dir_ / "noconfig").c_str(), 1);
        CdInitialize();
        return CdGetDriveCount();
    }
    void UseImages(const std::string& list) {
        // The variable is set, then the library is initialized again; the tests then see the
        // images as drives after the real ones.
        setenv("QUINTREL_CD_IMAGES", list.c_str(), 1);
        CdInitialize();
    }
    std::vector<std::int64_t> Toc() {
        std::vector<std::int64_t> toc;
        CdReadToc();
        // Entries 0 through n are read: n tracks plus the lead-out. A disc of three tracks gives
        // four entries; with no tracks, nothing is read.
        for (int i = 0, n = CdGetTrackCount(); n > 0 && i <= n; ++i)
            toc.push_back(CdGetTocEntry(i));
        return toc;
    }
    // Reads the sector range [first, end) block by block and returns its 16-bit values. Status 4
    // ends the range and status 1 must never appear. Progress may never fall, and a read run to
    // the end must reach 100.
    std::vector<std::int16_t> ReadRange(int first, int end, const std::atomic<int>* stop = nullptr,
                                        int* blocks = nullptr) {
        int blockBytes = 0;
        EXPECT_EQ(0, CdOpenRange(&blockBytes, first, end));
        std::vector<unsigned char> buf(blockBytes);
        std::vector<std::int16_t> values;
        std::atomic<int> noStop{0};
        int count = 0;
        short lastProgress = 0;
        for (;;) {
            int got = -1;
            // With no stop flag given, a local flag that stays 0 is passed, so the call always
            // gets a valid pointer.
            const int s = CdReadBlock(buf.data(), &got, stop ? stop : &noStop);
            if (s == 4)
                break;
            EXPECT_NE(1, s);
            EXPECT_LE(got, blockBytes);
            const auto* v = reinterpret_cast<const std::int16_t*>(buf.data());
            // got counts bytes, so a block adds got / 2 values.
            values.insert(values.end(), v, v + got / 2);
            const short progress = CdGetProgress();
            EXPECT_GE(progress, lastProgress);
            lastProgress = progress;
            ++count;
            // When a stop flag is given and set, the loop ends after the block that was just read.
            if (stop && stop->load())
                break;
        }
        if (!stop) {
            EXPECT_EQ(100, lastProgress);
        }
        CdCloseRange();
        if (blocks)
            *blocks = count;
        return values;
    }
    fs::path dir_;
};

TEST_F(CdAccessTest, TableOfContentsMatchesCdInfo) {
    const int base = ImageDriveBase();
    // cd-info reads "<cue name>.bin", so this image's data file has that name.
    cdtest::CdImage img = cdtest::WriteImage(dir_.string(), cdtest::MixedDisc(), "disc.bin");
    UseImages(img.cue);
    ASSERT_EQ(base + 1, CdGetDriveCount());
    CdSelectDrive(static_cast<short>(base));
    // The name is prefilled with "x" so the check shows that CdGetDriveName wrote it.
    char name[cdaccess::kDriveNameSize] = "x";
    CdGetDriveName(name);
    EXPECT_EQ("disc.cue (image)", std::string(name));
    ASSERT_EQ(1, CdIsDiscReady());
    EXPECT_EQ(0, CdIsBusy());
    const auto toc = Toc();
    ASSERT_EQ(4u, toc.size());

    // Each "  n: MSF  LSN  type" row of cd-info's track list.
    const std::string info =
        RunCommand("cd-info --no-header --no-device-info --no-cddb --cue-file '" + img.cue + "'");
    // Captures the track number, the LSN and the type from each row. The lead-out row is matched
    // too, giving four rows for a disc of three tracks.
    std::regex row(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (audio|data|leadout))");
    std::vector<std::smatch> rows;
    std::istringstream lines(info);
    std::string line;
    int i = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, row))
            continue;
        ASSERT_LT(i, 4) << info;
        // The checks read an entry as follows: LSN in the low 32 bits, track number in bits 40–47,
        // and bit 34 set for data. For example, a data track 2 at LSN 225 is (2 << 40) | (0x04 <<
        // 32) | 225.
        const std::uint64_t e = static_cast<std::uint64_t>(toc[i]);
        EXPECT_EQ(std::stoul(m[2]), e & 0xFFFFFFFFu) << line;
        EXPECT_EQ(std::stoul(m[1]), (e >> 40) & 0xFF) << line;
        if (m[3] != "leadout") {
            EXPECT_EQ(m[3] == "data", ((e >> 32) & 0x04) != 0) << line;
        }
        EXPECT_EQ(static_cast<std::uint32_t>(img.starts[i]), e & 0xFFFFFFFFu);
        ++i;
    }
    EXPECT_EQ(4, i) << info;
}

TEST_F(CdAccessTest, ImageWhoseFileLineNamesAnotherFile) {
    const int base = ImageDriveBase();
    cdtest::CdImage img = cdtest::WriteImage(dir_.string(), cdtest::MixedDisc(), "tracks_data.img");
    // The data file is named tracks_data.img and no disc.bin exists, so the reads can only succeed
    // through the name on the FILE line.
    ASSERT_FALSE(fs::exists(dir_ / "disc.bin"));
    UseImages(img.cue);
    CdSelectDrive(static_cast<short>(base));
    ASSERT_EQ(1, CdIsDiscReady());
    const auto toc = Toc();
    ASSERT_EQ(4u, toc.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(img.starts[i], static_cast<int>(toc[i] & 0xFFFFFFFF));
    EXPECT_TRUE((toc[1] >> 32) & 0x04);
    EXPECT_FALSE((toc[2] >> 32) & 0x04);

    // Audio reads are exact: the third track's range, pregap of none (its
    // pregap belongs to the range before it).
    int blocks = 0;
    // This reads from the third track's start to the lead-out entry, so it takes the whole third
    // track. More than one block shows that the values of several blocks join exactly.
    EXPECT_EQ(img.RangeValues(2), ReadRange(img.starts[2], img.starts[3], nullptr, &blocks));
    EXPECT_GT(blocks, 1);
    EXPECT_EQ(img.RangeValues(0), ReadRange(img.starts[0], img.starts[1]));
}

// An image of several data files (one FILE line per track) is listed but
// offers no disc: read through one data file, its tracks would bring the
// wrong sectors.
TEST_F(CdAccessTest, ImageOfSeveralFilesOffersNoDisc) {
    const int base = ImageDriveBase();
    cdtest::CdImage first = cdtest::WriteImage(dir_.string(), {{true, 150, 0, 440}}, "a.bin");
    cdtest::WriteImage(dir_.string(), {{true, 200, 0, 660}}, "b.bin", "b.cue");
    // The first cue is overwritten with two FILE lines, one per track, over a.bin and b.bin.
    std::ofstream(first.cue) << "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    UseImages(first.cue);
    ASSERT_EQ(base + 1, CdGetDriveCount());
    CdSelectDrive(static_cast<short>(base));
    EXPECT_EQ(0, CdIsDiscReady());
    EXPECT_TRUE(Toc().empty());
    int blockBytes = 0;
    EXPECT_NE(0, CdOpenRange(&blockBytes, 0, 150));
    CdCloseRange();
}

TEST_F(CdAccessTest, DrivesFromTheConfigFileAndMissingImages) {
    const int base = ImageDriveBase();
    cdtest::CdImage img = cdtest::WriteImage(dir_.string(), {{true, 100, 0, 500}});
    fs::create_directories(dir_ / "cfg/Quintrel");
    // The config lists a missing image, a blank line and the real image. Two drives are added, so
    // the blank line adds none while the missing image still gets a drive.
    std::ofstream(dir_ / "cfg/Quintrel/cdimages") << (dir_ / "gone.cue").string() << "\n\n"
                                                  << img.cue << "\n";
    setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
    // An empty image list leaves the config file as the only source of image drives.
    UseImages("");
    ASSERT_EQ(base + 2, CdGetDriveCount());
    CdSelectDrive(static_cast<short>(base));
    EXPECT_EQ(0, CdIsDiscReady());
    EXPECT_TRUE(Toc().empty());
    int blockBytes = 0;
    EXPECT_NE(0, CdOpenRange(&blockBytes, 0, 10));
    CdCloseRange();
    // The real image holds one track plus the lead-out, hence two entries.
    CdSelectDrive(static_cast<short>(base + 1));
    EXPECT_EQ(1, CdIsDiscReady());
    EXPECT_EQ(2u, Toc().size());
    // Image drives have no audio output of their own.
    EXPECT_EQ(cdaccess::kPlayNotStarted, CdPlayTrack(1));
    // base + 2 is past the last drive: the name comes back empty and no disc is ready.
    CdSelectDrive(static_cast<short>(base + 2));
    char name[cdaccess::kDriveNameSize] = "x";
    CdGetDriveName(name);
    EXPECT_STREQ("", name);
    EXPECT_EQ(0, CdIsDiscReady());
}

TEST_F(CdAccessTest, StopFlagEndsAReadWithinOneBlock) {
    const int base = ImageDriveBase();
    cdtest::CdImage img = cdtest::WriteImage(dir_.string(), {{true, 300, 0, 300}});
    UseImages(img.cue);
    CdSelectDrive(static_cast<short>(base));
    // The flag starts set, so the first read delivers no bytes. Once cleared, the next read
    // returns status 0 with a full block, since 300 sectors fill more than one.
    std::atomic<int> stop{1};
    int blockBytes = 0;
    ASSERT_EQ(0, CdOpenRange(&blockBytes, 0, 300));
    std::vector<unsigned char> buf(blockBytes);
    int got = -1;
    CdReadBlock(buf.data(), &got, &stop);
    EXPECT_EQ(0, got);
    stop = 0;
    EXPECT_EQ(0, CdReadBlock(buf.data(), &got, &stop));
    EXPECT_EQ(blockBytes, got);
    CdCloseRange();
}

} // namespace
