/*
 * Holds one installed pointer per service interface and, when none is installed, hands out a
 * static fallback: boxes printed to standard error, choosers and windows that show nothing, and a
 * real process launcher. The launcher forks and execs each outside program. It learns through a
 * close-on-exec report pipe whether exec succeeded, and it sees the child end through a process
 * descriptor or a 20 ms poll. On request it splits the child's error output into lines. Line and
 * end notices are queued on a private QObject, so none runs after the process object is gone.
 */
#include "platform/Services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

QString ApplicationTitle() {
    return QStringLiteral("Quintrel");
}

bool Headless() {
    return qEnvironmentVariableIsSet("QUINTREL_HEADLESS");
}

namespace {

// What a program without widgets or a desktop session gets.
class FallbackMessages final : public Messages {
public:
    // Answers as if the box's first button were pressed: OK for Ok and OkCancel boxes, Yes for
    // YesNo and YesNoCancel.
    int Show(const QString& text, const QString& caption, Icon, Buttons buttons) override {
        const QString title = caption.isEmpty() ? ApplicationTitle() : caption;
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
        return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? IDOK : IDYES;
    }
};

class FallbackChoosers final : public Choosers {
public:
    // 0 means no folder was accepted and 2 is the file dialog's cancel, the values Choosers
    // documents.
    int RunFolderChooser(CFolderChooser&) override { return 0; }
    int RunFileDialog(CKSFileDialog&) override { return 2; }
};

class FallbackShell final : public Shell {
public:
    bool Open(const QString& target) override {
        std::fprintf(stderr, "[open] %s\n", qPrintable(target));
        return false;
    }
};

class FallbackSystem final : public System {
public:
    bool PowerOff() override { return false; }
};

class FallbackControlWindows final : public ControlWindows {
public:
    bool ShowPropertyPage(const std::string&, std::vector<automation::PropertySetting>&) override {
        return false;
    }
    void ShowAboutBox(const std::string&, const std::string&) override {}
};

// Outside programs are started with fork and exec and watched through a
// process file descriptor. (QProcess starts children through a clone that
// shares the parent's memory until exec, which hides the parent's later
// synchronisation from the thread checker.)
} // namespace

// Every string is stored in bytes_ before any pointer is taken, so later growth of bytes_ cannot
// move buffers that pointers_ refers to; the closing nullptr ends the list as exec requires.
ProcessArgv::ProcessArgv(const QString& program, const QStringList& args) {
    bytes_.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        bytes_.push_back(QFile::encodeName(a));
    for (QByteArray& b : bytes_)
        pointers_.push_back(b.data());
    pointers_.push_back(nullptr);
}

namespace {

class RealProcess final : public Process {
public:
    RealProcess(const QString& program, const QStringList& args, std::function<void()> onFinished,
                std::function<void(const QByteArray&)> onErrorLine = {})
        : onFinished_(std::move(onFinished)), onErrorLine_(std::move(onErrorLine)),
          program_(program) {
        ProcessArgv argv(program, args);
        // A name without a slash is looked up on PATH by execvp; one with a slash, relative or
        // absolute, is run as given by execv.
        const bool searchPath = !program.contains(QLatin1Char('/'));

        // The program's error output, when it is watched; when the pipe
        // cannot be made the program still runs, its errors left as ours.
        int errors[2] = {-1, -1};
        // Only a watched process gets an error pipe; a failed pipe2 leaves both ends at -1, which
        // every later step treats as no pipe.
        if (onErrorLine_ && ::pipe2(errors, O_CLOEXEC) != 0)
            errors[0] = errors[1] = -1;

        int report[2];
        // Close-on-exec means a successful exec closes the child's write end and the parent reads
        // end of file; a failed exec writes errno there first.
        if (::pipe2(report, O_CLOEXEC) != 0) {
            startError_ = errno;
            for (int fd : errors)
                if (fd >= 0)
                    ::close(fd);
            // A report pipe that cannot be made counts as a failed start, and Finish still queues
            // onFinished, so callers always hear an end.
            Finish();
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child: no input, output discarded, errors to ours or watched.
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
            }
            if (errors[1] >= 0)
                ::dup2(errors[1], 2);
            if (searchPath)
                ::execvp(argv.Get()[0], argv.Get());
            else
                ::execv(argv.Get()[0], argv.Get());
            const int e = errno;
            [[maybe_unused]] const ssize_t n = ::write(report[1], &e, sizeof e);
            ::_exit(127);
        }
        // Saved at once, because the close calls below can overwrite errno before pid_ is checked.
        const int forkError = errno;
        ::close(report[1]);
        if (errors[1] >= 0)
            ::close(errors[1]);
        if (errors[0] >= 0) {
            errorFd_ = errors[0];
            ::fcntl(errorFd_, F_SETFL, ::fcntl(errorFd_, F_GETFL) | O_NONBLOCK);
        }
        if (pid_ < 0) {
            startError_ = forkError;
            ::close(report[0]);
            CloseErrors();
            Finish();
            return;
        }
        // The pipe closes on a successful exec; otherwise it carries errno.
        int e = 0;
        ssize_t n;
        do
            n = ::read(report[0], &e, sizeof e);
        while (n < 0 && errno == EINTR);
        ::close(report[0]);
        // A full int means exec failed: the child is already exiting, so it is reaped with a
        // blocking wait, and Reap queues onFinished. A read of zero bytes means exec succeeded.
        if (n == static_cast<ssize_t>(sizeof e)) {
            startError_ = e;
            Reap(true);
            return;
        }
        if (errorFd_ >= 0) {
            errorNotifier_ = std::make_unique<QSocketNotifier>(errorFd_, QSocketNotifier::Read);
            QObject::connect(errorNotifier_.get(), &QSocketNotifier::activated, &context_,
                             [this] { ReadErrors(kReadsPerWake); });
        }
        // pidfd_open, called as a raw syscall, gives a descriptor that becomes readable when the
        // child ends, so Reap runs from the event loop.
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd_ >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(pidfd_, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_,
                             [this] { Reap(false); });
        } else {
            // Kernels without process descriptors: look now and then.
            poll_.setInterval(20);
            QObject::connect(&poll_, &QTimer::timeout, &context_, [this] { Reap(false); });
            poll_.start();
        }
    }
    ~RealProcess() override {
        // A child still running is killed and waited for, so no zombie is left behind.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            Reap(true);
        }
        if (pidfd_ >= 0)
            ::close(pidfd_);
        CloseErrors();
    }
    bool IsRunning() const override { return !finished_; }
    bool Succeeded() const override {
        // Only a real exit with code 0 counts as success; a start error, a signal or a non-zero
        // code counts as failure.
        return finished_ && startError_ == 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }
    QString ErrorText() const override {
        // Checked in order: a start error with its errno text, then death by a signal, else the
        // exit code.
        if (startError_ != 0)
            return QStringLiteral("the program could not be started (%1: %2)")
                .arg(program_, QString::fromLocal8Bit(std::strerror(startError_)));
        if (WIFSIGNALED(status_))
            return QStringLiteral("the program crashed");
        return QStringLiteral("the program ended with exit code %1").arg(WEXITSTATUS(status_));
    }
    void Kill() override {
        if (pid_ > 0 && !exited_)
            ::kill(pid_, SIGKILL);
    }
    void Terminate(int graceMs) override {
        // Blocks the caller for up to graceMs. Each round waits on the pidfd (or sleeps 10 ms),
        // drains the error output and checks for an end. With graceMs 500 the program gets
        // SIGTERM, up to 500 ms of rounds, then SIGKILL and a blocking wait.
        if (pid_ <= 0 || exited_)
            return;
        ::kill(pid_, SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (!exited_ && waited.elapsed() < graceMs) {
            if (pidfd_ >= 0) {
                pollfd p{pidfd_, POLLIN, 0};
                ::poll(&p, 1, static_cast<int>(std::max<qint64>(1, graceMs - waited.elapsed())));
            } else {
                ::usleep(10000);
            }
            // A program cleaning up must not stall on a full error pipe.
            ReadErrors(kReadsPerWake);
            Reap(false);
        }
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            Reap(true);
        }
    }

private:
    // With block false it uses WNOHANG and returns while the child runs. Once the child has ended
    // it records the wait status (0 when waitpid itself failed), stops both watchers, delivers the
    // last unended line and closes the pipe before queuing onFinished, so every line is queued
    // ahead of the end notice.
    void Reap(bool block) {
        if (pid_ <= 0 || exited_)
            return;
        int status = 0;
        pid_t r;
        do
            r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == 0)
            return; // still running
        exited_ = true;
        status_ = r == pid_ ? status : 0;
        if (notifier_)
            notifier_->setEnabled(false);
        poll_.stop();
        // What the program wrote before it ended is in the pipe now; a child
        // of its own still writing there is not waited for.
        ReadErrors(kReadsAtEnd);
        if (!pending_.isEmpty())
            DeliverLine();
        CloseErrors();
        Finish();
    }
    static constexpr int kReadsPerWake = 16, kReadsAtEnd = 64; // of up to 16 KiB each

    // Reads what the pipe holds, at most reads times, splitting it into lines.
    void ReadErrors(int reads) {
        char buffer[16384];
        while (errorFd_ >= 0 && reads-- > 0) {
            const ssize_t n = ::read(errorFd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0 || errno != EAGAIN) { // the pipe ended or failed
                    if (!pending_.isEmpty())
                        DeliverLine();
                    CloseErrors();
                }
                return;
            }
            // Both newline and carriage return end a line, so a display that redraws with "\r"
            // yields one line per redraw. "\r\n" gives a single line because the empty one between
            // them is dropped, and bytes past kMaxErrorLine are dropped until the next line end.
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                if (c == '\n' || c == '\r') {
                    if (!pending_.isEmpty())
                        DeliverLine();
                } else if (pending_.size() < Processes::kMaxErrorLine) {
                    pending_.append(c);
                }
            }
        }
    }
    // Lines reach the caller queued, in order and before the end's
    // notification, and never after this object is gone.
    void DeliverLine() {
        // The callback and the line are copied into the queued call, so clearing pending_ next
        // leaves the queued line intact.
        QMetaObject::invokeMethod(
            &context_, [f = onErrorLine_, line = pending_] { f(line); }, Qt::QueuedConnection);
        pending_.clear();
    }
    void CloseErrors() {
        if (errorNotifier_) { // may be the one calling
            errorNotifier_->setEnabled(false);
            // deleteLater rather than delete, since the notifier may be emitting the signal that
            // led here.
            errorNotifier_.release()->deleteLater();
        }
        if (errorFd_ >= 0)
            ::close(errorFd_);
        errorFd_ = -1;
    }
    void Finish() {
        // Runs at most once, so onFinished is queued at most once per process.
        if (finished_)
            return;
        finished_ = true;
        if (onFinished_)
            QMetaObject::invokeMethod(&context_, onFinished_, Qt::QueuedConnection);
    }

    // Receives every queued line and end notice; when it is destroyed together with this object,
    // Qt discards the calls still queued for it.
    QObject context_;
    std::function<void()> onFinished_;
    std::function<void(const QByteArray&)> onErrorLine_;
    int errorFd_ = -1;
    std::unique_ptr<QSocketNotifier> errorNotifier_;
    QByteArray pending_;
    QString program_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer poll_;
    int status_ = 0;
    int startError_ = 0;
    bool exited_ = false;
    bool finished_ = false;
};

class RealProcesses final : public Processes {
public:
    std::unique_ptr<Process> Start(const QString& program, const QStringList& args,
                                   std::function<void()> onFinished) override {
        return std::make_unique<RealProcess>(program, args, std::move(onFinished));
    }
    std::unique_ptr<Process>
    StartWatched(const QString& program, const QStringList& args, std::function<void()> onFinished,
                 std::function<void(const QByteArray&)> onErrorLine) override {
        return std::make_unique<RealProcess>(program, args, std::move(onFinished),
                                             std::move(onErrorLine));
    }
};

// One static pointer per service type, shared by Get and Swap; null means the fallback is used.
template <class T> T*& Slot() {
    static T* installed = nullptr;
    return installed;
}

template <class T, class Real> T& Get() {
    if (T* s = Slot<T>())
        return *s;
    // The fallback is built on first use when no service is installed and lives until the program
    // exits.
    static Real real;
    return real;
}

// Returns the previous pointer so a test can put it back; nothing is deleted, and the caller keeps
// ownership.
template <class T> T* Swap(T* s) {
    T* previous = Slot<T>();
    Slot<T>() = s;
    return previous;
}

} // namespace

Messages& messages() {
    return Get<Messages, FallbackMessages>();
}
Choosers& choosers() {
    return Get<Choosers, FallbackChoosers>();
}
Shell& shell() {
    return Get<Shell, FallbackShell>();
}
System& system() {
    return Get<System, FallbackSystem>();
}
Processes& processes() {
    return Get<Processes, RealProcesses>();
}
ControlWindows& controlWindows() {
    return Get<ControlWindows, FallbackControlWindows>();
}

Messages* Install(Messages* s) {
    return Swap(s);
}
Choosers* Install(Choosers* s) {
    return Swap(s);
}
Shell* Install(Shell* s) {
    return Swap(s);
}
System* Install(System* s) {
    return Swap(s);
}
Processes* Install(Processes* s) {
    return Swap(s);
}
ControlWindows* Install(ControlWindows* s) {
    return Swap(s);
}

} // namespace platform
