// trakkon-cli: the CD ripping control from the command line, created by
// class id as the CD page creates it.
//
//   trakkon-cli drives
//   trakkon-cli tracks DRIVE
//   trakkon-cli rip DRIVE TRACKPOS OUT.mp3|OUT.ogg|OUT.flac|OUT.wav [--bitrate-pos N]
//               [--vbr-mode N] [--channels N] [--rate HZ] [--ogg MIN NOM MAX]
//   trakkon-cli discid DRIVE
//   trakkon-cli lookup DRIVE
//   trakkon-cli accuraterip DRIVE TRACKPOS [--verify]
//
// The services' addresses, the deadline and the read offset come from the
// per-user cdrip.ini, as for the CD page.

#include "cdpage/DiscInfo.h"
#include "disclookup/LookupConfig.h"
#include "platform/UiPost.h"
#include "wrappers/CTrakkon.h"

#include "platform/ControlHost.h"
#include "platform/automation/ComponentRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace automation;

namespace {

// Set by SIGINT and SIGTERM: the rip is aborted and the program ends through
// its normal path, so no partial output or temporary folder is left.
volatile std::sig_atomic_t interrupted = 0;
// Only sets the flag; the timer in main acts on it on the event-loop thread.
extern "C" void OnSignal(int) {
    interrupted = 1;
}

// Status 64 is the usage-error code used throughout.
int Usage() {
    std::fprintf(stderr, "usage: trakkon-cli drives\n"
                         "       trakkon-cli tracks DRIVE\n"
                         "       trakkon-cli rip DRIVE TRACKPOS OUT.mp3|OUT.ogg|OUT.flac|OUT.wav "
                         "[--bitrate-pos N] [--vbr-mode N] [--channels N] [--rate HZ] "
                         "[--ogg MIN NOM MAX]\n"
                         "       trakkon-cli discid DRIVE\n"
                         "       trakkon-cli lookup DRIVE\n"
                         "       trakkon-cli accuraterip DRIVE TRACKPOS [--verify]\n");
    return 64;
}

// Accepts a whole decimal string only: "12" gives 12, while "", "12x" and values below -32768 or
// above 2147483647 fail.
bool ToInt(const char* text, int& out) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end || v < -32768 || v > 2147483647L)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Case-insensitive on s only, so tail must be lowercase: "OUT.FLAC" matches ".flac".
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

// Text for a RipFailed reason code when the event brings no message of its own.
const char* FailureText(int why) {
    switch (why) {
    case trakkon::kRipFailEncoderLoad:
        return "the encoder library could not be loaded";
    case trakkon::kRipFailEncoderOpen:
        return "the encoder could not open the output file with these settings";
    case trakkon::kRipFailRange:
        return "the drive could not read the track";
    case trakkon::kRipFailRead:
        return "a part of the track could not be read";
    case trakkon::kRipFailWrite:
        return "the output file could not be written";
    default:
        return "unknown failure";
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];

    // The control library is loaded from the folder that holds this program.
    const std::string library =
        QDir(QCoreApplication::applicationDirPath()).filePath("libTrakkon.so").toStdString();
    HRESULT hr = E_FAIL;
    // Registration must both run and report success; either failure ends with status 3.
    if (RegisterServer(library, &hr) != SelfRegistration::Called || Failed(hr)) {
        std::fprintf(stderr, "trakkon-cli: cannot register %s\n", library.c_str());
        return 3;
    }

    // Stays -1 unless an event handler or the interrupt timer sets it; the final return maps -1 to
    // status 5.
    int exitCode = -1;
    int lastPercent = -1;
    // Atomic because the event callback may run off the main thread, while main reads these values
    // after the loop.
    std::atomic<std::uint32_t> sumV1{0}, sumV2{0};
    std::atomic<bool> summed{false};
    platform::ControlHost host;
    // All control events reach this one callback; the handlers that end the run post to the UI
    // thread, so exitCode and app.exit change only there.
    hr = host.Create(trakkon::CLSID_Trakkon, [&](DISPID id, std::vector<Variant>& args) {
        // Ripping and EndRip arrive on the rip thread.
        if (id == trakkon::EVENTID_Ripping && !args.empty()) {
            // Only changed percentages are printed; lastPercent is touched only in this branch, on
            // the rip thread.
            const int percent = args[0].AsI2();
            if (percent != lastPercent) {
                lastPercent = percent;
                std::fprintf(stderr, "Ripping: %d%%\n", percent);
            }
        } else if (id == trakkon::EVENTID_TrackChecksums && args.size() >= 2) {
            sumV1 = static_cast<std::uint32_t>(args[0].AsI4());
            sumV2 = static_cast<std::uint32_t>(args[1].AsI4());
            summed = true;
        } else if (id == trakkon::EVENTID_EndRip) {
            // exitCode is captured by reference and read after app.exec returns.
            platform::PostToUiThread(&app, [&] {
                exitCode = 0;
                app.exit(0);
            });
        } else if (id == trakkon::EVENTID_RipFailed) {
            // why and reason are copied into the posted lambda, since args does not outlive this
            // call.
            const int why = args.empty() ? 0 : args[0].AsI4();
            std::string reason;
            if (args.size() > 1)
                args[1].ToStr(reason);
            platform::PostToUiThread(&app, [&, why, reason] {
                std::fprintf(stderr, "trakkon-cli: rip failed: %s\n",
                             reason.empty() ? FailureText(why) : reason.c_str());
                exitCode = 4;
                app.exit(4);
            });
        }
    });
    if (Failed(hr)) {
        std::fprintf(stderr, "trakkon-cli: cannot create the CD control (0x%08X)\n",
                     static_cast<unsigned>(hr));
        return 3;
    }
    // Wraps the created control; every call below goes through host.
    CTrakkon trakkon(host);

    // Needs no drive, so it runs before the drive argument is read; it prints one index and name
    // per line.
    if (command == "drives" && argc == 2) {
        CCDRomsRef drives = trakkon.GetCDRoms();
        for (short i = 0; i < drives.GetCount(); ++i)
            std::printf("%d\t%s\n", i, drives.FindCDRomName(i).c_str());
        return 0;
    }

    int drive = 0;
    if (argc < 3 || !ToInt(argv[2], drive))
        return Usage();
    // Drive numbers are 0-based indexes into the drive list.
    if (drive < 0 || drive >= trakkon.GetCDRoms().GetCount()) {
        std::fprintf(stderr, "trakkon-cli: no drive %d\n", drive);
        return 2;
    }
    // Refreshed before any track or disc query, so the answers come from the disc now in the
    // drive.
    trakkon.RefreshCDRom(static_cast<short>(drive));

    if (command == "tracks" && argc == 3) {
        CTracksRef tracks = trakkon.GetTracks();
        if (tracks.GetCount() == 0) {
            std::fprintf(stderr, "trakkon-cli: no readable disc in drive %d\n", drive);
            return 2;
        }
        // Positions are 0-based and shown track numbers 1-based: position 0 prints as Track 1.
        for (short i = 0; i < tracks.GetCount(); ++i)
            std::printf("%d\tTrack %d\t%s\t%ld\n", i, i + 1,
                        tracks.FindIsAudio(i) ? "audio" : "data", tracks.FindStartSector(i));
        return 0;
    }

    // Loaded only for commands that need the services or a rip; the read offset is set before the
    // table of contents is taken.
    const disclookup::RipConfig config = disclookup::LoadRipConfig();
    trakkon.SetReadOffset(config.readOffset);
    const disclookup::DiscToc toc = DiscTocOf(trakkon);
    if ((command == "discid" || command == "lookup") && argc == 3) {
        // An empty list of start sectors means there is no readable disc.
        if (toc.starts.empty()) {
            std::fprintf(stderr, "trakkon-cli: no readable disc in drive %d\n", drive);
            return 2;
        }
        if (command == "discid") {
            std::printf("musicbrainz: %s\nfreedb: %s\n", disclookup::MusicBrainzId(toc).c_str(),
                        disclookup::FreedbText(disclookup::FreedbId(toc)).c_str());
            return 0;
        }
        const disclookup::LookupResult found = disclookup::LookUp(toc, config.lookup);
        // The error text, after ": ", is printed only when the lookup gave one.
        if (found.releases.empty()) {
            std::fprintf(stderr, "trakkon-cli: no disc information found%s%s\n",
                         found.error.empty() ? "" : ": ", found.error.c_str());
            return 1;
        }
        for (size_t r = 0; r < found.releases.size(); ++r) {
            const disclookup::ReleaseInfo& info = found.releases[r];
            std::printf("release: %zu\nsource: %s\nid: %s\nalbumartist: %s\nalbum: %s\n", r + 1,
                        info.source.c_str(), info.id.c_str(), info.albumArtist.c_str(),
                        info.album.c_str());
            if (info.year > 0)
                std::printf("year: %d\n", info.year);
            for (size_t t = 0; t < info.tracks.size(); ++t)
                std::printf("title%02zu: %s\nartist%02zu: %s\n", t + 1,
                            info.tracks[t].title.c_str(), t + 1, info.tracks[t].artist.c_str());
        }
        return 0;
    }

    // accuraterip needs DRIVE and TRACKPOS; rip also needs OUT.
    const bool checksumOnly = command == "accuraterip" && argc >= 4;
    if ((command != "rip" || argc < 5) && !checksumOnly)
        return Usage();
    int pos = 0;
    if (!ToInt(argv[3], pos))
        return Usage();
    bool verify = false;
    // The only argument accuraterip takes after the position is --verify, which may be repeated.
    if (checksumOnly) {
        for (int i = 4; i < argc; ++i) {
            if (std::strcmp(argv[i], "--verify") != 0)
                return Usage();
            verify = true;
        }
    }
    // The sums come from a WAV rip into a private folder, removed at the end.
    QTemporaryDir scratch;
    if (checksumOnly && !scratch.isValid()) {
        std::fprintf(stderr, "trakkon-cli: no temporary folder: %s\n",
                     scratch.errorString().toLocal8Bit().constData());
        return 5;
    }
    // The checksum run rips to WAV, so it takes the Rip2Wav branch.
    const std::string out = checksumOnly ? scratch.filePath("track.wav").toStdString() : argv[4];
    const bool ogg = EndsWith(out, ".ogg");
    const bool flac = EndsWith(out, ".flac");
    const bool wav = EndsWith(out, ".wav");
    if (!ogg && !flac && !wav && !EndsWith(out, ".mp3")) {
        std::fprintf(stderr, "trakkon-cli: the output must end in .mp3, .ogg, .flac or .wav\n");
        return 64;
    }
    // channels -1 and rate 0 mean the option was not given; they become Missing below.
    int bitratePos = 11, vbrMode = 0, channels = -1, rate = 0;
    int oggMin = 4, oggNom = 7, oggMax = 10;
    // Starting at argc skips option parsing for accuraterip, whose arguments were checked above.
    for (int i = checksumOnly ? argc : 5; i < argc; ++i) {
        const std::string opt = argv[i];
        // Consumes the next argument on success; --ogg takes three in a row and fails if any is
        // missing or not a number.
        auto value = [&](int& into) { return i + 1 < argc && ToInt(argv[++i], into); };
        bool ok = false;
        if (opt == "--bitrate-pos")
            ok = value(bitratePos);
        else if (opt == "--vbr-mode")
            ok = value(vbrMode);
        else if (opt == "--channels")
            ok = value(channels);
        else if (opt == "--rate")
            ok = value(rate);
        else if (opt == "--ogg")
            ok = value(oggMin) && value(oggNom) && value(oggMax);
        if (!ok)
            return Usage();
    }
    // Missing leaves the choice to the control.
    const Variant channel = channels < 0 ? Variant::Missing() : Variant::I4(channels);
    const Variant frequency = rate <= 0 ? Variant::Missing() : Variant::I4(rate);
    const bool accepted =
        flac  ? trakkon.Rip2Flac(static_cast<short>(pos), out)
        : wav ? trakkon.Rip2Wav(static_cast<short>(pos), out)
        : ogg ? trakkon.Rip2Ogg(static_cast<short>(pos), out, static_cast<short>(oggMin),
                                static_cast<short>(oggNom), static_cast<short>(oggMax), channel,
                                frequency)
              : trakkon.Rip2MP3(static_cast<short>(pos), out, static_cast<short>(bitratePos), 0,
                                static_cast<short>(vbrMode), 0, channel, frequency);
    // The reason is rebuilt from the track count and the position; any other refusal is put down
    // to a rip still running.
    if (!accepted) {
        // The control answers yes or no; the reason is what it checks.
        const short count = trakkon.GetTracks().GetCount();
        std::string why;
        if (count <= 0)
            why = "the disc in drive " + std::to_string(drive) + " has no tracks that can be read";
        else if (pos < 0 || pos >= count)
            why = "there is no track at that position: the disc has " + std::to_string(count) +
                  (count == 1 ? " track (position 0)"
                              : " tracks (positions 0 to " + std::to_string(count - 1) + ")");
        else
            why = "another rip is still running";
        std::fprintf(stderr, "trakkon-cli: the control refused to rip position %d: %s\n", pos,
                     why.c_str());
        return 1;
    }
    // Installed only once a rip is running, so an interrupt before this point ends the program the
    // default way.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Polls the flag every 100 ms on the event loop, so AbortRip runs there rather than in the
    // signal handler.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!interrupted)
            return;
        trakkon.AbortRip();
        std::fprintf(stderr, "trakkon-cli: interrupted; the partial output was removed\n");
        exitCode = 130;
        app.exit(130);
    });
    watch.start(100);
    app.exec();
    // The wrapper is detached before the host it was built on is released.
    trakkon.Detach();
    host.Release();
    // Sums are printed only after a completed rip; if no TrackChecksums event arrived, the track
    // is taken as not audio.
    if (checksumOnly && exitCode == 0) {
        if (!summed) {
            std::fprintf(stderr, "trakkon-cli: the track is not an audio track\n");
            return 1;
        }
        std::printf("v1 %08X v2 %08X\n", sumV1.load(), sumV2.load());
        if (verify) {
            std::vector<std::vector<disclookup::ArEntry>> blocks;
            std::string why;
            const disclookup::ArLookup found =
                disclookup::FetchAccurateRip(toc, config.lookup, blocks, why);
            if (found == disclookup::ArLookup::Failed) {
                std::fprintf(stderr, "trakkon-cli: the database could not be asked: %s\n",
                             why.c_str());
                return 6;
            }
            int confidence = 0;
            // pos indexes the track within the fetched blocks.
            const disclookup::ArVerdict verdict =
                disclookup::VerifyTrack(blocks, static_cast<size_t>(pos), sumV1, sumV2, confidence);
            std::printf("%s\n", disclookup::VerdictText(verdict, confidence).c_str());
        }
    }
    // -1 means the loop ended with no result set.
    return exitCode < 0 ? 5 : exitCode;
}
