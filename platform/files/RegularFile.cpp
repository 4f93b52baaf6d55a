/*
 * Opens and reads files whose path may name anything on disk. OpenRegularFile opens without
 * blocking, checks the type on the open descriptor with fstat, and only then restores blocking
 * mode. ReadRegularFile opens through it and reads under a byte bound, while Kind words a
 * non-regular type for the messages. Every failure closes the descriptor and leaves a status, plus
 * a message that names the path in quotes.
 */
#include "platform/files/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

std::string Kind(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    // Reached only for a type that none of the tests above name; a regular file gives an empty
    // string.
    return S_ISREG(mode) ? std::string() : "not a regular file";
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

std::string KindOfNonRegular(const std::string& path) {
    struct stat st {};
    // A path that cannot be stat'ed, whether missing or not, yields an empty string, the same as a
    // regular file.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return Kind(st.st_mode);
}

int OpenRegularFile(const std::string& path, OpenStatus& status, std::string& error) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for
    // one; O_NOCTTY: a terminal never becomes ours by being read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        // ENOTDIR covers a path whose parent component is a file, such as /etc/passwd/x.
        if (e == ENOENT || e == ENOTDIR) {
            status = OpenStatus::Missing;
            error = Quoted(path) + " does not exist";
        } else if (e == ENXIO) {
            // A socket, or a FIFO opened for writing elsewhere: never a file.
            status = OpenStatus::NotRegular;
            error = Quoted(path) + " is not a file";
        } else {
            status = OpenStatus::Failed;
            error = Quoted(path) + " cannot be opened: " + std::strerror(e);
        }
        return -1;
    }
    struct stat st {};
    // Checking the descriptor rather than the path means the type tested is that of the object
    // actually opened, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        status = OpenStatus::Failed;
        error = Quoted(path) + " cannot be read: " + std::strerror(e);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        status = OpenStatus::NotRegular;
        error = Quoted(path) + " is " + Kind(st.st_mode) + ", not a file";
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored so that the caller gets an ordinary blocking descriptor, as the
    // header states.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int e = errno;
        ::close(fd);
        status = OpenStatus::Failed;
        error = Quoted(path) + " cannot be read: " + std::strerror(e);
        return -1;
    }
    status = OpenStatus::Ok;
    return fd;
}

OpenStatus ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                           std::string& error) {
    text.clear();
    OpenStatus status = OpenStatus::Ok;
    const int fd = OpenRegularFile(path, status, error);
    if (fd < 0)
        return status;
    struct stat st {};
    // The reported size gives an early refusal: with maxBytes 100, a 150-byte file is refused
    // before any read. If fstat fails, st stays zeroed and only the read loop enforces the bound.
    if (::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        error = Quoted(path) + " is too large (more than " + std::to_string(maxBytes) + " bytes)";
        return OpenStatus::TooLarge;
    }
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            text.clear();
            error = Quoted(path) + " cannot be read: " + std::strerror(e);
            return OpenStatus::Failed;
        }
        if (n == 0)
            break;
        // This catches a file that grows while it is read: the bound is checked before each
        // append, so text never exceeds maxBytes.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            text.clear();
            error =
                Quoted(path) + " is too large (more than " + std::to_string(maxBytes) + " bytes)";
            return OpenStatus::TooLarge;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return OpenStatus::Ok;
}

} // namespace files
