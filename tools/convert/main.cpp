// quintrel-convert: converts files from the command line with the formats
// and runs the audio and video pages use, so a format added once is offered
// by both. See --help.

#include "audio/AudioRun.h"
#include "batch/Numbers.h"
#include "batch/Placement.h"
#include "batch/TaskTable.h"
#include "formats/SourceNames.h"
#include "platform/FileName.h"
#include "platform/FolderPath.h"
#include "platform/Paths.h"
#include "platform/automation/ComponentRegistry.h"
#include "tools/convert/Arguments.h"
#include "tools/convert/Console.h"
#include "tools/convert/FormatChoice.h"
#include "video/VideoRun.h"
#include "wrappers/CFennick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using convert::Arguments;
using convert::Console;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

QString Tool() {
    return QStringLiteral("quintrel-convert");
}

void PrintOut(const QString& text) {
    const QByteArray bytes = platform::FileNameBytes(text);
    if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        std::fputs("quintrel-convert: standard output could not be written\n", stderr);
}

// Prints the reason with a pointer to --help through the console and returns the usage exit code,
// so callers can return it directly.
int UsageError(Console& console, const QString& why) {
    console.Note(QCoreApplication::translate("quintrel-convert", "%1: %2\nTry '%1 --help'.")
                     .arg(Tool(), why));
    return kExitUsage;
}

// The placeholders are filled after translation: %1 is the program name, %2 and %3 are the default
// audio and video output folders, and %4 is the highest --jobs value. The second arg call is
// separate because convert::kMaxJobs is a number.
QString HelpText() {
    return QCoreApplication::translate(
               "quintrel-convert",
               "Usage: %1 --format ID [--set KEY=VALUE]... [--start SECONDS] [--stop SECONDS]\n"
               "           [--output-folder DIR] [--jobs N] [--no-check] FILE...\n"
               "       %1 --list-formats | --help | --version\n"
               "\n"
               "Converts each FILE with the formats and settings of Quintrel's audio and video\n"
               "pages. A folder adds the files in it that the page's folder import takes.\n"
               "\n"
               "  --format ID          the output format: an audio format or a video kind\n"
               "  --set KEY=VALUE      one of the format's settings; may be repeated\n"
               "  --list-formats       lists each format with its settings (default marked *)\n"
               "  --start SECONDS      convert a clip from here (default 0)\n"
               "  --stop SECONDS       ... to here (default: the end of each file)\n"
               "  --output-folder DIR  where the outputs go, made if missing (default:\n"
               "                       %2 for audio,\n"
               "                       %3 for video)\n"
               "  --jobs N             audio files converted at once, 1 to %4 (default: one per\n"
               "                       core); video is written one file at a time\n"
               "  --no-check           do not decode each output back to check it before it is\n"
               "                       put in place (checked by default)\n"
               "  --help, --version\n"
               "\n"
               "Outputs are named as the pages name them; a name an earlier file of the same\n"
               "run took gets \" (2)\". Standard output lists each written file; progress (on a\n"
               "terminal), FILE: checked for each file checked, and failures, as FILE: reason,\n"
               "go to standard error.\n"
               "\n"
               "Exit status: 0 every file converted, 1 some failed, 2 a usage error,\n"
               "130 interrupted (Ctrl+C cancels as the page's Cancel does: no partial output\n"
               "is left under a final name).\n")
        .arg(Tool(), platform::DefaultOutputDir(platform::OutputKind::Audio),
             platform::DefaultOutputDir(platform::OutputKind::Video))
        .arg(convert::kMaxJobs);
}

// Prints the program name and the first line of the installed version file, trimmed, with at most
// 256 bytes read. A file that cannot be opened gives exit code 1 with the file's error text.
int PrintVersion(Console& console) {
    QFile file(platform::InstallDir() + QStringLiteral("/vertxt.ver"));
    if (!file.open(QIODevice::ReadOnly)) {
        console.Note(QCoreApplication::translate("quintrel-convert",
                                                 "%1: the version file %2 cannot be read: %3")
                         .arg(Tool(), file.fileName(), file.errorString()));
        return kExitFailed;
    }
    const QString version = QString::fromUtf8(file.readLine(256)).trimmed();
    PrintOut(QStringLiteral("%1 %2\n").arg(Tool(), version));
    return 0;
}

// Ctrl+C, SIGTERM and SIGHUP cancel the run; the handler only tells the
// event loop through this pipe.
int g_signalPipe[2] = {-1, -1};
// These are the signals that cancel a run; each reaches the pipe as its own number in one byte.
constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Runs in signal context, so it does nothing but a one-byte write. The byte is the signal number,
// read back by the notifier in main to cancel the run and to exit with 128 plus that number.
extern "C" void OnSignal(int sig) {
    const unsigned char byte = static_cast<unsigned char>(sig);
    const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    (void)written; // a full pipe already holds a cancel
}

// Makes the self-pipe non-blocking and close-on-exec, then points each cancel signal at OnSignal
// with an empty mask. The pipe is made first because OnSignal writes to g_signalPipe[1]. Any
// failing step returns false, and main then refuses to convert.
bool InstallSignalHandlers() {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kCancelSignals)
        if (sigaction(sig, &sa, nullptr) != 0)
            return false;
    // A closed standard output is reported by the write, not by a signal
    // that would leave the run's files behind.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// The media control lies beside this program; registered at every start,
// as the program does.
bool RegisterControl(Console& console) {
    // The library path is encoded with QFile::encodeName because the registration call takes a
    // std::string.
    const QString library = platform::InstallDir() + QStringLiteral("/libFennick.so");
    // hr starts as success, and registration counts as failed both when the self-registration
    // entry was not called and when it reported a failing HRESULT.
    automation::HRESULT hr = automation::S_OK;
    if (automation::RegisterServer(QFile::encodeName(library).toStdString(), &hr) !=
            automation::SelfRegistration::Called ||
        automation::Failed(hr)) {
        console.Note(QCoreApplication::translate("quintrel-convert",
                                                 "%1: the media control %2 cannot be registered")
                         .arg(Tool(), library));
        return false;
    }
    return true;
}

// Profile names are kept in the control's order, so index i here is the control's profile i. When
// the control was not created, known stays false and names stays empty.
convert::ControlProfiles ProfilesOf(CFennick& media) {
    convert::ControlProfiles p;
    if (!media.IsCreated())
        return p;
    p.known = true;
    const CFennickProfiles list = media.GetMediaProfiles();
    for (short i = 0, n = list.GetCount(); i < n; ++i)
        p.names << list.NameAt(i);
    return p;
}

// Relative paths are joined to the current folder and cleaned, so "../a.wav" from /home/x becomes
// /home/a.wav; absolute paths are only cleaned.
QString AbsolutePath(const QString& path) {
    return QDir::cleanPath(
        path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

// The sources the FILE arguments name: files as given, and each folder's
// supported files as the folder import takes them.
struct Sources {
    // Absolute paths in argument order, with each folder expanded in place by the names it yields.
    QStringList files;
    // Set when a folder had more names than batch::kMaxFolderNames, or when the total exceeds
    // batch::kTaskSlots; main then refuses the whole run as a usage error.
    bool tooMany = false;
};

// Each argument is stat'ed. A missing path counts one failure and is skipped, a non-folder is
// taken as is without a support check, and a folder contributes the names batch::NamesIn accepts,
// joined to it. audio chooses which source-name test a folder is filtered by.
Sources CollectSources(const QStringList& args, bool audio, Console& console, int* failures) {
    Sources s;
    const auto supported = audio ? &formats::IsAudioSourceName : &formats::IsVideoSourceName;
    for (const QString& arg : args) {
        const QString path = AbsolutePath(arg);
        struct stat st {};
        if (::stat(platform::FileNameBytes(path).constData(), &st) != 0) {
            console.Note(
                QCoreApplication::translate("quintrel-convert", "%1: no such file or folder")
                    .arg(arg));
            ++*failures;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            s.files << path;
            continue;
        }
        bool overflow = false;
        const QStringList names =
            batch::NamesIn(path, supported, batch::kMaxFolderNames, &overflow);
        if (overflow)
            s.tooMany = true;
        // An empty folder is only noted, not counted as a failure, so a run naming only empty
        // folders ends with "nothing to convert" and exit code 1.
        if (names.isEmpty())
            console.Note(QCoreApplication::translate("quintrel-convert",
                                                     "%1: no supported files were found in %2")
                             .arg(Tool(), path));
        // Avoids a double slash when the path already ends in one, which after cleanPath happens
        // only for the root.
        const QString base = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        for (const QString& name : names)
            s.files << base + name;
    }
    // Checked after every argument, so missing files are still reported before the too-many
    // refusal.
    if (s.files.size() > batch::kTaskSlots)
        s.tooMany = true;
    return s;
}

// One input's clip as the clip dialog stores it: the times as given, the
// start 0 and the stop the file's length where one is not given; checked
// against the file's length as the dialog checks them. Empty when no clip
// was asked for; the reason when the clip does not fit the file.
QString ClipOf(CFennick& media, const QString& file, const Arguments& a, QString* start,
               QString* stop) {
    // Cleared first, so a refused or clip-less file leaves both times empty.
    start->clear();
    stop->clear();
    if (a.start.isEmpty() && a.stop.isEmpty())
        return {};
    // The duration is asked for only when a clip is wanted; zero or less is taken as an unreadable
    // file.
    const double total = media.QueryDuration(file);
    if (total <= 0)
        return QCoreApplication::translate("quintrel-convert", "the file cannot be read");
    const QString from = a.start.isEmpty() ? QStringLiteral("0") : a.start;
    // A missing stop becomes the file's length printed with %lf, so 12.5 seconds gives
    // "12.500000".
    const QString to = a.stop.isEmpty() ? QString::asprintf("%lf", total) : a.stop;
    // The start must be below the length, while the stop may equal it. For a 10 s file, --start 10
    // is refused and --stop 10 is taken.
    if (LeadingDecimal(from) >= total)
        return QCoreApplication::translate(
                   "quintrel-convert",
                   "the start time of the clip can't be bigger than the total time "
                   "(%1 s)")
            .arg(total);
    if (LeadingDecimal(to) > total)
        return QCoreApplication::translate(
                   "quintrel-convert",
                   "the stop time of the clip can't be bigger than the total time "
                   "(%1 s)")
            .arg(total);
    *start = from;
    *stop = to;
    // The times are stored as the text given, not as the numbers read from it.
    return {};
}

// The output folder: the given one or the page's, made when missing. Empty
// when it cannot be used (said on the console); usage is set when that is
// the command line's fault.
QString PrepareOutputFolder(const Arguments& a, bool audio, Console& console, bool* usage) {
    // A given folder is made absolute against the current folder; the default comes from the
    // platform for the chosen kind.
    const QString folder = a.outputFolder.isEmpty()
                               ? platform::DefaultOutputDir(audio ? platform::OutputKind::Audio
                                                                  : platform::OutputKind::Video)
                               : AbsolutePath(a.outputFolder);
    *usage = false;
    // Only a malformed path is flagged as usage (exit 2); every other refusal below exits with 1.
    if (platform::CheckFolderPath(folder, true) == platform::kPathMalformed) {
        *usage = true;
        console.Note(QCoreApplication::translate(
                         "quintrel-convert", "%1: the output folder %2 is not a valid folder path")
                         .arg(Tool(), folder));
        return {};
    }
    struct stat st {};
    // An existing path is used only if it is a folder; a file of that name is refused.
    if (::stat(platform::FileNameBytes(folder).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return folder;
        console.Note(QCoreApplication::translate("quintrel-convert",
                                                 "%1: the output folder %2 is not a folder")
                         .arg(Tool(), folder));
        return {};
    }
    // This check is reached only for a path that does not exist. Unless CheckFolderPath with false
    // reports kPathValid, the path is refused; otherwise it is reported as made.
    if (platform::CheckFolderPath(folder, false) != platform::kPathValid) {
        console.Note(QCoreApplication::translate("quintrel-convert",
                                                 "%1: the output folder %2 cannot be made")
                         .arg(Tool(), folder));
        return {};
    }
    console.Note(QCoreApplication::translate("quintrel-convert", "%1: made the output folder %2")
                     .arg(Tool(), folder));
    return folder;
}

} // namespace

// Reads the arguments and answers help, version and the format list without converting. It then
// checks the format and settings before any file is looked at, builds one task per source and runs
// them inside the event loop. The exit code comes from the run's Finished signal or from the
// signal watcher.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Messages and help in the user's language, where a translation exists.
    QTranslator translator;
    // Loads a "quintrel_" translation for the user's locale from the :/i18n resources; without
    // one, the texts as written in the code stay.
    if (translator.load(QLocale(), QStringLiteral("quintrel"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&translator);
    Console console;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << platform::FileNameFromBytes(QByteArray(argv[i]));
    Arguments a;
    QString error;
    // A parse failure is a usage error, returned before anything else is set up.
    if (!convert::ReadArguments(args, &a, &error))
        return UsageError(console, error);
    if (a.action == Arguments::Action::Help) {
        PrintOut(HelpText());
        return 0;
    }
    if (a.action == Arguments::Action::Version)
        return PrintVersion(console);

    // Registered before anything is written, so that a cancel finds it.
    if (a.action == Arguments::Action::Convert && !InstallSignalHandlers()) {
        console.Note(QCoreApplication::translate(
                         "quintrel-convert", "%1: cannot watch for Ctrl+C; nothing was converted")
                         .arg(Tool()));
        return kExitFailed;
    }
    // The format is looked up for every action but required only for Convert, so --list-formats
    // works with no valid format.
    const convert::FormatChoice choice = convert::ChoiceById(a.format);
    if (a.action == Arguments::Action::Convert && !choice.IsValid())
        return UsageError(console, convert::UnknownFormatText(a.format));

    // The control writes every output (and reads every source's length and
    // frame); the video run writes through this one, reporting to the run.
    VideoRun* videoRun = nullptr;
    CFennick media;
    // A failed registration is only noted. The control then stays uncreated, so --list-formats
    // still lists with profiles unknown, while a conversion stops further down.
    if (RegisterControl(console))
        media.Create(CFennick::Events::OnThreadOf(
            &app,
            [&videoRun] {
                // Control events that arrive before the video run exists, or during an audio run,
                // are dropped.
                if (videoRun)
                    videoRun->OnWriteFinished();
            },
            [&videoRun](double position, double total) {
                if (videoRun)
                    videoRun->OnWriteProgress(position, total);
            }));
    // Profiles are read once and shared by the listing and by both task builders.
    const convert::ControlProfiles profiles = ProfilesOf(media);

    if (a.action == Arguments::Action::ListFormats) {
        PrintOut(convert::FormatLines(profiles).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return 0;
    }

    // The settings are checked before any file is looked at.
    AudioTask audioTemplate;
    // Audio settings build one template task that is copied for every source; their notes are only
    // warnings.
    if (choice.audio) {
        QStringList notes;
        if (!convert::MakeAudioTask(*choice.audio, a.settings, profiles, &audioTemplate, &error,
                                    &notes))
            return UsageError(console, error);
        for (const QString& note : notes)
            console.Note(QStringLiteral("%1: %2").arg(Tool(), note));
    } else {
        // Video settings are tried once for a source of unknown frame (0, 0, 0), so a bad key or
        // value is a usage error before any file is looked at. Each source's real task is built
        // again below with its own frame.
        VideoTask probe;
        if (!convert::MakeVideoTask(*choice.video, a.settings, profiles, 0, 0, 0, &probe, &error))
            return UsageError(console, error);
        if (a.jobs > 1)
            console.Note(QCoreApplication::translate(
                             "quintrel-convert",
                             "%1: --jobs does not apply: video is written one file at "
                             "a time")
                             .arg(Tool()));
    }
    // Checked after the settings, so a settings mistake is still reported as a usage error when
    // the control is missing.
    if (!media.IsCreated()) {
        console.Note(QCoreApplication::translate(
                         "quintrel-convert", "%1: the media control is not available; nothing was "
                                             "converted")
                         .arg(Tool()));
        return kExitFailed;
    }

    // Added to the run's own failures when the exit code is chosen.
    int failures = 0; // files refused before the run
    // choice.audio decides how folders are expanded and which default output folder is used; when
    // it is null, choice.video is the valid one.
    const Sources sources = CollectSources(a.files, choice.audio != nullptr, console, &failures);
    if (sources.tooMany)
        return UsageError(console,
                          QCoreApplication::translate("quintrel-convert",
                                                      "too many files: one run takes at most %1")
                              .arg(batch::kTaskSlots));
    bool usage = false;
    const QString outputFolder = PrepareOutputFolder(a, choice.audio != nullptr, console, &usage);
    // usage is true only for a malformed path.
    if (outputFolder.isEmpty())
        return usage ? kExitUsage : kExitFailed;

    // One task per source, as the settings and clip dialogs would add it.
    auto audioTasks = std::make_unique<AudioTaskTable>();
    // Both tables are made, but only the one for the chosen kind is filled and started.
    auto videoTasks = std::make_unique<VideoTaskTable>();
    // Holds the source of each appended task in table order, so a task index from the run's
    // signals finds its file name here.
    QStringList taskSources;
    for (const QString& file : sources.files) {
        // A refused file is reported as FILE: reason and counted, and the loop moves on to the
        // next file.
        const auto refuse = [&](const QString& why) {
            console.Note(QStringLiteral("%1: %2").arg(file, why));
            ++failures;
        };
        if (choice.audio) {
            // Copies the template, whose settings were built once, and adds this file's source and
            // clip.
            AudioTask t = audioTemplate;
            t.sourcePath = file;
            if (const QString why = ClipOf(media, file, a, &t.clipStart, &t.clipStop);
                !why.isEmpty()) {
                refuse(why);
                continue;
            }
            audioTasks->Append(t);
        } else {
            // The dialog starts from the source's own frame, its rate as it
            // shows it (two decimals).
            const float fps = QString::asprintf("%0.2f", media.QueryFrameRate(file)).toFloat();
            VideoTask t;
            // The settings are applied again with this file's frame; a failure here refuses only
            // this file, not the whole run.
            if (!convert::MakeVideoTask(*choice.video, a.settings, profiles,
                                        media.QueryVideoWidth(file), media.QueryVideoHeight(file),
                                        fps, &t, &error)) {
                refuse(error);
                continue;
            }
            t.sourcePath = file;
            // Where the settings named no separate sound source, the video file itself supplies
            // the sound.
            if (t.audioSource.isEmpty())
                t.audioSource = file;
            // The video clip and the sound clip are each checked against their own file's length,
            // so a sound source too short for the clip refuses the file.
            if (const QString why = ClipOf(media, file, a, &t.videoClipStart, &t.videoClipStop);
                !why.isEmpty()) {
                refuse(why);
                continue;
            }
            if (const QString why =
                    ClipOf(media, t.audioSource, a, &t.audioClipStart, &t.audioClipStop);
                !why.isEmpty()) {
                refuse(QCoreApplication::translate("quintrel-convert", "the sound source %1: %2")
                           .arg(t.audioSource, why));
                continue;
            }
            videoTasks->Append(t);
        }
        // Added only after a task was appended, which keeps the indices aligned with the table.
        taskSources << file;
    }
    if (taskSources.isEmpty()) {
        // The note appears only when nothing was refused; otherwise the refusals already explain
        // exit code 1.
        if (failures == 0)
            console.Note(QCoreApplication::translate("quintrel-convert", "%1: nothing to convert")
                             .arg(Tool()));
        return kExitFailed;
    }

    // Held through the base class; Start is called on the concrete type further down, with the
    // matching table.
    std::unique_ptr<batch::BatchRun> run;
    if (choice.audio) {
        auto audioRun = std::make_unique<AudioRun>();
        audioRun->SetParallelTasks(a.jobs);
        run = std::move(audioRun);
    } else {
        auto ownRun = std::make_unique<VideoRun>(media);
        // Lets the control's callbacks reach this run; it is cleared before the control is
        // released.
        videoRun = ownRun.get();
        run = std::move(ownRun);
    }
    run->SetCheckOutputs(a.check);

    // Holds the signal number; a nonzero value also marks that a cancel is already under way.
    int interrupted = 0; // the signal that cancelled the run
    bool outputClosed = false;
    QObject::connect(run.get(), &batch::BatchRun::TaskStarted, [&](int index, int count) {
        console.TaskStarted(index, count, QFileInfo(taskSources.value(index)).fileName());
    });
    QObject::connect(run.get(), &batch::BatchRun::TaskProgress,
                     [&](int index, int percent) { console.TaskMoved(index, percent); });
    QObject::connect(run.get(), &batch::BatchRun::TaskFailed, [&](int index, const QString& why) {
        console.Note(QStringLiteral("%1: %2").arg(taskSources.value(index), why));
    });
    QObject::connect(run.get(), &batch::BatchRun::TaskFinished, [&](int index, bool ok) {
        console.TaskEnded(index);
        // The "checked" line is written only for tasks that succeeded and were checked.
        if (ok && run->WasChecked(index))
            console.Note(QCoreApplication::translate("quintrel-convert", "%1: checked")
                             .arg(taskSources.value(index)));
        // The output's path goes to standard output through the console. If that fails, the run is
        // cancelled, and outputClosed makes this happen only once.
        if (ok && !console.Result(run->OutputOf(index)) && !outputClosed) {
            // Nobody would learn what is written from here on.
            outputClosed = true;
            console.Note(QCoreApplication::translate("quintrel-convert",
                                                     "%1: standard output is closed; cancelling")
                             .arg(Tool()));
            run->Cancel();
        }
    });
    QObject::connect(run.get(), &batch::BatchRun::Finished, [&](const batch::Outcome& outcome) {
        for (const batch::Renamed& r : outcome.renamed)
            console.Note(
                QCoreApplication::translate("quintrel-convert",
                                            "%1: %2 was taken by an earlier file of this run; "
                                            "written as %3")
                    .arg(Tool(), QFileInfo(r.wanted).fileName(), QFileInfo(r.given).fileName()));
        // Two refused files with no run failures still give 1; only a run with no failures at all
        // gives 0.
        int code = failures + static_cast<int>(outcome.failures.size()) > 0 ? kExitFailed : 0;
        if (outcome.cancelled)
            code = interrupted ? 128 + interrupted : kExitFailed;
        app.exit(code);
    });

    // Reads the pipe OnSignal writes, on the event loop's thread, where the run can be cancelled
    // safely between events.
    QSocketNotifier signalWatch(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalWatch, &QSocketNotifier::activated, [&] {
        unsigned char sig = 0;
        // The read end is non-blocking, so a wakeup with no byte returns without acting.
        if (::read(g_signalPipe[0], &sig, 1) != 1)
            return;
        if (interrupted) {
            // Asked again while cancelling: end now, as the signal would.
            std::signal(sig, SIG_DFL);
            std::raise(sig);
            return;
        }
        interrupted = sig;
        console.Note(QStringLiteral("%1: interrupted; cancelling").arg(Tool()));
        // Before the timer has started the run, there is nothing to cancel, so the loop ends at
        // once and the start below never runs.
        if (run->IsRunning())
            run->Cancel(); // Finished follows
        else
            app.exit(128 + sig);
    });

    // Started inside the loop, so that a run ending at once can end it.
    QTimer::singleShot(0, &app, [&] {
        // A signal caught before the loop got here has already ended it, so the run is not
        // started.
        if (interrupted)
            return;
        if (choice.audio)
            static_cast<AudioRun&>(*run).Start(*audioTasks, outputFolder);
        else
            static_cast<VideoRun&>(*run).Start(*videoTasks, outputFolder);
    });
    // Returns the code given to app.exit by Finished or by the signal watcher.
    const int code = app.exec();
    // The run goes before the control it writes through.
    run.reset();
    // Cleared so that no late control event reaches the destroyed run.
    videoRun = nullptr;
    // Released last, after the run that writes through it.
    media.Release();
    return code;
}
