// The rip run without a page or widgets, over the real CD control and an
// image drive: its per-track reports and its one Finished, a failing track,
// a refused request and a cancel in the middle of a track.

#include "cdpage/RipRun.h"
#include "cdpage/DiscInfo.h"
#include "disclookup/FileNames.h"
#include "tests/cdcommon/AccurateRipSums.h"
#include "tests/cdcommon/ArFile.h"
#include "tests/cdcommon/CdImage.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestEnvironment.h"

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
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p)
        pclose(p);
    return out;
}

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
        // The media control decodes each rip back for its check.
        ASSERT_EQ(automation::SelfRegistration::Called,
                  automation::RegisterServer(QUINTREL_FENNICK_LIBRARY, &hr));
        host = std::make_unique<platform::ControlHost>();
        RipRun* r = &run;
        ASSERT_TRUE(automation::Succeeded(
            host->Create(trakkon::CLSID_Trakkon,
                         [r, this](automation::DISPID id, std::vector<automation::Variant>& args) {
                             if (tamper)
                                 tamper(id, args);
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
    // Changes an event of the control on its way to the run (its thread).
    std::function<void(automation::DISPID, std::vector<automation::Variant>&)> tamper;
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
    testsupport::SetTestEnvironment();
    // The component registry and settings of the person running the tests
    // are never touched.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (config.path() + QStringLiteral("/cache")).toUtf8());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The whole album: three tracks named from disc information by the default
// template, ripped to FLAC with tags and cover, each file holding exactly
// its track's samples, each verified against a loopback AccurateRip (two
// listed as ripped, one with other sums), a summary, and a playlist and cue
// sheet beside the tracks.
TEST_F(RipRunTest, AlbumRipsToNamedFlacFilesVerifiedAgainstTheDatabase) {
    Open({{true, 150, 0, 440}, {true, 100, 0, 550}, {true, 120, 0, 660}});
    TestServer server;
    ASSERT_TRUE(server.Started());
    const disclookup::DiscToc toc = DiscTocOf(trakkon);
    ASSERT_EQ(3u, toc.starts.size());
    std::vector<std::pair<int, std::uint32_t>> listed;
    for (int t = 0; t < 3; ++t) {
        const auto [v1, v2] = cdtest::ArSums(image.RangeValues(t), t == 0, t == 2);
        // Track 1 by its v1 sum, track 2 by v2, track 3 with other sums.
        listed.push_back({7 - 2 * t, t == 0 ? v1 : t == 1 ? v2 : ~v1});
    }
    const disclookup::ArDiscId id = disclookup::AccurateRipId(toc);
    server.Answer("/accuraterip/" + QString::fromStdString(disclookup::AccurateRipPath(id)),
                  QJsonObject{{"bodyBase64", QString(cdtest::ArFile(id, listed).toBase64())}});
    disclookup::LookupSettings settings;
    settings.accurateRip = server.Address().toStdString();
    settings.deadlineMs = 3000;

    // The cover as an independent tool makes it.
    const QString cover = dir.filePath("cover.jpg");
    Shell("convert -size 16x16 xc:orange '" + cover.toStdString() + "' 2>&1");
    ASSERT_TRUE(QFile::exists(cover));

    const QStringList titles = {"One: Intro", "Two/Three", "Four?"};
    std::vector<RipEntry> entries;
    for (int t = 0; t < 3; ++t) {
        const disclookup::NameFields f{"Band", "Album", titles[t], "Band", 2004, t + 1};
        const QString name = disclookup::ExpandNameTemplate(disclookup::kDefaultNameTemplate, f);
        entries.push_back({t, out + "/" + name + ".flac", titles[t], "Band", "Album", 2004, t + 1});
    }
    std::map<int, QString> verdicts;
    QStringList summaries;
    QObject::connect(&run, &RipRun::Verified, [&](int i, const QString& v) { verdicts[i] = v; });
    QObject::connect(&run, &RipRun::VerificationSummary,
                     [&](const QString& text) { summaries << text; });
    run.SetAlbumInfo("Band", cover);
    run.SetVerification(toc, settings);
    run.Start(entries, RipFormat::Flac, RipOptions{}, out);
    ASSERT_TRUE(WaitUntil([&] { return !summaries.isEmpty(); }));
    ASSERT_TRUE(reports.outcomes[0].failures.empty()) << reports.reasons.join("\n").toStdString();

    EXPECT_EQ((QStringList{"01 - One_ Intro.flac", "02 - Two_Three.flac", "03 - Four_.flac",
                           "Album.cue", "Album.m3u8"}),
              QDir(out + "/Band/Album").entryList(QDir::Files, QDir::Name));
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        const std::string file = entries[t].output.toStdString();
        const std::string raw = Shell("ffmpeg -v error -i '" + file + "' -f s16le - 2>/dev/null");
        std::vector<std::int16_t> samples(raw.size() / 2);
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
        EXPECT_EQ(image.RangeValues(t), samples);
        const std::string tags =
            Shell("ffprobe -v error -show_entries format_tags:stream=codec_name:stream_disposition="
                  "attached_pic -of default=noprint_wrappers=1 '" +
                  file + "' 2>&1");
        for (const std::string& want :
             {"TAG:TITLE=" + titles[t].toStdString(), std::string("TAG:ARTIST=Band"),
              std::string("TAG:ALBUM=Album"), std::string("TAG:album_artist=Band"),
              std::string("TAG:DATE=2004"), "TAG:track=" + std::to_string(t + 1),
              std::string("codec_name=mjpeg"), std::string("DISPOSITION:attached_pic=1")})
            EXPECT_NE(std::string::npos, tags.find(want)) << want << "\n" << tags;
    }
    EXPECT_EQ("accurately ripped (confidence 7)", verdicts[0].toStdString());
    EXPECT_EQ("accurately ripped (confidence 5)", verdicts[1].toStdString());
    EXPECT_EQ("does not match (the rip may hold errors)", verdicts[2].toStdString());
    EXPECT_EQ(QStringList{"2 of 3 ripped tracks verified as accurately ripped by AccurateRip."},
              summaries);

    QFile m3u(out + "/Band/Album/Album.m3u8");
    ASSERT_TRUE(m3u.open(QIODevice::ReadOnly));
    EXPECT_EQ("#EXTM3U\n#EXTINF:2,Band - One: Intro\n01 - One_ Intro.flac\n"
              "#EXTINF:1,Band - Two/Three\n02 - Two_Three.flac\n"
              "#EXTINF:1,Band - Four?\n03 - Four_.flac\n",
              m3u.readAll().toStdString());
    QFile cue(out + "/Band/Album/Album.cue");
    ASSERT_TRUE(cue.open(QIODevice::ReadOnly));
    EXPECT_EQ("PERFORMER \"Band\"\nTITLE \"Album\"\n"
              "FILE \"01 - One_ Intro.flac\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One: Intro\"\n"
              "    PERFORMER \"Band\"\n    INDEX 01 00:00:00\n"
              "FILE \"02 - Two_Three.flac\" WAVE\n  TRACK 02 AUDIO\n    TITLE \"Two/Three\"\n"
              "    PERFORMER \"Band\"\n    INDEX 01 00:00:00\n"
              "FILE \"03 - Four_.flac\" WAVE\n  TRACK 03 AUDIO\n    TITLE \"Four?\"\n"
              "    PERFORMER \"Band\"\n    INDEX 01 00:00:00\n",
              cue.readAll().toStdString());
}

// A database that cannot be reached: the rip goes on and ends as always;
// no track gets a verdict and the summary says why none was verified.
TEST_F(RipRunTest, AnUnreachableDatabaseLeavesTracksUnverifiedWithTheReason) {
    Open({{true, 100, 0, 440}});
    disclookup::LookupSettings settings;
    settings.accurateRip = "http://127.0.0.1:" + std::to_string(ClosedPort());
    settings.deadlineMs = 2000;
    int verdicts = 0;
    QStringList summaries;
    QObject::connect(&run, &RipRun::Verified, [&](int, const QString&) { ++verdicts; });
    QObject::connect(&run, &RipRun::VerificationSummary,
                     [&](const QString& text) { summaries << text; });
    run.SetVerification(DiscTocOf(trakkon), settings);
    run.Start({Entry(0, RipFormat::Wav)}, RipFormat::Wav, RipOptions{}, out);
    ASSERT_TRUE(WaitUntil([&] { return !summaries.isEmpty(); }));
    EXPECT_TRUE(reports.outcomes[0].failures.empty());
    EXPECT_EQ(0, verdicts);
    EXPECT_TRUE(summaries[0].startsWith("AccurateRip could not be asked ("));
    EXPECT_TRUE(summaries[0].endsWith("): none of the 1 ripped tracks was verified."));
    // Without disc information no lists are written; the file keeps its
    // plain name.
    EXPECT_EQ(QStringList{"Track1.wav"}, Written());
}

// Each ripped file is decoded back and held against the samples ripped: a
// lossless rip bit for bit, a lossy one by its length and level. The good
// rips of every format pass and are counted as checked; a rip that does
// not hold what the control read (told here, as a damaged file would be,
// by the samples the control reports) fails with the reason, its file is
// removed and an earlier file of that name stays. With the check off,
// nothing is decoded back.
TEST_F(RipRunTest, EachRipIsDecodedBackAndHeldAgainstTheSamplesRipped) {
    Open({{true, 75 * 2, 0, 440}, {true, 75 * 1, 0, 660}});
    for (const RipFormat format :
         {RipFormat::Mp3, RipFormat::Ogg, RipFormat::Flac, RipFormat::Wav}) {
        SCOPED_TRACE(static_cast<int>(format));
        reports.outcomes.clear();
        run.Start({Entry(0, format), Entry(1, format)}, format, RipOptions{}, out);
        ASSERT_TRUE(WaitUntil([&] { return !reports.outcomes.empty(); }));
        const batch::Outcome& o = reports.outcomes[0];
        EXPECT_TRUE(o.failures.empty()) << o.failures[0].reason.toStdString();
        EXPECT_EQ(2, o.checked);
        EXPECT_TRUE(run.WasChecked(0) && run.WasChecked(1));
        const std::string probe = Probe(Entry(0, format).output);
        EXPECT_NEAR(2.0, Duration(probe), 0.05) << probe;
    }
    // No check file is left beside the outputs.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 8);

    struct Case {
        const char* name;
        RipFormat format;
        std::function<void(std::vector<automation::Variant>&)> change;
        const char* reason;
    } cases[] = {
        {"one sample differs", RipFormat::Flac,
         [](auto& a) { a[0] = automation::Variant::Str("0123456789abcdef"); },
         "check failed: the decoded sound differs from the sound written"},
        {"the WAV holds half the track", RipFormat::Wav,
         [](auto& a) { a[1] = automation::Variant::I4(2 * 88200); },
         "check failed: the file holds 2.00 s of sound, 4.00 s expected"},
        {"the MP3 holds half the track", RipFormat::Mp3,
         [](auto& a) { a[1] = automation::Variant::I4(2 * 88200); },
         "check failed: the file holds 2.00 s of sound, 4.00 s expected"},
        {"silence where the disc has sound", RipFormat::Ogg,
         [](auto& a) { a[2] = automation::Variant::R8(100.0); },
         "check failed: the file holds silence where the source has sound"},
        {"the samples read not reported", RipFormat::Flac, [](auto& a) { a.clear(); },
         "check failed: the CD control did not report the samples it read, so the file cannot be "
         "held against them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString earlier = Entry(0, c.format).output;
        {
            QFile f(earlier);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("earlier") == 7);
        }
        tamper = [&c](automation::DISPID id, std::vector<automation::Variant>& args) {
            if (id == trakkon::EVENTID_TrackSamples && args.size() >= 3)
                c.change(args);
        };
        reports.outcomes.clear();
        reports.reasons.clear();
        run.Start({Entry(0, c.format)}, c.format, RipOptions{}, out);
        ASSERT_TRUE(WaitUntil([&] { return !reports.outcomes.empty(); }));
        tamper = nullptr;
        ASSERT_EQ(reports.reasons.size(), 1);
        EXPECT_EQ(reports.reasons[0].toStdString(), c.reason);
        EXPECT_EQ(reports.outcomes[0].checked, 0);
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "earlier");
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 8);
    }

    run.SetCheckOutputs(false);
    reports.outcomes.clear();
    run.Start({Entry(1)}, RipFormat::Mp3, RipOptions{}, out);
    ASSERT_TRUE(WaitUntil([&] { return !reports.outcomes.empty(); }));
    EXPECT_TRUE(reports.outcomes[0].failures.empty());
    EXPECT_EQ(0, reports.outcomes[0].checked);
    EXPECT_FALSE(run.WasChecked(0));
}
