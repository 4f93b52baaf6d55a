/*
 * Runs a program with fork and execvp, its stdin on /dev/null and its stdout and stderr in
 * unlinked temporary files, and polls waitpid every 2 ms until it ends or the limit passes. The
 * files are read back from their start afterwards, so output of any size cannot stall the child as
 * a full pipe would. RegisterComponent keeps a process-wide set of paths already registered.
 */
#include "tests/support/RunProgram.h"

#include "platform/automation/ComponentRegistry.h"

#include <QSet>

#include "platform/Services.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {
namespace {

// An unlinked temporary file for one of the child's outputs.
int TempFile() {
    QByteArray name = QFile::encodeName(QDir::tempPath()) + "/quintrel-run-XXXXXX";
    // mkstemp replaces the XXXXXX and opens the file; unlinking it at once leaves it reachable
    // only through fd, so it vanishes when closed.
    const int fd = ::mkstemp(name.data());
    if (fd >= 0)
        ::unlink(name.constData());
    return fd;
}

QByteArray ReadAll(int fd) {
    QByteArray data;
    ::lseek(fd, 0, SEEK_SET);
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        data.append(buf, static_cast<qsizetype>(n));
    return data;
}

} // namespace

int RunProgram(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err,
               int timeoutMs) {
    platform::ProcessArgv argv(program, args);

    const int outFd = TempFile();
    const int errFd = TempFile();
    if (outFd < 0 || errFd < 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execvp(argv.Get()[0], argv.Get());
        ::_exit(127);
    }
    int status = 0;
    bool ended = false;
    if (pid > 0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ended) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            // An error other than EINTR, such as ECHILD, stops the wait with no exit status.
            if (r == pid || (r < 0 && errno != EINTR)) {
                ended = r == pid;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (out)
        *out = ReadAll(outFd);
    if (err)
        *err = ReadAll(errFd);
    ::close(outFd);
    ::close(errFd);
    // A timeout, a failed fork, death by signal and exit code 127 (also the child's code when
    // execvp fails) all give -1.
    if (!ended || !WIFEXITED(status))
        return -1;
    const int code = WEXITSTATUS(status);
    return code == 127 ? -1 : code;
}

int RunProgram(const QString& program, const QStringList& args, QString* out, QString* err) {
    QByteArray o, e;
    const int rc = RunProgram(program, args, &o, &e);
    if (out)
        *out = QString::fromUtf8(o);
    if (err)
        *err = QString::fromUtf8(e);
    return rc;
}

bool RegisterComponent(const QString& libraryPath) {
    // Static for the process: a path once registered returns true without registering again, while
    // a failed path is tried anew on the next call.
    static QSet<QString> registered;
    if (registered.contains(libraryPath))
        return true;
    automation::HRESULT hr = automation::E_FAIL;
    const auto r = automation::RegisterServer(libraryPath.toStdString(), &hr);
    if (r != automation::SelfRegistration::Called || automation::Failed(hr))
        return false;
    registered.insert(libraryPath);
    return true;
}

} // namespace testsupport
