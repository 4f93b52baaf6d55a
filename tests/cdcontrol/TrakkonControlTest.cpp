// The control as a host sees it, created by class id over an image drive:
// collections and enumerators, disc status, tags, and rips to MP3 and Ogg
// checked with FFmpeg against the image's own samples.

#include "cdcontrol/ids/TrakkonIds.h"
#include "platform/widgets/DialogRunner.h"
#include "tests/cdcommon/CdImage.h"

#include "platform/ControlHost.h"
#include "platform/Services.h"
#include "platform/automation/ComponentRegistry.h"
#include "platform/widgets/ControlDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace automation;
using namespace trakkon;

namespace {

// Runs the command through the shell and collects its standard output until EOF. pclose, as the
// deleter, waits for the process. If popen fails, the loop is skipped and the result is empty.
std::string Run(const std::string& cmd) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[4096];
    size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0)
        out.append(buf, n);
    return out;
}

// FFmpeg decodes the file to raw signed 16-bit little-endian stereo at 44100 Hz, whatever the file
// holds. The bytes are copied into samples, and an odd trailing byte is dropped. A file that
// cannot be decoded gives an empty vector.
std::vector<std::int16_t> Decode(const std::string& file) {
    const std::string raw =
        Run("ffmpeg -v error -i '" + file + "' -f s16le -ac 2 -ar 44100 - 2>/dev/null");
    std::vector<std::int16_t> v(raw.size() / 2);
    std::memcpy(v.data(), raw.data(), v.size() * 2);
    return v;
}

// Prints key=value lines without section wrappers, such as "codec_name=mp3" or
// "sample_rate=44100". Callers search these lines with find.
std::string Probe(const std::string& file, const std::string& entries) {
    return Run("ffprobe -v error -show_entries " + entries + " -of default=noprint_wrappers=1 '" +
               file + "'");
}

// Normalised correlation over the common prefix. Identical signals, or one a positive multiple of
// the other, give 1. A silent side gives 0 instead of dividing by zero.
double Correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

class TrakkonControlTest : public ::testing::Test {
protected:
    // QUINTREL_CD_IMAGES is set to the image's cue file before the control is created, so the
    // image shows up as a drive. The event callback locks the mutex and notifies cv, because
    // events may arrive from the rip thread while a test waits.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        image = cdtest::WriteImage(dir.path().toStdString(), cdtest::MixedDisc());
        setenv("QUINTREL_CD_IMAGES", image.cue.c_str(), 1);
        HRESULT hr = E_FAIL;
        ASSERT_EQ(SelfRegistration::Called, RegisterServer(QUINTREL_TRAKKON_LIBRARY, &hr));
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(S_OK, host.Create(CLSID_Trakkon, [this](DISPID id, std::vector<Variant>& args) {
            std::lock_guard lock(mutex);
            events.emplace_back(id, args);
            cv.notify_all();
        }));
        // The image is the last drive; real drives come first.
        drive = static_cast<short>(Call(DispatchOn(DISPID_CDRoms), DISPID_CDRoms_Count).AsI2() - 1);
        ASSERT_GE(drive, 0);
        // Reads the image's table of contents so that the Tracks collection reflects the mixed
        // disc.
        ASSERT_TRUE(Method(DISPID_RefreshCDRom, {Variant::I2(drive)}).AsBool());
    }
    void TearDown() override {
        // The control is released before the variable is unset, while the image it points to is
        // still named.
        host.Release();
        unsetenv("QUINTREL_CD_IMAGES");
    }

    // A failing HRESULT is recorded as a test failure. The empty Variant is returned so the
    // caller's check fails too instead of crashing.
    Variant Method(DISPID id, std::vector<Variant> args = {}) {
        Variant r;
        EXPECT_EQ(S_OK, host.Call(id, std::move(args), &r)) << id;
        return r;
    }
    ComPtr<IDispatch> DispatchOn(DISPID id) {
        Variant r;
        EXPECT_EQ(S_OK, host.Get(id, &r));
        return ComPtr<IDispatch>(r.AsDispatch());
    }
    // Passes both the method and property-get flags, so one helper serves properties such as Count
    // and methods such as FindSong.
    static Variant Call(const ComPtr<IDispatch>& d, DISPID id, std::vector<Variant> args = {},
                        HRESULT expect = S_OK) {
        Variant r;
        EXPECT_EQ(expect, d->Invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &r)) << id;
        return r;
    }
    int Count(DISPID id) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (auto& e : events)
            n += e.first == id;
        return n;
    }
    // True once at least count events with this id have arrived. Events already recorded count, so
    // a WaitFor for 2 includes an earlier one. False after ms.
    bool WaitFor(DISPID id, int count, int ms) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            int n = 0;
            for (auto& e : events)
                n += e.first == id;
            return n >= count;
        });
    }
    // Runs the event loop (the control's timers) for a while.
    void Pump(int ms) {
        QElapsedTimer t;
        t.start();
        // Each pass handles events for at most 20 ms, so the loop overshoots ms by at most about
        // that.
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Position is 0-based among the disc's tracks. The bitrate index is 11, as in the engine
    // tests. Channel and rate default to Missing, which lets the control pick its own default.
    bool RipMp3(short pos, const std::string& path, Variant channel = Variant::Missing(),
                Variant rate = Variant::Missing()) {
        return Method(DISPID_Rip2MP3,
                      {Variant::I2(pos), Variant::Str(path), Variant::I2(11), Variant::I2(0),
                       Variant::I2(0), Variant::I2(0), channel, rate})
            .AsBool();
    }
    // Ogg rips pass the same 4, 7 and 10 bitrate values as the engine tests.
    bool RipOgg(short pos, const std::string& path, Variant channel = Variant::Missing(),
                Variant rate = Variant::Missing()) {
        return Method(DISPID_Rip2Ogg, {Variant::I2(pos), Variant::Str(path), Variant::I2(4),
                                       Variant::I2(7), Variant::I2(10), channel, rate})
            .AsBool();
    }
    std::string Out(const std::string& name) { return dir.path().toStdString() + "/" + name; }

    QTemporaryDir dir;
    cdtest::CdImage image;
    platform::ControlHost host;
    short drive = 0;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<DISPID, std::vector<Variant>>> events;
};

// The image drive's name is readable, and the next index gives "". Neither collection can be
// assigned. Out of range, the Find calls answer with "", -1 or 0 instead of failing.
TEST_F(TrakkonControlTest, DrivesAndTracksCollections) {
    auto drives = DispatchOn(DISPID_CDRoms);
    EXPECT_EQ("CD: disc.cue (image)",
              Call(drives, DISPID_CDRoms_FindCDRomName, {Variant::I2(drive)}).AsStr());
    EXPECT_EQ("", Call(drives, DISPID_CDRoms_FindCDRomName, {Variant::I2(drive + 1)}).AsStr());
    Variant v;
    EXPECT_EQ(CTL_E_SETNOTSUPPORTED, host.Put(DISPID_CDRoms, Variant::I2(0)));
    EXPECT_EQ(CTL_E_SETNOTSUPPORTED, host.Put(DISPID_Tracks, Variant::I2(0)));

    auto tracks = DispatchOn(DISPID_Tracks);
    ASSERT_EQ(3, Call(tracks, DISPID_Tracks_Count).AsI2());
    // Image order: audio, data, audio.
    const bool audio[] = {true, false, true};
    for (short i = 0; i < 3; ++i) {
        EXPECT_EQ(audio[i], Call(tracks, DISPID_Tracks_FindIsAudio, {Variant::I2(i)}).AsBool());
        EXPECT_EQ(image.starts[i],
                  Call(tracks, DISPID_Tracks_FindStartSector, {Variant::I2(i)}).AsI4());
    }
    EXPECT_FALSE(Call(tracks, DISPID_Tracks_FindIsAudio, {Variant::I2(3)}).AsBool());
    EXPECT_EQ(-1, Call(tracks, DISPID_Tracks_FindStartSector, {Variant::I2(3)}).AsI4());
    EXPECT_EQ(0, Call(tracks, DISPID_Tracks_FindYear, {Variant::I2(3)}).AsI2());
    EXPECT_EQ("", Call(tracks, DISPID_Tracks_FindSong, {Variant::I2(-1)}).AsStr());

    // Item by name (exact bytes) or by 1-based position.
    auto item = [&](Variant key) {
        return ComPtr<IDispatch>(Call(tracks, DISPID_Tracks_Item, {key}).AsDispatch());
    };
    ASSERT_TRUE(item(Variant::Str("03")));
    EXPECT_EQ(image.starts[2], Call(item(Variant::Str("03")), DISPID_Track_StartSector).AsI4());
    // The same pointer comes back by name and by position, so the collection hands out one object
    // per track.
    EXPECT_EQ(item(Variant::Str("03")).Get(), item(Variant::I4(3)).Get());
    EXPECT_EQ("02", Call(item(Variant::I2(2)), DISPID_Track_Name).AsStr());
    EXPECT_FALSE(Call(item(Variant::I2(2)), DISPID_Track_IsAudio).AsBool());
    EXPECT_FALSE(item(Variant::I4(0)));
    // Names match byte for byte, so "3" does not find "03". Positions run from 1 to 3, so 0 and 4
    // give nothing.
    EXPECT_FALSE(item(Variant::Str("3")));
    EXPECT_FALSE(item(Variant::I4(4)));
    EXPECT_FALSE(item(Variant::Str("x")));
    auto firstDrive = ComPtr<IDispatch>(
        Call(drives, DISPID_CDRoms_Item, {Variant::Str("CD: disc.cue (image)")}).AsDispatch());
    ASSERT_TRUE(firstDrive);
    EXPECT_EQ("CD: disc.cue (image)", Call(firstDrive, DISPID_CDRom_Name).AsStr());

    // Tags: SetID3Tag takes the track number.
    auto set = [&](short track) {
        return Method(DISPID_SetID3Tag,
                      {Variant::I2(track), Variant::Str("Artist"), Variant::Str("Album"),
                       Variant::Str("Song"), Variant::Str("Comment"), Variant::Str("Genre"),
                       Variant::I2(9), Variant::I2(1999)})
            .AsBool();
    };
    // SetID3Tag counts tracks from 1. Track 1 shows up at Find position 0, and position 1 stays
    // untagged.
    EXPECT_FALSE(set(0));
    EXPECT_FALSE(set(5));
    EXPECT_TRUE(set(1));
    EXPECT_EQ("Song", Call(tracks, DISPID_Tracks_FindSong, {Variant::I2(0)}).AsStr());
    EXPECT_EQ("Artist", Call(item(Variant::Str("01")), DISPID_Track_Artist).AsStr());
    EXPECT_EQ(1999, Call(tracks, DISPID_Tracks_FindYear, {Variant::I2(0)}).AsI2());
    EXPECT_EQ("", Call(tracks, DISPID_Tracks_FindSong, {Variant::I2(1)}).AsStr());
}

TEST_F(TrakkonControlTest, TrackEnumerator) {
    auto tracks = DispatchOn(DISPID_Tracks);
    Variant r = Call(tracks, DISPID_NEWENUM);
    ASSERT_EQ(VT_UNKNOWN, r.Type());
    ComPtr<IEnumVARIANT> e;
    ASSERT_EQ(S_OK, r.AsUnknown()->QueryInterface(IID_IEnumVARIANT, e.PutVoid()));
    ComPtr<IUnknown> own;
    EXPECT_EQ(S_OK, e->QueryInterface(IID_IEnumTracks, own.PutVoid()));

    auto name = [](const Variant& v) {
        std::vector<Variant> none;
        Variant n;
        v.AsDispatch()->Invoke(DISPID_Track_Name, DISPATCH_PROPERTYGET, none, &n);
        return n.AsStr();
    };
    Variant out[2];
    std::uint32_t fetched = 99;
    // Asking for two items with no place to store the count is refused. After that, Next gives
    // S_OK while it fills every slot and S_FALSE when it fills fewer.
    EXPECT_EQ(E_INVALIDARG, e->Next(2, out, nullptr));
    EXPECT_EQ(S_OK, e->Next(2, out, &fetched));
    EXPECT_EQ(2u, fetched);
    EXPECT_EQ(VT_DISPATCH, out[0].Type());
    EXPECT_EQ("01", name(out[0]));
    EXPECT_EQ("02", name(out[1]));
    EXPECT_EQ(S_FALSE, e->Next(2, out, &fetched));
    EXPECT_EQ(1u, fetched);
    EXPECT_EQ("03", name(out[0]));
    EXPECT_EQ(S_FALSE, e->Next(1, out, &fetched));
    EXPECT_EQ(0u, fetched);

    EXPECT_EQ(S_OK, e->Reset());
    EXPECT_EQ(S_OK, e->Skip(1));
    EXPECT_EQ(S_OK, e->Next(1, out, nullptr));
    EXPECT_EQ("02", name(out[0]));
    ComPtr<IEnumVARIANT> clone;
    // The clone starts where the original stands. The two then move independently, each returning
    // "03" next.
    ASSERT_EQ(S_OK, e->Clone(clone.Put()));
    EXPECT_EQ(S_OK, clone->Next(1, out, &fetched));
    EXPECT_EQ("03", name(out[0]));
    EXPECT_EQ(S_OK, e->Next(1, out, &fetched)); // the original moved on its own
    EXPECT_EQ("03", name(out[0]));
    EXPECT_EQ(S_FALSE, e->Skip(1));

    // The enumerator holds no reference to the collection: once the control
    // and its collections are gone it answers E_UNEXPECTED.
    tracks.Reset();
    host.Release();
    EXPECT_EQ(E_UNEXPECTED, clone->Skip(1));
    EXPECT_EQ(E_UNEXPECTED, clone->Next(1, out, &fetched));
}

TEST_F(TrakkonControlTest, AboutBoxIsShownByTheHost) {
    QStringList shown;
    // The runner records the dialog's title and text and accepts without showing anything. The
    // previous runner is put back afterwards so other tests get the normal behaviour.
    const platform::DialogRunner previous = platform::InstallDialogRunner([&](QDialog& d) {
        shown
            << d.windowTitle()
            << d.findChild<QLabel*>(QString::number(platform::CControlAboutDlg::IDC_TEXT))->text();
        return QDialog::Accepted;
    });
    std::vector<Variant> none;
    EXPECT_EQ(S_OK, host.Dispatch()->Invoke(DISPID_ABOUTBOX, DISPATCH_METHOD, none, nullptr));
    platform::InstallDialogRunner(previous);
    EXPECT_EQ(shown, QStringList({"About Trakkon", "Trakkon Version 1.0"}));
}

// Pumping for 1100 ms gives the control's timer time to post CDRomStatus. Its first argument is
// true while the image is readable. Once the cue is moved away, Refresh still succeeds but lists
// no tracks, and the next status is false.
TEST_F(TrakkonControlTest, DiscStatusAndRefreshWithoutADisc) {
    Pump(1100);
    ASSERT_GE(Count(EVENTID_CDRomStatus), 1);
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(events.back().second.at(0).AsBool());
    }
    std::filesystem::rename(image.cue, image.cue + ".away");
    EXPECT_TRUE(Method(DISPID_RefreshCDRom, {Variant::I2(drive)}).AsBool());
    EXPECT_EQ(0, Call(DispatchOn(DISPID_Tracks), DISPID_Tracks_Count).AsI2());
    {
        std::lock_guard lock(mutex);
        events.clear();
    }
    Pump(1100);
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(EVENTID_CDRomStatus, events.back().first);
        EXPECT_FALSE(events.back().second.at(0).AsBool());
    }
    // DiscTable keeps the last disc read, so the request is accepted, but the
    // drive cannot read the range: the rip ends with RipFailed, not EndRip.
    ASSERT_TRUE(RipMp3(0, Out("none.mp3")));
    ASSERT_TRUE(WaitFor(EVENTID_RipFailed, 1, 30000));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(kRipFailRange, events.back().second.at(0).AsI4());
    }
    EXPECT_EQ(0, Count(EVENTID_EndRip));
    // Image drives answer that play did not start, without events.
    EXPECT_FALSE(Method(DISPID_PlayTrack, {Variant::I2(1)}).AsBool());
    EXPECT_EQ(0, Count(EVENTID_PlayingTrack) + Count(EVENTID_EndPlayTrack));
}

// channelsOut and rateOut are what ffprobe must report for the file.
struct RipCase {
    const char* name;
    bool ogg;
    short pos;
    int channel; // -1: left out
    int rate;    // 0: left out
    int channelsOut, rateOut;
};

class RipTest : public TrakkonControlTest, public ::testing::WithParamInterface<RipCase> {};

// Ripping events must never decrease and must end at 100. The sample comparison runs only for
// stereo 44100 output, because Decode always produces that format. A frame count within 1152, one
// MP3 frame of samples, allows for encoder padding.
TEST_P(RipTest, DecodesToTheTrack) {
    const RipCase& c = GetParam();
    const std::string path = Out(std::string(c.name) + (c.ogg ? ".ogg" : ".mp3"));
    const Variant channel = c.channel < 0 ? Variant::Missing() : Variant::I4(c.channel);
    const Variant rate = c.rate == 0 ? Variant::Missing() : Variant::I4(c.rate);
    ASSERT_TRUE(c.ogg ? RipOgg(c.pos, path, channel, rate) : RipMp3(c.pos, path, channel, rate));
    ASSERT_TRUE(WaitFor(EVENTID_EndRip, 1, 60000));
    EXPECT_EQ(0, Count(EVENTID_RipFailed));
    EXPECT_GT(Count(EVENTID_Ripping), 1);
    {
        std::lock_guard lock(mutex);
        short last = 0;
        for (auto& e : events)
            if (e.first == EVENTID_Ripping) {
                EXPECT_GE(e.second.at(0).AsI2(), last);
                last = e.second.at(0).AsI2();
            }
        EXPECT_EQ(100, last);
    }
    const std::string stream = Probe(path, "stream=codec_name,channels,sample_rate");
    EXPECT_NE(std::string::npos, stream.find(c.ogg ? "codec_name=vorbis" : "codec_name=mp3"))
        << stream;
    EXPECT_NE(std::string::npos, stream.find("channels=" + std::to_string(c.channelsOut)))
        << stream;
    EXPECT_NE(std::string::npos, stream.find("sample_rate=" + std::to_string(c.rateOut))) << stream;
    if (c.channelsOut == 2 && c.rateOut == 44100) {
        const std::vector<std::int16_t> want = image.RangeValues(c.pos);
        const std::vector<std::int16_t> got = Decode(path);
        // Frames are stereo pairs, so they are half the sample counts.
        const long frames = static_cast<long>(got.size() / 2), expected = long(want.size() / 2);
        EXPECT_LE(std::labs(frames - expected), 1152) << frames << " vs " << expected;
        EXPECT_GT(Correlation(want, got), 0.95);
    }
}

// Channel 3 for MP3 and channel 1 for Ogg both produce mono. Channel 0 with Ogg stays stereo. The
// case name is also the test name and the output file's stem.
INSTANTIATE_TEST_SUITE_P(Tracks, RipTest,
                         ::testing::Values(RipCase{"mp3_first", false, 0, -1, 0, 2, 44100},
                                           RipCase{"mp3_third", false, 2, -1, 0, 2, 44100},
                                           RipCase{"ogg_first", true, 0, -1, 0, 2, 44100},
                                           RipCase{"ogg_third", true, 2, 0, 44100, 2, 44100},
                                           RipCase{"mp3_mono_22k", false, 0, 3, 22050, 1, 22050},
                                           RipCase{"ogg_mono_22k", true, 2, 1, 22050, 1, 22050}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrakkonControlTest, TagsReadBackByFfprobe) {
    // Tags track 3, which is position 2 in RipMp3 below. The 7 becomes the file's track number.
    ASSERT_TRUE(Method(DISPID_SetID3Tag,
                       {Variant::I2(3), Variant::Str("The Artist"), Variant::Str("An Album"),
                        Variant::Str("A Song"), Variant::Str("Some words"), Variant::Str("Rock"),
                        Variant::I2(7), Variant::I2(1999)})
                    .AsBool());
    ASSERT_TRUE(RipMp3(2, Out("tagged.mp3")));
    // Refused while the first rip is still running.
    ASSERT_TRUE(RipMp3(0, Out("untagged.mp3")) == false); // busy
    ASSERT_TRUE(WaitFor(EVENTID_EndRip, 1, 60000));
    const std::string tags = Probe(Out("tagged.mp3"), "format_tags");
    for (const char* want : {"title=A Song", "artist=The Artist", "album=An Album", "genre=Rock",
                             "track=7", "date=1999", "comment=Some words"})
        EXPECT_NE(std::string::npos, tags.find(want)) << want << "\n" << tags;
    // ID3v2.3 at the start, ID3v1 at the end.
    std::FILE* f = std::fopen(Out("tagged.mp3").c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char head[4] = {};
    // The ID3 tag opens with "ID3" followed by major version 3. The ID3v1 block takes the last 128
    // bytes and starts with "TAG".
    ASSERT_EQ(4u, std::fread(head, 1, 4, f));
    EXPECT_EQ(0, std::memcmp(head, "ID3\x03", 4));
    std::fseek(f, -128, SEEK_END);
    char tail[3] = {};
    ASSERT_EQ(3u, std::fread(tail, 1, 3, f));
    EXPECT_EQ(0, std::memcmp(tail, "TAG", 3));
    std::fclose(f);

    // Untouched tag records carry the track's own number on the disc (the
    // first track here) and, the year being unknown, no year frame.
    ASSERT_TRUE(RipMp3(0, Out("plain.mp3")));
    ASSERT_TRUE(WaitFor(EVENTID_EndRip, 2, 60000));
    const std::string plain = Probe(Out("plain.mp3"), "format_tags");
    EXPECT_NE(std::string::npos, plain.find("track=1\n")) << plain;
    // FFmpeg names a year frame "date" only when it looks like a year.
    EXPECT_EQ(std::string::npos, plain.find("date=")) << plain;
    EXPECT_EQ(std::string::npos, plain.find("TYER")) << plain;
}

// The image's CD-Text (TITLE and PERFORMER lines, UTF-8) reaches the
// tracks collection and, as the tracks' starting tags, the files: ID3 frames
// for MP3, Vorbis comments for Ogg; a track number set by the host comes
// along, an unknown year never does.
TEST_F(TrakkonControlTest, CdTextOfTheImageTagsTracksAndFiles) {
    QTemporaryDir textDir;
    cdtest::CdImage texted = cdtest::WriteImage(
        textDir.path().toStdString(), {{true, 150, 0, 440}, {true, 150, 0, 660}}, "texted.bin",
        "texted.cue", {"An Album", "The Band", {{"Première chanson", "Singer"}, {"Second", ""}}});
    setenv("QUINTREL_CD_IMAGES", texted.cue.c_str(), 1);
    // The control is recreated so that it picks up the new image variable. The callback is the
    // same as in SetUp.
    host.Release();
    ASSERT_EQ(S_OK, host.Create(CLSID_Trakkon, [this](DISPID id, std::vector<Variant>& args) {
        std::lock_guard lock(mutex);
        events.emplace_back(id, args);
        cv.notify_all();
    }));
    const short textDrive =
        static_cast<short>(Call(DispatchOn(DISPID_CDRoms), DISPID_CDRoms_Count).AsI2() - 1);
    ASSERT_TRUE(Method(DISPID_RefreshCDRom, {Variant::I2(textDrive)}).AsBool());
    auto tracks = DispatchOn(DISPID_Tracks);
    auto find = [&](DISPID id, short pos) { return Call(tracks, id, {Variant::I2(pos)}).AsStr(); };
    EXPECT_EQ("Première chanson", find(DISPID_Tracks_FindSong, 0));
    EXPECT_EQ("Singer", find(DISPID_Tracks_FindArtist, 0));
    EXPECT_EQ("An Album", find(DISPID_Tracks_FindAlbum, 0));
    EXPECT_EQ("Second", find(DISPID_Tracks_FindSong, 1));
    // The second track's performer is empty, so the disc's performer stands in.
    EXPECT_EQ("The Band", find(DISPID_Tracks_FindArtist, 1)); // the disc's performer
    EXPECT_EQ("An Album", find(DISPID_Tracks_FindAlbum, 1));

    ASSERT_TRUE(RipMp3(0, Out("texted.mp3")));
    ASSERT_TRUE(WaitFor(EVENTID_EndRip, 1, 60000));
    const std::string mp3 = Probe(Out("texted.mp3"), "format_tags");
    for (const char* want : {"title=Première chanson", "artist=Singer", "album=An Album"})
        EXPECT_NE(std::string::npos, mp3.find(want)) << want << "\n" << mp3;

    // Sets track 2's tag with empty comment and genre, track number 2 and year 0. The Ogg file
    // must then carry track=2 and no DATE.
    ASSERT_TRUE(Method(DISPID_SetID3Tag,
                       {Variant::I2(2), Variant::Str("The Band"), Variant::Str("An Album"),
                        Variant::Str("Second"), Variant::Str(""), Variant::Str(""), Variant::I2(2),
                        Variant::I2(0)})
                    .AsBool());
    ASSERT_TRUE(RipOgg(1, Out("texted.ogg")));
    ASSERT_TRUE(WaitFor(EVENTID_EndRip, 2, 60000));
    const std::string ogg = Probe(Out("texted.ogg"), "stream_tags");
    // FFmpeg names TRACKNUMBER "track".
    for (const char* want : {"TITLE=Second", "ARTIST=The Band", "ALBUM=An Album", "track=2"})
        EXPECT_NE(std::string::npos, ogg.find(want)) << want << "\n" << ogg;
    EXPECT_EQ(std::string::npos, ogg.find("DATE")) << ogg;
}

TEST_F(TrakkonControlTest, RefusalsDataTrackAndStop) {
    // Empty path, position 3 past the three tracks, -1 and 7 are all refused at once.
    EXPECT_FALSE(RipMp3(0, ""));
    EXPECT_FALSE(RipMp3(3, Out("leadout.mp3")));
    EXPECT_FALSE(RipMp3(-1, Out("neg.mp3")));
    EXPECT_FALSE(RipOgg(7, Out("far.ogg")));

    // The data track: no file, EndRip.
    ASSERT_TRUE(RipMp3(1, Out("data.mp3")));
    ASSERT_TRUE(WaitFor(EVENTID_EndRip, 1, 30000));
    EXPECT_FALSE(std::filesystem::exists(Out("data.mp3")));

    // A long track stopped early: no EndRip, and nothing under the output's name.
    QTemporaryDir longDir;
    // 75 × 120 sectors is a two-minute track, long enough to be stopped partway.
    cdtest::CdImage longImage =
        cdtest::WriteImage(longDir.path().toStdString(), {{true, 75 * 120, 0, 500}});
    // The cue files are separated by a colon. The long image comes last and so becomes the last
    // drive.
    setenv("QUINTREL_CD_IMAGES", (image.cue + ":" + longImage.cue).c_str(), 1);
    host.Release();
    ASSERT_EQ(S_OK, host.Create(CLSID_Trakkon, [this](DISPID id, std::vector<Variant>& args) {
        std::lock_guard lock(mutex);
        events.emplace_back(id, args);
        cv.notify_all();
    }));
    const short longDrive =
        static_cast<short>(Call(DispatchOn(DISPID_CDRoms), DISPID_CDRoms_Count).AsI2() - 1);
    ASSERT_TRUE(Method(DISPID_RefreshCDRom, {Variant::I2(longDrive)}).AsBool());
    {
        std::lock_guard lock(mutex);
        events.clear();
    }
    ASSERT_TRUE(RipMp3(0, Out("stopped.mp3")));
    EXPECT_FALSE(RipOgg(0, Out("second.ogg")));
    // Eject is refused while the rip runs.
    EXPECT_FALSE(Method(DISPID_EjectCD, {Variant::Bool(true)}).AsBool());
    // Stopped once a fifth of the track has been read.
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] {
            return !events.empty() && events.back().first == EVENTID_Ripping &&
                   events.back().second.at(0).AsI2() >= 20;
        }));
    }
    Method(DISPID_StopRip);
    // EjectCD is refused exactly while a rip runs (image drives have no door).
    QElapsedTimer t;
    t.start();
    // Polls Eject until it is accepted, which marks the end of the stopped rip, or until 30 s have
    // passed.
    while (!Method(DISPID_EjectCD, {Variant::Bool(false)}).AsBool() && t.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_LT(t.elapsed(), 30000);
    // Lets any late events arrive before checking that no EndRip came.
    Pump(300);
    EXPECT_EQ(0, Count(EVENTID_EndRip));
    EXPECT_FALSE(std::filesystem::exists(Out("stopped.mp3")));
    for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString()))
        EXPECT_EQ(std::string::npos, e.path().filename().string().find("stopped"))
            << e.path(); // nor under a temporary one
    // A new rip is accepted once the stopped one has ended.
    EXPECT_TRUE(RipMp3(0, Out("again.mp3")));
    // Stopped so that releasing the control in TearDown does not wait for the whole two-minute
    // track.
    Method(DISPID_StopRip);
}

// Image data cut while a track is read, and a disk that fills up: each rip
// ends in bounded time with RipFailed and its reason, and the output folder
// holds nothing of the track.
TEST_F(TrakkonControlTest, CutImageAndFullDiskFailWithTheirReasonAndLeaveNothing) {
    // Both rips are aimed at outDir so that leftovers are easy to see. The long image is again the
    // last drive.
    QTemporaryDir longDir, outDir;
    cdtest::CdImage longImage =
        cdtest::WriteImage(longDir.path().toStdString(), {{true, 75 * 120, 0, 500}});
    setenv("QUINTREL_CD_IMAGES", (image.cue + ":" + longImage.cue).c_str(), 1);
    host.Release();
    ASSERT_EQ(S_OK, host.Create(CLSID_Trakkon, [this](DISPID id, std::vector<Variant>& args) {
        std::lock_guard lock(mutex);
        events.emplace_back(id, args);
        cv.notify_all();
    }));
    const short longDrive =
        static_cast<short>(Call(DispatchOn(DISPID_CDRoms), DISPID_CDRoms_Count).AsI2() - 1);
    auto lastFailure = [&] {
        std::lock_guard lock(mutex);
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->first == EVENTID_RipFailed)
                return std::make_pair(it->second.at(0).AsI4(), it->second.at(1).AsStr());
        return std::make_pair(0, std::string());
    };
    auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    // The data file loses everything after 0:40 while the first seconds are read.
    ASSERT_TRUE(Method(DISPID_RefreshCDRom, {Variant::I2(longDrive)}).AsBool());
    const std::string cutOut = outDir.path().toStdString() + "/Track1.mp3";
    ASSERT_TRUE(RipMp3(0, cutOut));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] {
            return !events.empty() && events.back().first == EVENTID_Ripping;
        }));
    }
    // 75 × 40 sectors leaves 0:40 of the image.
    std::filesystem::resize_file(longImage.data, std::uintmax_t(75) * 40 * cdtest::kSectorBytes);
    ASSERT_TRUE(WaitFor(EVENTID_RipFailed, 1, 60000));
    EXPECT_EQ(kRipFailRead, lastFailure().first);
    // The last sector before the cut cannot be verified against what follows.
    EXPECT_TRUE(lastFailure().second == "Track 1 could not be read at 0:40" ||
                lastFailure().second == "Track 1 could not be read at 0:39")
        << lastFailure().second;
    EXPECT_EQ(0, Count(EVENTID_EndRip));
    EXPECT_TRUE(entries(outDir.path()).isEmpty()) << entries(outDir.path()).join(",").toStdString();

    // A folder on a file system with room for a few kilobytes.
    ASSERT_TRUE(Method(DISPID_RefreshCDRom, {Variant::I2(drive)}).AsBool());
    const QString full = outDir.path() + "/full";
    QDir().mkpath(full);
    // tmpfs with 16 KB is too small for a track, so the encoder's writes fail. Without root, or if
    // the mount fails, the rest of the test is skipped.
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=16k tmpfs '" + full.toStdString() + "'").c_str()) != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    std::ofstream(full.toStdString() + "/Track1.mp3") << "earlier";
    ASSERT_TRUE(RipMp3(0, full.toStdString() + "/Track1.mp3"));
    // Waits for a second RipFailed, since the cut-image rip already posted the first.
    const bool failed = WaitFor(EVENTID_RipFailed, 2, 60000);
    const QStringList left = entries(full);
    // Read before unmounting, because after umount the path shows the folder beneath the small
    // file system.
    const std::string earlier = ::Run("cat '" + full.toStdString() + "/Track1.mp3'");
    if (std::system(("umount '" + full.toStdString() + "'").c_str()) != 0)
        qWarning("the small file system at %s stays mounted", qPrintable(full));
    ASSERT_TRUE(failed);
    EXPECT_EQ(kRipFailWrite, lastFailure().first);
    EXPECT_NE(std::string::npos, lastFailure().second.find("No space left on device"))
        << lastFailure().second;
    // Only the earlier file is left, with its content unchanged.
    EXPECT_EQ(QStringList{"Track1.mp3"}, left);
    EXPECT_EQ("earlier", earlier);
    EXPECT_EQ(0, Count(EVENTID_EndRip));
}

TEST_F(TrakkonControlTest, DestroyDuringARipWaitsForTheThreadWithoutEndRip) {
    ASSERT_TRUE(RipMp3(0, Out("gone.mp3")));
    // Release waits for the rip thread, and no EndRip is delivered, even after Release returns.
    host.Release();
    EXPECT_EQ(0, Count(EVENTID_EndRip));
}

} // namespace
