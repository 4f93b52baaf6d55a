// The rip engine with a drive and a stream of the test's own: chunking of
// blocks into the stream's chunks, stop, refusals, data tracks, failures,
// encoder.ini and the door lock; the MP3 configuration record.

#include "cdcontrol/RipEngine.h"
#include "cdcontrol/ChunkRing.h"
#include "cdcontrol/EncoderSettingsFile.h"
#include "cdcontrol/EncoderStream.h"
#include "cdcontrol/ids/TrakkonIds.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

using namespace trakkon;

namespace {

// Reads the whole file into a string. A path that cannot be opened gives an empty string, so a
// missing file compares unequal to any expected content.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Serves 2352-byte blocks (one sector) of a counting pattern.
class FakeDrive final : public RipDrive {
public:
    // sectors_ is the size of the fake disc. OpenRange clips every range to it, so a range past
    // the disc just ends early.
    explicit FakeDrive(int sectors) : sectors_(sectors) {}
    void LockDoor(int lock) override { locks.push_back(lock); }
    // With failOpen set, it returns 7 before setting blockBytes or counting an open. Otherwise it
    // clips end to the disc and counts the open. The tests use opens == 0 to show that the engine
    // refused before touching the drive.
    int OpenRange(int* blockBytes, int first, int end) override {
        if (failOpen)
            return 7;
        *blockBytes = 2352;
        next_ = first;
        end_ = std::min(end, sectors_);
        first_ = first;
        ++opens;
        return 0;
    }
    // Returns 4 once every sector of the range has been served. Until then, each call fills
    // exactly one 2352-byte sector and reports it whole through got.
    int ReadBlock(unsigned char* buffer, int* got, const std::atomic<int>* stop) override {
        if (next_ >= end_)
            return 4;
        // Holds the rip at this sector until it is stopped, however slowly
        // the test's thread runs.
        if (next_ == holdAt)
            while (stop->load() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Sector n holds the values n*1176 to n*1176+1175, since 1176 16-bit values fill 2352
        // bytes. The whole track is therefore one running counter: sector 2 starts at 2352. The
        // chunking test can then check values[i] == int16(i) across chunk boundaries.
        auto* v = reinterpret_cast<std::int16_t*>(buffer);
        for (int i = 0; i < 1176; ++i)
            v[i] = static_cast<std::int16_t>(next_ * 1176 + i);
        *got = 2352;
        ++next_;
        if (readDelayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMs));
        return 0;
    }
    void ReadDetail() override {}
    // Percent of the range read so far. For a range 0..10 after three reads it gives 30. max(1,
    // ...) keeps an empty range from dividing by zero.
    short Progress() override {
        return static_cast<short>((next_ - first_) * 100 / std::max(1, end_ - first_));
    }
    void CloseRange() override { ++closes; }

    // Every LockDoor argument, in call order. The encoder.ini test compares it with the locking
    // each file's lock key calls for.
    std::vector<int> locks;
    bool failOpen = false;
    int readDelayMs = 0;
    // -1 matches no sector, so by default the rip is never held.
    int holdAt = -1;
    // Atomic because the engine's rip thread counts opens and closes while the test thread reads
    // them.
    std::atomic<int> opens{0}, closes{0};

private:
    int sectors_, first_ = 0, next_ = 0, end_ = 0;
};

// Shared through shared_ptr by the fixture and every stream the factory makes, so it outlives each
// stream. The mutex guards what Encode and Close write from the rip thread. settings is written in
// the factory, before encoding starts.
struct Recording {
    std::mutex mutex;
    std::vector<int> chunkSizes;
    std::vector<std::int16_t> values;
    bool closed = false;
    StreamSettings settings;
};

class RecordingStream final : public EncoderStream {
public:
    // chunk is what Open returns, and the chunking test expects it as the number of values per
    // Encode call. loads = false makes Load fail, which the engine reports as kRipFailEncoderLoad.
    RecordingStream(std::shared_ptr<Recording> rec, int chunk, bool loads, int encodeDelayMs)
        : rec_(std::move(rec)), chunk_(chunk), loads_(loads), delay_(encodeDelayMs) {}
    bool Load() override { return loads_; }
    int Open() override { return chunk_; }
    // A nonzero delay makes the encoder slower than the drive, so the chunks waiting between
    // reader and encoder pile up.
    void Encode(const std::int16_t* v, int n) override {
        if (delay_)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_));
        std::lock_guard lock(rec_->mutex);
        rec_->chunkSizes.push_back(n);
        rec_->values.insert(rec_->values.end(), v, v + n);
    }
    void Close() override {
        std::lock_guard lock(rec_->mutex);
        rec_->closed = true;
    }

private:
    std::shared_ptr<Recording> rec_;
    int chunk_;
    bool loads_;
    int delay_;
};

class RipEngineTest : public ::testing::Test {
protected:
    // dir_ ends in a slash because the engine gets it as the folder for encoder.ini, and the tests
    // append bare file names to it.
    void SetUp() override { dir_ = dir.path().toStdString() + "/"; }

    // The event lambdas run on the rip thread and take mutex_. The factory ignores its string
    // argument, stores the settings it is given in the shared Recording, and builds a
    // RecordingStream.
    std::unique_ptr<RipEngine> MakeEngine(FakeDrive& drive, int chunk = 1000, bool loads = true,
                                          int encodeDelayMs = 0) {
        RipEngine::Events events;
        events.ripping = [this](short p) {
            std::lock_guard lock(mutex_);
            progress.push_back(p);
        };
        events.endRip = [this] {
            std::lock_guard lock(mutex_);
            ++endRips;
        };
        events.failed = [this](int why) {
            std::lock_guard lock(mutex_);
            failures.push_back(why);
        };
        // A copy of the shared_ptr is captured, so the factory keeps the Recording alive on its
        // own.
        auto rec = recording;
        return std::make_unique<RipEngine>(
            dir_, drive, events,
            [rec, chunk, loads, encodeDelayMs](const StreamSettings& s, const std::string&) {
                rec->settings = s;
                return std::make_unique<RecordingStream>(rec, chunk, loads, encodeDelayMs);
            });
    }

    QTemporaryDir dir;
    std::string dir_;
    std::shared_ptr<Recording> recording = std::make_shared<Recording>();
    std::mutex mutex_;
    std::vector<short> progress;
    int endRips = 0;
    std::vector<int> failures;
};

// Ten sectors of 1176 values give 11760 values. With chunks of 1000 that is eleven full chunks and
// one of 760. There is one Ripping event per block, ten in all, rising to 100.
TEST_F(RipEngineTest, BlocksOf1176ValuesBecomeChunksOf1000WithAShortLastChunk) {
    FakeDrive drive(10);
    auto engine = MakeEngine(drive);
    // Sectors 0 to 10 as an audio track. The data-track test passes false in the third field
    // instead.
    RipTrack track{0, 10, true, {}};
    ASSERT_TRUE(engine->RipMP3(track, dir_ + "a.mp3", 11, 0, 0, 0, 0, 44100));
    ASSERT_TRUE(engine->WaitIdle(10000));
    EXPECT_FALSE(engine->Busy());
    std::vector<int> expected(11, 1000);
    expected.push_back(760); // 10 * 1176 = 11 760
    EXPECT_EQ(expected, recording->chunkSizes);
    ASSERT_EQ(11760u, recording->values.size());
    for (size_t i = 0; i < recording->values.size(); ++i)
        ASSERT_EQ(static_cast<std::int16_t>(i), recording->values[i]) << i;
    EXPECT_TRUE(recording->closed);
    EXPECT_EQ(1, endRips);
    // One progress event per block read, so ten blocks give ten events.
    ASSERT_EQ(10u, progress.size());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(100, progress.back());
    EXPECT_EQ(1, drive.closes.load());
    // The bitrate index passed to RipMP3 (11) reaches the stream's settings unchanged.
    EXPECT_EQ(11, recording->settings.bitrateIndex);
}

// An empty name is refused without making the engine busy. While one rip runs, both a second MP3
// rip and an Ogg rip are refused. holdAt = 20 parks the reader at sector 20 until Stop, so the rip
// cannot finish before Stop however slowly this thread runs.
TEST_F(RipEngineTest, RefusesASecondRipAndEmptyNamesAndStopEndsWithoutEndRip) {
    FakeDrive drive(400);
    drive.readDelayMs = 5;
    drive.holdAt = 20;
    auto engine = MakeEngine(drive);
    RipTrack track{0, 400, true, {}};
    EXPECT_FALSE(engine->RipMP3(track, "", 11, 0, 0, 0, 0, 44100));
    EXPECT_FALSE(engine->Busy());
    ASSERT_TRUE(engine->RipMP3(track, dir_ + "a.mp3", 11, 0, 0, 0, 0, 44100));
    EXPECT_FALSE(engine->RipOgg(track, dir_ + "b.ogg", 1, 2, 3, false, 44100));
    EXPECT_FALSE(engine->RipMP3(track, dir_ + "b.mp3", 11, 0, 0, 0, 0, 44100));
    // Lets the rip thread start. Stop works the same whether or not the reader has reached the
    // hold yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine->Stop();
    ASSERT_TRUE(engine->WaitIdle(10000));
    EXPECT_EQ(0, endRips);
    EXPECT_TRUE(recording->closed); // the file keeps what was encoded
    // At most the twenty sectors before the hold can have been encoded. That is far fewer than the
    // 470400 values of the whole track.
    EXPECT_LT(recording->values.size(), 400u * 1176u);
    // Accepted again once the thread has ended.
    drive.readDelayMs = 0;
    drive.holdAt = -1;
    EXPECT_TRUE(engine->RipMP3(RipTrack{0, 3, true, {}}, dir_ + "c.mp3", 11, 0, 0, 0, 0, 44100));
    ASSERT_TRUE(engine->WaitIdle(10000));
    EXPECT_EQ(1, endRips);
}

// Unchecked, the encoder's backlog would take long to drain. 2000 sectors make 2352000 values, or
// 2352 chunks of 1000, and at 20 ms each that is about 47 s. Stop must end the rip within 2 s even
// while the reader is waiting for room.
TEST_F(RipEngineTest, StopWhileTheRingIsFullEndsPromptly) {
    FakeDrive drive(2000);
    auto engine = MakeEngine(drive, 1000, true, 20); // a slow encoder fills the ring
    ASSERT_TRUE(engine->RipMP3(RipTrack{0, 2000, true, {}}, dir_ + "a.mp3", 11, 0, 0, 0, 0, 44100));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    engine->Stop();
    ASSERT_TRUE(engine->WaitIdle(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(0, endRips);
}

// A data track ends with EndRip but never opens the drive or encodes. A failing open and an
// encoder that will not load each give RipFailed with their own reason and no EndRip. failures and
// endRips belong to the fixture, so they accumulate over all three rips, including the second
// engine's.
TEST_F(RipEngineTest, DataTrackIsSkippedWithEndRipAndFailuresReportNoEndRip) {
    FakeDrive drive(10);
    auto engine = MakeEngine(drive);
    ASSERT_TRUE(engine->RipMP3(RipTrack{0, 10, false, {}}, dir_ + "d.mp3", 11, 0, 0, 0, 0, 44100));
    ASSERT_TRUE(engine->WaitIdle(10000));
    EXPECT_EQ(1, endRips);
    EXPECT_EQ(0, drive.opens.load());
    EXPECT_TRUE(recording->chunkSizes.empty());

    // The rip is still accepted. The failure arrives asynchronously as kRipFailRange.
    drive.failOpen = true;
    ASSERT_TRUE(engine->RipMP3(RipTrack{0, 10, true, {}}, dir_ + "e.mp3", 11, 0, 0, 0, 0, 44100));
    ASSERT_TRUE(engine->WaitIdle(10000));
    EXPECT_FALSE(engine->Busy());
    EXPECT_EQ(1, endRips);
    EXPECT_EQ(std::vector<int>{kRipFailRange}, failures);

    FakeDrive drive2(10);
    auto noEncoder = MakeEngine(drive2, 1000, false);
    ASSERT_TRUE(
        noEncoder->RipOgg(RipTrack{0, 10, true, {}}, dir_ + "f.ogg", 4, 7, 10, false, 44100));
    ASSERT_TRUE(noEncoder->WaitIdle(10000));
    EXPECT_FALSE(noEncoder->Busy());
    EXPECT_EQ(1, endRips);
    EXPECT_EQ((std::vector<int>{kRipFailRange, kRipFailEncoderLoad}), failures);
}

// RipOgg's 4, 7 and 10 become Oggminbitrate=4, Oggnombitrate=7 and Oggmaxbitrate=10. A missing
// file is created, and the door is locked once. Comments and blank lines are dropped, existing
// keys keep their place, and new keys are appended. An existing Oggnombitrate is rewritten in
// place. With lock=0 there is no LockDoor call. With lock=2 followed by lock=0, the first key
// decides and the door is locked.
TEST_F(RipEngineTest, EncoderIniIsCreatedCleanedAndItsLockKeyHonoured) {
    const std::string ini = dir_ + "encoder.ini";
    struct Case {
        const char* before; // nullptr: no file
        std::vector<int> locks;
        const char* after;
    };
    const Case cases[] = {
        {nullptr, {1}, "\n[setup]\nOggminbitrate=4\nOggmaxbitrate=10\nOggnombitrate=7\n"},
        {"[setup]\n# a comment\nlock=0\n\n#another\nvbrmethod=1\n",
         {},
         "\n[setup]\nlock=0\nvbrmethod=1\nOggminbitrate=4\nOggmaxbitrate=10\nOggnombitrate=7\n"},
        {"[setup]\nOggnombitrate=1\nlock=2\nlock=0\n",
         {1},
         "\n[setup]\nOggnombitrate=7\nlock=2\nlock=0\nOggminbitrate=4\nOggmaxbitrate=10\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from its own file, or from none. The result is ignored when there is
        // nothing to remove.
        std::remove(ini.c_str());
        if (c.before)
            std::ofstream(ini) << c.before;
        FakeDrive drive(2);
        auto engine = MakeEngine(drive);
        ASSERT_TRUE(
            engine->RipOgg(RipTrack{0, 2, true, {}}, dir_ + "x.ogg", 4, 7, 10, false, 44100));
        ASSERT_TRUE(engine->WaitIdle(10000));
        EXPECT_EQ(c.locks, drive.locks) << (c.before ? c.before : "(none)");
        EXPECT_EQ(c.after, ReadFile(ini)) << (c.before ? c.before : "(none)");
    }
}

// encoder.ini or the output that is no regular file: the rip fails at once
// with the reason, touches neither, and leaves nothing behind. (A FIFO
// would block the open for ever, /dev/zero never ends, a folder threw, and
// a device at the output would be replaced by the track.)
TEST_F(RipEngineTest, SettingsOrOutputThatAreNoFilesFailAtOnceWithTheReason) {
    namespace fs = std::filesystem;
    const std::string ini = dir_ + "encoder.ini";
    const struct Case {
        const char* what;
        std::function<void(const std::string& ini, const std::string& fifo)> make;
        // An absolute path is used as it stands. Other names are resolved under dir_.
        std::string output; // "": dir_ + "x.mp3"
        int failure;
        const char* reason;
        const char* untouched; // the path that must keep its kind
        fs::file_type kind;
    } cases[] = {
        {"encoder.ini a folder",
         [](const std::string& i, const std::string&) { fs::create_directory(i); }, "",
         kRipFailEncoderOpen, "is a folder", "encoder.ini", fs::file_type::directory},
        {"encoder.ini a FIFO",
         [](const std::string& i, const std::string&) { ::mkfifo(i.c_str(), 0600); }, "",
         kRipFailEncoderOpen, "is a pipe (FIFO)", "encoder.ini", fs::file_type::fifo},
        {"encoder.ini a link to /dev/zero",
         [](const std::string& i, const std::string&) { fs::create_symlink("/dev/zero", i); }, "",
         kRipFailEncoderOpen, "is a device", "encoder.ini", fs::file_type::symlink},
        {"output a FIFO",
         [](const std::string&, const std::string& f) { ::mkfifo(f.c_str(), 0600); }, "fifo.mp3",
         kRipFailWrite, "is a pipe (FIFO), not a file to write into", "fifo.mp3",
         fs::file_type::fifo},
        {"output a folder",
         [](const std::string&, const std::string& f) { fs::create_directory(f); }, "fifo.mp3",
         kRipFailWrite, "is a folder", "fifo.mp3", fs::file_type::directory},
        // Refused before anything is written: the test never writes a device.
        {"output a device", [](const std::string&, const std::string&) {}, "/dev/null",
         kRipFailWrite, "\"/dev/null\" is a device", "/dev/null", fs::file_type::character},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // remove_all because earlier cases leave a folder, FIFO or link at these paths, which a
        // plain remove would not clear in every case.
        fs::remove_all(ini, ec);
        fs::remove_all(dir_ + "fifo.mp3", ec);
        c.make(ini, dir_ + "fifo.mp3");
        failures.clear();
        endRips = 0;
        // For example, "fifo.mp3" becomes dir_ + "fifo.mp3", and "/dev/null" stays as is.
        const std::string out = c.output.empty()     ? dir_ + "x.mp3"
                                : c.output[0] == '/' ? c.output
                                                     : dir_ + c.output;
        FakeDrive drive(2);
        auto engine = MakeEngine(drive);
        const auto t0 = std::chrono::steady_clock::now();
        // The rip is still accepted. The refusal comes back through the failed event, quickly
        // enough to meet the three-second bound.
        ASSERT_TRUE(engine->RipMP3(RipTrack{0, 2, true, {}, 1}, out, 11, 0, 0, 0, 0, 44100));
        ASSERT_TRUE(engine->WaitIdle(5000)) << "the rip hangs";
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
        EXPECT_EQ(std::vector<int>{c.failure}, failures);
        EXPECT_EQ(0, endRips);
        EXPECT_NE(std::string::npos, engine->FailureText().find(c.reason)) << engine->FailureText();
        // The path checks happen before the drive is opened, so no sectors are read.
        EXPECT_EQ(0, drive.opens.load());
        const std::string kept = c.untouched[0] == '/' ? c.untouched : dir_ + c.untouched;
        // symlink_status checks the link itself. The link to /dev/zero must still be a link, not
        // something the rip put in its place.
        EXPECT_EQ(c.kind, fs::symlink_status(kept).type());
        // Nothing else appeared: no track, no temporary.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        // encoder.ini is expected only if it still exists after the rip. The fifo.mp3 entry is
        // expected only for the cases that made it. Any other entry would be a track or a
        // temporary left behind.
        if (fs::symlink_status(ini).type() != fs::file_type::not_found)
            expected.push_back("encoder.ini");
        if (c.untouched == std::string("fifo.mp3"))
            expected.push_back("fifo.mp3");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, names);
    }
}

// Keys match case-sensitively, and only the first "lock" line counts. Its leading digits are read,
// so "12abc" gives 12. A leading minus sign is kept. An empty value gives -1, the same as a
// missing key.
TEST(EncoderSettingsFileTest, GetReadsTheLeadingNumberOfTheFirstExactKey) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/encoder.ini";
    std::ofstream(path) << "[setup]\nLock=5\nlock=12abc\nlock=3\nempty=\nvbrmethod=-2\n";
    EncoderSettingsFile f(path);
    f.Load();
    EXPECT_EQ(12, f.Get("lock"));
    EXPECT_EQ(5, f.Get("Lock"));
    EXPECT_EQ(-1, f.Get("empty"));
    EXPECT_EQ(-1, f.Get("missing"));
    EXPECT_EQ(-2, f.Get("vbrmethod"));
}

// The bitrate table maps index 0 to 8, 11 to 128 and 17 to 320 kbps. Indices 18 and -1 fall
// outside it and give 192.
TEST(Mp3ConfigTest, RecordFollowsTheRequest) {
    EXPECT_EQ(128, BitrateKbps(11));
    EXPECT_EQ(192, BitrateKbps(18));
    EXPECT_EQ(192, BitrateKbps(-1));
    EXPECT_EQ(8, BitrateKbps(0));
    EXPECT_EQ(320, BitrateKbps(17));

    struct Case {
        int vbrMode, rate;
        int enableVbr, method, mpegVersion;
    };
    // Per case: vbrMode 0 leaves VBR off. vbrMode 3 turns it on with method 2, and vbrMode 1 with
    // method 0. A 22050 rate selects MPEG version 0, while 44100 and 32000 select 1.
    for (const Case& c : {Case{0, 44100, 0, 0, 1}, Case{3, 44100, 1, 2, 1}, Case{1, 22050, 1, 0, 0},
                          Case{0, 32000, 0, 0, 1}}) {
        StreamSettings s;
        s.bitrateIndex = 11;
        s.vbrMode = c.vbrMode;
        s.vbrQuality = 2;
        s.mp3SampleRate = c.rate;
        s.channelMode = 3;
        s.preset = 5;
        const bladeenc::BE_CONFIG config = MakeMp3Config(s);
        const auto& l = config.format.LHV1;
        EXPECT_EQ(256u, config.dwConfig);
        EXPECT_EQ(1u, l.dwStructVersion);
        EXPECT_EQ(331u, l.dwStructSize);
        // The input rate is fixed at 44100. The requested rate appears only as the resample rate.
        EXPECT_EQ(44100u, l.dwSampleRate);
        EXPECT_EQ(static_cast<unsigned>(c.rate), l.dwReSampleRate);
        EXPECT_EQ(3, l.nMode);
        EXPECT_EQ(128u, l.dwBitrate);
        EXPECT_EQ(256u, l.dwMaxBitrate);
        EXPECT_EQ(5, l.nPreset);
        EXPECT_EQ(static_cast<unsigned>(c.mpegVersion), l.dwMpegVersion);
        EXPECT_EQ(1, l.bCRC);
        EXPECT_EQ(1, l.bOriginal);
        EXPECT_EQ(0, l.bCopyright);
        EXPECT_EQ(c.enableVbr, l.bEnableVBR);
        EXPECT_EQ(c.method, l.nVbrMethod);
        // The VBR quality of 2 is passed on only when VBR is on, and is 0 otherwise.
        EXPECT_EQ(c.enableVbr ? 2 : 0, l.nVBRQuality);
        EXPECT_EQ(0, l.bWriteVBRHeader);
        EXPECT_EQ(1, l.bNoRes);
        EXPECT_EQ(0, l.nQuality);
    }
}

} // namespace

namespace {

// A drive that answers each read with a chosen status at a chosen sector,
// and can raise the stop flag itself in the middle of a block.
class ScriptedDrive final : public RipDrive {
public:
    // Status meanings follow the case names in the endings test: 1 unreadable, 4 no audio from
    // here on, 3 read with corrections. -1 matches no sector.
    int statusAt = -1; // sector at which the status below is returned
    int status = 0;
    std::function<void()> atSector; // called when statusAt is reached
    void LockDoor(int) override {}
    // A block is four sectors, so a status at a chosen sector can fall partway through a block.
    int OpenRange(int* blockBytes, int first, int end) override {
        *blockBytes = 2352 * 4;
        next_ = first;
        end_ = end;
        return 0;
    }
    // Fills up to four sectors with 0x11 bytes. At statusAt, the hook runs first and may raise
    // stop, in which case the sectors gathered so far are returned with 0. For status 1 or 4, a
    // block that already holds sectors is returned first, so the error comes back at the start of
    // the next call. error_ records the sector for ErrorSector.
    int ReadBlock(unsigned char* buffer, int* got, const std::atomic<int>* stop) override {
        *got = 0;
        for (int i = 0; i < 4 && next_ < end_; ++i) {
            if (next_ == statusAt) {
                if (atSector)
                    atSector();
                if (stop->load())
                    return 0; // returns early with what it has
                if (status == 1 || status == 4) {
                    if (*got > 0)
                        return 0;
                    error_ = next_;
                    return status;
                }
            }
            std::memset(buffer + *got, 0x11, 2352);
            *got += 2352;
            ++next_;
        }
        // Past the end of the range, no sector is added and 4 is returned.
        if (*got == 0)
            return 4;
        // Status 3 is returned for the block whose last sector lies in statusAt..statusAt+3. With
        // first = 300 and statusAt = 310, the blocks are 300-303, 304-307 and 308-311. Only
        // 308-311 gets 3, because its last sector, 311, is in range.
        return next_ - 1 >= statusAt && next_ - 1 < statusAt + 4 && status == 3 ? 3 : 0;
    }
    void ReadDetail() override { ++details; }
    int ErrorSector() override { return error_; }
    short Progress() override { return 0; }
    void CloseRange() override {}
    int details = 0;

private:
    int next_ = 0, end_ = 0, error_ = -1;
};

// Writes what it is given to the file it was made for, as the real streams
// do; a chosen write fails like a full disk.
class FileStream final : public EncoderStream {
public:
    // Open gives chunks of 1000 values, or 0 when the file cannot be created. failAfterChunks = -1
    // never fails.
    FileStream(std::string path, int failAfterChunks)
        : path_(std::move(path)), failAfter_(failAfterChunks) {}
    bool Load() override { return true; }
    int Open() override {
        file_ = std::fopen(path_.c_str(), "wb");
        return file_ ? 1000 : 0;
    }
    void Encode(const std::int16_t* v, int n) override {
        // The first failAfter_ chunks are written. Each later chunk is dropped, and Failure then
        // reports a full disk. The mutex is there because Failure may be read from a thread other
        // than the one encoding.
        if (failAfter_ >= 0 && chunks_++ >= failAfter_) {
            std::lock_guard lock(mutex_);
            why_ = "No space left on device";
            return;
        }
        // Raw 16-bit samples, so a complete track's file is exactly sectors × 2352 bytes long.
        std::fwrite(v, 2, static_cast<size_t>(n), file_);
    }
    void Close() override {
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
    }
    std::string Failure() const override {
        std::lock_guard lock(mutex_);
        return why_;
    }

private:
    std::string path_;
    int failAfter_;
    int chunks_ = 0;
    FILE* file_ = nullptr;
    mutable std::mutex mutex_;
    std::string why_;
};

// Sorted so that a directory listing compares equal regardless of iteration order.
std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each way a track can end: only a complete track reaches the output's name,
// an earlier file of that name survives anything else, and every failure
// comes with its reason; nothing temporary is left.
TEST(RipEndingsTest, OnlyACompleteTrackReachesItsNameAndFailuresSayWhy) {
    struct Case {
        const char* name;
        int statusAt, status;
        int failWriteAfter; // chunks; -1 never
        int stop;           // 0, or the stop kind raised at statusAt
        bool complete;      // the output replaced by the whole track
        bool kept;          // StopRip: the output holds what was encoded
        int failure;
        const char* reason;
    };
    // 225 sectors at 75 per second is three seconds. Track number 3 reaches the reasons as "Track
    // 3".
    const int first = 300, end = 300 + 75 * 3; // three seconds, Track 3
    // unreadable at first+150 gives 150/75 = 0:02. ends early at first+77 gives 1.03 s, shown as
    // 0:01 of 0:03. first+42 is two sectors into the eleventh four-sector block, which puts the
    // stop in mid-block. The disk fills after three 1000-value chunks.
    const Case cases[] = {
        {"clean", -1, 0, -1, 0, true, false, 0, ""},
        {"corrected", first + 10, 3, -1, 0, true, false, 0, ""},
        {"unreadable", first + 150, 1, -1, 0, false, false, kRipFailRead,
         "Track 3 could not be read at 0:02"},
        {"ends early", first + 77, 4, -1, 0, false, false, kRipFailRead,
         "Track 3 ends early: no audio after 0:01 of 0:03"},
        {"disk full", -1, 0, 3, 0, false, false, kRipFailWrite, "No space left on device"},
        {"aborted mid-block", first + 42, 0, -1, RipEngine::kStopDiscard, false, false, 0, ""},
        {"stopped mid-block", first + 42, 0, -1, RipEngine::kStopKeep, false, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string out = folder + "/Track3.mp3";
        // The earlier file must survive every case that is not complete.
        std::ofstream(out) << "earlier";
        ScriptedDrive drive;
        drive.statusAt = c.statusAt;
        drive.status = c.status;
        // The hook needs the engine, which is built later, so it captures self by reference. self
        // is set right after construction. Stop or Abort is then raised from the rip thread inside
        // ReadBlock.
        RipEngine* self = nullptr;
        if (c.stop)
            drive.atSector = [&] {
                if (c.stop == RipEngine::kStopKeep)
                    self->Stop();
                else
                    self->Abort();
            };
        std::mutex m;
        int endRips = 0;
        std::vector<int> failures;
        RipEngine::Events events;
        events.endRip = [&] {
            std::lock_guard lock(m);
            ++endRips;
        };
        events.failed = [&](int why) {
            std::lock_guard lock(m);
            failures.push_back(why);
        };
        std::string streamPath;
        RipEngine engine(folder + "/", drive, events,
                         [&](const StreamSettings& s, const std::string&) {
                             streamPath = s.outputPath;
                             return std::make_unique<FileStream>(s.outputPath, c.failWriteAfter);
                         });
        self = &engine;
        RipTrack track{first, end, true, {}, 3};
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.RipMP3(track, out, 11, 0, 0, 0, 0, 44100));
        ASSERT_TRUE(engine.WaitIdle(10000));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        // Written beside the output under another name, keeping its extension.
        EXPECT_NE(out, streamPath);
        EXPECT_EQ(folder, streamPath.substr(0, streamPath.rfind('/')));
        EXPECT_EQ(".mp3", streamPath.substr(streamPath.size() - 4));

        // Only a complete, unstopped track gives EndRip.
        EXPECT_EQ(c.complete && !c.stop ? 1 : 0, endRips);
        EXPECT_EQ(c.failure ? std::vector<int>{c.failure} : std::vector<int>{}, failures);
        if (c.failure) {
            EXPECT_NE(std::string::npos, engine.FailureText().find(c.reason))
                << engine.FailureText();
        }
        // Only the output and encoder.ini are left: no temporary file.
        EXPECT_EQ((std::vector<std::string>{"Track3.mp3", "encoder.ini"}), FolderNames(folder));
        const std::string content = ReadFile(out);
        // A complete track is 225 × 2352 = 529200 bytes, because FileStream writes the raw
        // samples.
        if (c.complete)
            EXPECT_EQ(static_cast<size_t>(end - first) * 2352, content.size());
        else if (c.kept) // what the encoder had taken before the stop
            EXPECT_TRUE(content != "earlier" && content.size() <= size_t(42) * 2352);
        else
            EXPECT_EQ("earlier", content);
        // A corrected read must lead the engine to ask the drive for ReadDetail at least once.
        if (c.status == 3) {
            EXPECT_GT(drive.details, 0);
        }
    }
}

} // namespace

namespace {

// Whatever ends the lines of encoder.ini, a value that was set is read back.
TEST(EncoderSettingsFileTest, AnyLineEndingKeepsSetValuesReadable) {
    // LF, CRLF and CR each have to leave both values readable before and after Set rewrites the
    // file. The output of int(e.back()) identifies the failing ending.
    for (const char* ending : {"\n", "\r\n", "\r"}) {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/encoder.ini";
        const std::string e = ending;
        std::ofstream(path, std::ios::binary) << "[setup]" + e + "lock=0" + e + "vbrmethod=1" + e;
        EncoderSettingsFile f(path);
        f.Load();
        EXPECT_EQ(0, f.Get("lock")) << int(e.back());
        EXPECT_EQ(1, f.Get("vbrmethod")) << int(e.back());
        // Set writes the file. A second reader then checks the new lock and the untouched
        // vbrmethod.
        ASSERT_TRUE(f.Set("lock", 3));
        EncoderSettingsFile again(path);
        again.Load();
        EXPECT_EQ(3, again.Get("lock")) << int(e.back());
        EXPECT_EQ(1, again.Get("vbrmethod")) << int(e.back());
    }
}

} // namespace
