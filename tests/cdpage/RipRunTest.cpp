// The rip run without a page or widgets, over the real CD control and an
// image drive: its per-track reports and its one Finished, a failing track,
// a refused request and a cancel in the middle of a track.

#include "cdpage/RipRun.h"
#include "tests/cdcommon/CdImage.h"

#include "platform/ControlHost.h"
#include "platform/automation/ComponentRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Probe(const QString& file) {
    std::string out;
    const std::string cmd = "ffprobe -v error -show_entries stream=codec_name:format=duration "
                            "-of default=noprint_wrappers=1 '" +
                            file.toStdString() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

double Duration(const std::string& probe) {
    const auto at = probe.find("duration=");
    return at == std::string::npos ? -1 : std::stod(probe.substr(at + 9));
}

bool WaitUntil(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

class SleepRecorder : public platform::System {
public:
    bool PowerOff() override { return false; }
    std::unique_ptr<platform::Inhibition> Inhibit(const QString&, const QString&,
                                                  const QString& why) override {
        reasons << why;
        ++held;
        struct Held : platform::Inhibition {
            int* count;
            explicit Held(int* c) : count(c) {}
            ~Held() override { --*count; }
        };
        return std::make_unique<Held>(&held);
    }
    QStringList reasons;
    int held = 0;
};

// Everything the run reported, in order.
struct Reports {
    explicit Reports(RipRun& run) {
        QObject::connect(&run, &RipRun::TaskStarted,
                         [this](int i, int n) { log.push_back(Line("start", i, n)); });
        QObject::connect(&run, &RipRun::TaskProgress, [this](int i, int p) {
            if (p > 0)
                percents[i].push_back(p);
        });
        QObject::connect(&run, &RipRun::TaskFailed, [this](int i, const QString& why) {
            log.push_back(Line("failed", i));
            reasons.push_back(why);
        });
        QObject::connect(&run, &RipRun::TaskFinished,
                         [this](int i, bool ok) { log.push_back(Line(ok ? "ok" : "not", i)); });
        QObject::connect(&run, &RipRun::Refused,
                         [this](int i) { log.push_back(Line("refused", i)); });
        QObject::connect(&run, &RipRun::Finished, [this](const batch::Outcome& o) {
            log.push_back("finished");
            outcomes.push_back(o);
        });
    }
    static std::string Line(const char* what, int i, int n = -1) {
        return std::string(what) + " " + std::to_string(i) +
               (n >= 0 ? "/" + std::to_string(n) : std::string());
    }
    std::vector<std::string> log;
    std::vector<std::vector<int>> percents = std::vector<std::vector<int>>(8);
    QStringList reasons;
    std::vector<batch::Outcome> outcomes;
};

class RipRunTest : public ::testing::Test {
protected:
    void SetUp() override { previous = platform::Install(&sleep); }
    void TearDown() override {
        // The control's rip thread calls the run: it ends before the run.
        trakkon.Detach();
        host.reset();
        platform::Install(previous);
        unsetenv("QUINTREL_CD_IMAGES");
    }
    // The control over a drive holding the image of tracks.
    void Open(const std::vector<cdtest::TrackLayout>& tracks) {
        image = cdtest::WriteImage(dir.path().toStdString(), tracks);
        setenv("QUINTREL_CD_IMAGES", image.cue.c_str(), 1);
        automation::HRESULT hr = automation::E_FAIL;
        ASSERT_EQ(automation::SelfRegistration::Called,
                  automation::RegisterServer(QUINTREL_TRAKKON_LIBRARY, &hr));
        host = std::make_unique<platform::ControlHost>();
        RipRun* r = &run;
        ASSERT_TRUE(automation::Succeeded(
            host->Create(trakkon::CLSID_Trakkon,
                         [r](automation::DISPID id, std::vector<automation::Variant>& args) {
                             r->TakeEvent(id, args);
                         })));
        trakkon.Attach(*host);
        const short drives = trakkon.GetCDRoms().GetCount();
        ASSERT_GT(drives, 0);
        ASSERT_TRUE(trakkon.RefreshCDRom(static_cast<short>(drives - 1)));
        out = dir.path() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(out));
    }
    RipEntry Entry(int track, RipFormat format = RipFormat::Mp3) const {
        return {track, out + QLatin1Char('/') + RipRun::TrackFileName(track, format)};
    }
    QStringList Written() const { return QDir(out).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    cdtest::CdImage image;
    QString out;
    SleepRecorder sleep;
    platform::System* previous = nullptr;
    CTrakkon trakkon;
    RipRun run{trakkon};
    Reports reports{run};
    std::unique_ptr<platform::ControlHost> host;
};

// Two tracks of different lengths, the second before the first: each is
// reported as it starts, moves and ends, the run ends with one Finished
// without failures, and each file holds its own track.
TEST_F(RipRunTest, RipsEachEntryWithItsReportsAndOneFinished) {
    Open({{true, 75 * 3, 0, 440}, {true, 75 * 2, 0, 660}});
    run.Start({Entry(1), Entry(0)}, RipFormat::Mp3, RipOptions{}, out);
    EXPECT_TRUE(run.IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return !reports.outcomes.empty(); }));
    WaitUntil([] { return false; }, 500); // nothing may follow the end

    EXPECT_EQ((std::vector<std::string>{"start 0/2", "ok 0", "start 1/2", "ok 1", "finished"}),
              reports.log);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(reports.percents[i].empty());
        EXPECT_TRUE(std::is_sorted(reports.percents[i].begin(), reports.percents[i].end()));
        EXPECT_LE(reports.percents[i].back(), 100);
    }
    const batch::Outcome& o = reports.outcomes[0];
    EXPECT_EQ(2, o.total);
    EXPECT_TRUE(o.failures.empty());
    EXPECT_FALSE(o.cancelled);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(QStringList{"Ripping an audio CD"}, sleep.reasons);
    EXPECT_EQ(0, sleep.held);

    EXPECT_EQ((QStringList{"Track1.mp3", "Track2.mp3"}), Written());
    for (auto [file, seconds] : {std::pair{"Track1.mp3", 3.0}, std::pair{"Track2.mp3", 2.0}}) {
        const std::string probe = Probe(out + "/" + file);
        EXPECT_NE(std::string::npos, probe.find("codec_name=mp3")) << file << "\n" << probe;
        EXPECT_NEAR(seconds, Duration(probe), 0.1) << file << "\n" << probe;
    }
}

// A track that cannot be read fails with the control's reason, its file
// is not made, and the run goes on to the next entry; a request the control
// refuses (a track the disc does not have) ends the run: the entries after
// it fail as not ripped. Either way, one Finished that is not a cancel.
TEST_F(RipRunTest, FailuresCarryTheirReasonsAndEndInOneFinished) {
    Open({{true, 150, 0, 440}, {true, 150, 0, 660}});
    // The data ends with the first track.
    std::filesystem::resize_file(image.data,
                                 std::uintmax_t(image.starts[1]) * cdtest::kSectorBytes);
    run.Start({Entry(1, RipFormat::Ogg), Entry(0, RipFormat::Ogg)}, RipFormat::Ogg, RipOptions{},
              out);
    ASSERT_TRUE(WaitUntil([&] { return !reports.outcomes.empty(); }));
    EXPECT_EQ((std::vector<std::string>{"start 0/2", "failed 0", "not 0", "start 1/2", "ok 1",
                                        "finished"}),
              reports.log);
    const batch::Outcome& o = reports.outcomes[0];
    ASSERT_EQ(1u, o.failures.size());
    EXPECT_EQ("Track2.ogg", o.failures[0].source);
    EXPECT_TRUE(o.failures[0].reason.startsWith("Track 2 could not be read"))
        << o.failures[0].reason.toStdString();
    EXPECT_FALSE(o.cancelled);
    EXPECT_EQ(QStringList{"Track1.ogg"}, Written());
    EXPECT_NE(std::string::npos, Probe(out + "/Track1.ogg").find("codec_name=vorbis"));

    reports.log.clear();
    reports.outcomes.clear();
    QFile::remove(out + "/Track1.ogg");
    run.Start({Entry(0), Entry(7), Entry(0)}, RipFormat::Mp3, RipOptions{}, out);
    ASSERT_TRUE(WaitUntil([&] { return !reports.outcomes.empty(); }));
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ((std::vector<std::string>{"start 0/3", "ok 0", "start 1/3", "refused 1", "failed 1",
                                        "not 1", "start 2/3", "failed 2", "not 2", "finished"}),
              reports.log);
    EXPECT_EQ(1, run.RefusedIndex());
    ASSERT_EQ(1u, reports.outcomes.size());
    ASSERT_EQ(2u, reports.outcomes[0].failures.size());
    EXPECT_EQ("Track8.mp3", reports.outcomes[0].failures[0].source);
    EXPECT_EQ("Track1.mp3", reports.outcomes[0].failures[1].source);
    EXPECT_FALSE(reports.outcomes[0].cancelled);
    EXPECT_EQ(QStringList{"Track1.mp3"}, Written());
}

// Cancel in the middle of a long track ends the run at once with a cancelled
// Finished; the control removes what it wrote, so nothing is left under the
// output's name or beside it, and no late event of the aborted rip reaches
// the run.
TEST_F(RipRunTest, CancelMidTrackLeavesNoFile) {
    Open({{true, 75 * 120, 0, 500}, {true, 75, 0, 300}});
    run.Start({Entry(0), Entry(1)}, RipFormat::Mp3, RipOptions{}, out);
    ASSERT_TRUE(WaitUntil([&] { return !reports.percents[0].empty(); }));
    ASSERT_TRUE(reports.outcomes.empty()) << "the long track must still be ripping";
    run.Cancel();
    EXPECT_FALSE(run.IsRunning());
    ASSERT_EQ(1u, reports.outcomes.size());
    EXPECT_TRUE(reports.outcomes[0].cancelled);
    EXPECT_TRUE(reports.outcomes[0].failures.empty());
    EXPECT_EQ(0, sleep.held);
    EXPECT_TRUE(WaitUntil([&] { return Written().isEmpty(); }, 10000))
        << Written().join(' ').toStdString();
    WaitUntil([] { return false; }, 700);
    EXPECT_EQ((std::vector<std::string>{"start 0/2", "finished"}), reports.log);
    EXPECT_TRUE(Written().isEmpty());
}

} // namespace

int main(int argc, char** argv) {
    // The component registry and settings of the person running the tests
    // are never touched.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (config.path() + QStringLiteral("/cache")).toUtf8());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
