// fennick-cli: the media control from the command line, created through the
// component registry the way a page creates it.

#include "components/fennick/ids/FennickIds.h"
#include "platform/automation/ComponentRegistry.h"
#include "wrappers/CFennick.h"

#include "platform/FileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Every argument error in main returns through here, so a wrong invocation always exits with
// status 2 and a failed operation exits with 1.
int Usage() {
    std::fputs("usage:\n"
               "  fennick-cli duration FILE\n"
               "  fennick-cli info FILE\n"
               "  fennick-cli list profiles|vcodecs|acodecs\n"
               "  fennick-cli wave IN OUT CHANNELS RATE BYTES [START STOP]\n"
               "  fennick-cli wma IN OUT PROFILE [START STOP]\n"
               "  fennick-cli audio IN OUT flac|opus|m4a VALUE [START STOP]\n"
               "  fennick-cli video IN OUT KIND [--width W] [--height H] [--fps F] [--fit 0|2|3]\n"
               "      [--vcodec I] [--acodec I] [--mpeg-kbps K] [--mpeg2] [--vbr] [--profile I]\n"
               "      [--prx FILE] [--audio FILE] [--start S] [--stop E] [--audio-start S]\n"
               "      [--audio-stop E] [--overlay BMP] [--quality CRF] [--preset P]\n"
               "      [--sound-kbps K]\n",
               stderr);
    return 2;
}

// Accepts the text only when strtod consumed all of it. An empty string fails because end stays at
// text, and "1.5s" fails because 's' is left over.
bool Number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Parses base 10 only, with the same whole-string rule: "0x10" stops after the "0" and is
// rejected.
bool Integer(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

// The argument as an absolute path, its bytes kept as they are even when
// they are not UTF-8.
QString Absolute(const char* path) {
    // A relative path gets the working directory and a '/' put in front. "." and ".." are left in
    // place. If getcwd fails, for example on a directory path longer than the 4096-byte buffer,
    // the relative bytes pass through unchanged.
    QByteArray bytes(path);
    if (!bytes.startsWith('/')) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            bytes = QByteArray(cwd) + '/' + bytes;
    }
    return platform::FileNameFromBytes(bytes);
}

// SIGINT, SIGTERM and SIGHUP during a write abort it through the control,
// which removes its temporary file, and then end the program by the same
// signal. The handler only passes the signal on to the event loop; outside a
// write it ends the program at once.
int g_signalPipe[2] = {-1, -1};
// main sets this just before each Write call and Wait clears it. It is volatile sig_atomic_t
// because the handler reads it asynchronously.
volatile std::sig_atomic_t g_writing = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler only writes one byte to the pipe, so the abort itself runs later in the event loop.
// If that write fails (a full non-blocking pipe, or no pipe at all), the default action is
// restored and the signal re-raised. The process then dies by that signal rather than returning an
// exit code.
extern "C" void OnSignal(int sig) {
    if (g_writing) {
        const unsigned char byte = static_cast<unsigned char>(sig);
        if (::write(g_signalPipe[1], &byte, 1) == 1)
            return;
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallSignalHandlers() {
    // The pipe is non-blocking so the write in the handler can never stall. If the pipe cannot be
    // made, no handler is installed and the three signals keep their default action.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Zero-initialised, so sa_flags is 0.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kCleanupSignals)
        sigaction(sig, &sa, nullptr);
}

// Registers the control that lies beside this program, as the program does
// at every start.
bool RegisterControl() {
    // The library is looked up next to the executable, which needs the QCoreApplication created at
    // the top of main.
    const QString library = QDir(QCoreApplication::applicationDirPath()).filePath("libFennick.so");
    automation::HRESULT hr = automation::S_OK;
    // Success needs both that the self-registration entry point was called and that the HRESULT it
    // reported is not a failure.
    if (automation::RegisterServer(library.toStdString(), &hr) !=
            automation::SelfRegistration::Called ||
        automation::Failed(hr)) {
        std::fprintf(stderr, "fennick-cli: cannot register %s\n", qPrintable(library));
        return false;
    }
    return true;
}

// Runs a started write to its end, printing progress; the exit code.
int Wait(CFennick& control, QEventLoop& loop, bool started) {
    // When the write never started, the flag is cleared so that a later signal kills the program
    // directly instead of waiting on a loop that is not running.
    if (!started) {
        g_writing = 0;
        std::fprintf(stderr, "fennick-cli: the write did not start: %s\n",
                     qPrintable(control.GetLastError()));
        return 1;
    }
    // The notifier lives only for the duration of this call. It turns the byte written by OnSignal
    // into a callback on the event loop, where calling into the control is allowed.
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&control] {
        unsigned char sig = 0;
        if (::read(g_signalPipe[0], &sig, 1) != 1)
            return;
        // The abort comes before the re-raise so the control can clean up before the default
        // action ends the process. The newline closes the progress line that uses '\r'.
        control.AbortWrite();
        std::fputc('\n', stderr);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    });
    // Returns when writeFinished, wired in main, calls loop.quit().
    loop.exec();
    // Cleared before reporting, so a signal that arrives after the write has ended terminates
    // immediately.
    g_writing = 0;
    std::fputc('\n', stderr);
    // The outcome of the write is judged only by whether the control recorded an error text, not
    // by any return value.
    const QString error = control.GetLastError();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "fennick-cli: the write failed: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before RegisterControl (applicationDirPath) and before any QEventLoop.
    QCoreApplication app(argc, argv);
    // Every command takes at least one argument after its name.
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    // Registration has to happen before control.Create, or the control cannot be created.
    if (!RegisterControl())
        return 1;

    InstallSignalHandlers();
    QEventLoop loop;
    CFennick control;
    CFennick::Events events;
    // Wait depends on this callback to leave loop.exec(). Without it a write would never return.
    events.writeFinished = [&loop] { loop.quit(); };
    // The '\r' rewrites one status line; the flush makes each update show at once.
    events.writeProgress = [](double position, double total) {
        std::fprintf(stderr, "\r%.1f / %.1f s", position, total);
        std::fflush(stderr);
    };
    if (automation::Failed(control.Create(events))) {
        std::fputs("fennick-cli: cannot create the media control\n", stderr);
        return 1;
    }

    // A file that cannot be read: the control's reason, in its words.
    const auto unreadable = [&control] {
        std::fprintf(stderr, "fennick-cli: %s\n", qPrintable(control.GetLastError()));
        return 1;
    };
    if (command == "duration") {
        // The duration is printed even when it is not positive, and a non-positive value is then
        // reported as unreadable with exit code 1.
        const double d = control.QueryDuration(Absolute(argv[2]));
        std::printf("%.6f\n", d);
        return d > 0 ? 0 : unreadable();
    }
    if (command == "info") {
        const QString file = Absolute(argv[2]);
        const double d = control.QueryDuration(file);
        // Prints width, height, frame rate and duration on one line, but success is decided by the
        // duration alone.
        std::printf("%d %d %.6f %.6f\n", control.QueryVideoWidth(file),
                    control.QueryVideoHeight(file), control.QueryFrameRate(file), d);
        return d > 0 ? 0 : unreadable();
    }
    if (command == "list") {
        const std::string what = argv[2];
        if (what == "profiles") {
            const CFennickProfiles list = control.GetMediaProfiles();
            // The printed index is the value later passed as the wma PROFILE or as --profile.
            for (short i = 0; i < list.GetCount(); ++i)
                std::printf("%d %s\n", i, qPrintable(list.NameAt(i)));
            return 0;
        }
        if (what == "vcodecs" || what == "acodecs") {
            const CFennickCompressors list =
                what == "vcodecs" ? control.GetVideoCompressors() : control.GetAudioCompressors();
            for (short i = 0; i < list.GetCount(); ++i)
                std::printf("%d %s\n", i, qPrintable(list.NameAt(i)));
            return 0;
        }
        // Any list target other than the three names is a usage error.
        return Usage();
    }
    if (command == "wave") {
        long channels = 0, rate = 0, bytes = 0;
        double start = 0, stop = 0;
        // argc 7 is "wave IN OUT CHANNELS RATE BYTES"; argc 9 adds START STOP. For example, "wave
        // a.mp3 b.wav 2 44100 2" has argc 7, so start and stop stay 0.
        if ((argc != 7 && argc != 9) || !Integer(argv[4], channels) || !Integer(argv[5], rate) ||
            !Integer(argv[6], bytes) ||
            (argc == 9 && (!Number(argv[7], start) || !Number(argv[8], stop))))
            return Usage();
        // Inputs from any earlier setup are dropped before the new one is set.
        control.ClearInputs();
        control.SetAudioInput(Absolute(argv[2]), start, stop);
        // Set before the Write call so a signal arriving while the write starts is already routed
        // through the pipe.
        g_writing = 1;
        return Wait(control, loop,
                    control.WriteWaveFile(Absolute(argv[3]), static_cast<short>(channels), rate,
                                          static_cast<short>(bytes)));
    }
    if (command == "wma") {
        long profile = 0;
        double start = 0, stop = 0;
        // argc 5 means no range; argc 7 adds START STOP as argv[5] and argv[6].
        if ((argc != 5 && argc != 7) || !Integer(argv[4], profile) ||
            (argc == 7 && (!Number(argv[5], start) || !Number(argv[6], stop))))
            return Usage();
        control.ClearInputs();
        control.SetAudioInput(Absolute(argv[2]), start, stop);
        control.SetMediaProfileIndex(static_cast<short>(profile));
        g_writing = 1;
        return Wait(control, loop, control.WriteMediaAudioFile(Absolute(argv[3])));
    }
    if (command == "audio") {
        long value = 0;
        double start = 0, stop = 0;
        // VALUE must be an integer for every kind; how it is interpreted is left to
        // WriteAudioFile.
        if ((argc != 6 && argc != 8) || !Integer(argv[5], value) ||
            (argc == 8 && (!Number(argv[6], start) || !Number(argv[7], stop))))
            return Usage();
        const std::string kind = argv[4];
        // An unrecognised kind name maps to -1, which the next check turns into a usage error.
        const int audioKind = kind == "flac"   ? fennick::kAudioFlac
                              : kind == "opus" ? fennick::kAudioOpus
                              : kind == "m4a"  ? fennick::kAudioM4a
                                               : -1;
        if (audioKind < 0)
            return Usage();
        control.ClearInputs();
        control.SetAudioInput(Absolute(argv[2]), start, stop);
        g_writing = 1;
        return Wait(
            control, loop,
            control.WriteAudioFile(Absolute(argv[3]), static_cast<short>(audioKind), value));
    }
    if (command == "video") {
        long kind = 0;
        // KIND is the numeric output kind compared against the fennick constants below.
        if (argc < 5 || !Integer(argv[4], kind))
            return Usage();
        double start = 0, stop = 0, audioStart = 0, audioStop = 0, fps = 0;
        // A vcodec or acodec of -1 means "not given" and keeps that compressor off in the AVI
        // branch.
        long width = 0, height = 0, fit = 2, vcodec = -1, acodec = -1, kbps = 0, profile = -1;
        long quality = -1, soundKbps = 0;
        QString preset;
        bool mpeg2 = false, vbr = false;
        QString prx, audio, overlay;
        // Options are read from argv[5] on. The two flags take no value; every other option
        // consumes the next argument, so a value-taking option in last place, such as a trailing
        // "--width", is a usage error.
        for (int i = 5; i < argc; ++i) {
            const std::string opt = argv[i];
            const bool hasValue = i + 1 < argc;
            bool ok = true;
            if (opt == "--mpeg2")
                mpeg2 = true;
            else if (opt == "--vbr")
                vbr = true;
            else if (!hasValue)
                return Usage();
            else if (opt == "--width")
                ok = Integer(argv[++i], width);
            else if (opt == "--height")
                ok = Integer(argv[++i], height);
            else if (opt == "--fps")
                ok = Number(argv[++i], fps);
            else if (opt == "--fit")
                ok = Integer(argv[++i], fit);
            else if (opt == "--vcodec")
                ok = Integer(argv[++i], vcodec);
            else if (opt == "--acodec")
                ok = Integer(argv[++i], acodec);
            else if (opt == "--mpeg-kbps")
                ok = Integer(argv[++i], kbps);
            else if (opt == "--profile")
                ok = Integer(argv[++i], profile);
            else if (opt == "--prx")
                prx = Absolute(argv[++i]);
            else if (opt == "--audio")
                audio = Absolute(argv[++i]);
            else if (opt == "--overlay")
                overlay = Absolute(argv[++i]);
            else if (opt == "--start")
                ok = Number(argv[++i], start);
            else if (opt == "--stop")
                ok = Number(argv[++i], stop);
            else if (opt == "--audio-start")
                ok = Number(argv[++i], audioStart);
            else if (opt == "--audio-stop")
                ok = Number(argv[++i], audioStop);
            else if (opt == "--quality")
                ok = Integer(argv[++i], quality);
            else if (opt == "--preset")
                preset = QString::fromLocal8Bit(argv[++i]);
            else if (opt == "--sound-kbps")
                ok = Integer(argv[++i], soundKbps);
            else
                return Usage();
            // A value that fails Number or Integer, such as "--fps 25x", ends in a usage error.
            if (!ok)
                return Usage();
        }
        control.ClearInputs();
        // Only the settings of the branch matching kind are applied; options meant for other kinds
        // are parsed but ignored.
        control.SetOutputKind(kind);
        // Custom MPEG always gets an audio rate of 224. The video rate is set only when
        // --mpeg-kbps is positive, and the VBR level is set only when --vbr is given.
        if (kind == fennick::kCustomMpeg) {
            control.SetCustomMpegType(mpeg2 ? 1 : 0);
            control.SetMpegAudioKbps(224);
            if (kbps > 0)
                control.SetMpegVideoKbps(kbps);
            control.SetOutputWidth(static_cast<short>(width));
            control.SetOutputHeight(static_cast<short>(height));
            control.SetMpegVbrOn(vbr);
            if (vbr)
                control.SetMpegVbrLevel(90);
        } else if (kind == fennick::kAvi) {
            control.SetOutputWidth(static_cast<short>(width));
            control.SetOutputHeight(static_cast<short>(height));
            control.SetOutputFrameRate(static_cast<float>(fps));
            control.SetVideoCompressorOn(vcodec >= 0);
            control.SetAudioCompressorOn(acodec >= 0);
            if (vcodec >= 0)
                control.SetVideoCompressorIndex(static_cast<short>(vcodec));
            if (acodec >= 0)
                control.SetAudioCompressorIndex(static_cast<short>(acodec));
        } else if (kind >= fennick::kMp4H264 && kind <= fennick::kWebmAv1) {
            control.SetOutputWidth(static_cast<short>(width));
            control.SetOutputHeight(static_cast<short>(height));
            control.SetOutputFrameRate(static_cast<float>(fps));
            control.SetVideoQuality(quality);
            control.SetVideoPreset(preset);
            control.SetSoundKbps(soundKbps);
        } else if (kind == fennick::kWmv) {
            if (!prx.isEmpty())
                control.SetMediaProfileFile(prx);
            else
                control.SetMediaProfileIndex(static_cast<short>(profile));
        }
        // The video input is set after the output settings; fit is narrowed to short.
        control.SetVideoInput(Absolute(argv[2]), start, stop, static_cast<short>(fit));
        if (!audio.isEmpty())
            control.SetAudioInput(audio, audioStart, audioStop);
        if (!overlay.isEmpty()) {
            // The return value is not examined; failure is detected through the control's last
            // error text, and the write is then skipped.
            control.OverlayPicture(overlay, 5, 5, 0xFFFFFF, 80);
            if (!control.GetLastError().isEmpty()) {
                std::fprintf(stderr, "fennick-cli: %s\n", qPrintable(control.GetLastError()));
                return 1;
            }
        }
        g_writing = 1;
        return Wait(control, loop, control.WriteVideoFile(Absolute(argv[3])));
    }
    // An unknown command name is a usage error.
    return Usage();
}
