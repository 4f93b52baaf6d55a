/*
 * Implements the flock-based HeldLock and the sweep that removes abandoned temporaries.
 * SweepStaleTemporaries first lists the matching names. For each one it checks owner, age and type
 * with lstat, takes a HeldLock, and deletes the entry while the lock is held; a lock that cannot
 * be taken means a live writer. IsPartTemporary is one such name test.
 */
#include "platform/files/Temporaries.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace files {

HeldLock::HeldLock(int fd) : fd_(fd) {
    // LOCK_NB makes a lock held elsewhere fail at once; the fd is then closed, so Held() reports
    // false.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

HeldLock HeldLock::Open(const std::string& path) {
    // O_NOFOLLOW makes a symbolic link fail to open, so no lock is taken on a link's target;
    // O_RDONLY opens folders as well as files.
    return HeldLock(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
}

HeldLock::HeldLock(HeldLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

HeldLock& HeldLock::operator=(HeldLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

HeldLock::~HeldLock() {
    Release();
}

void HeldLock::Release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int SweepStaleTemporaries(const std::string& folder,
                          const std::function<bool(const std::string& name)>& ours,
                          int minAgeSeconds, bool folders) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    // Names are gathered and the directory closed before any removal, so the listing is not read
    // while entries are being unlinked.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && ours(name))
            names.push_back(name);
    }
    ::closedir(dir);
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = base + name;
        struct stat st {};
        // lstat judges a link as itself; with minAgeSeconds 60, a file last modified 30 seconds
        // ago is skipped.
        if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::getuid() ||
            now - st.st_mtime < minAgeSeconds)
            continue;
        const bool isFolder = S_ISDIR(st.st_mode);
        if (!(S_ISREG(st.st_mode) || (folders && isFolder)))
            continue;
        // Taking the lock proves no live writer holds it; it is kept while
        // the entry goes, so a writer cannot take it up meanwhile.
        HeldLock lock = HeldLock::Open(path);
        if (!lock.Held())
            continue;
        std::error_code ec;
        // remove_all returns how many entries it removed, so any nonzero count counts the folder
        // once.
        if (isFolder ? std::filesystem::remove_all(path, ec) > 0 : ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

namespace {
bool Alnum6(const std::string& s, std::size_t at) {
    if (at + 6 > s.size())
        return false;
    for (std::size_t i = at; i < at + 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}
} // namespace

bool IsPartTemporary(const std::string& name) {
    // 14 is the shortest match, one with a one-character NAME: 1 + 1 + 7 + 5.
    if (name.size() < 14 || name[0] != '.')
        return false;
    // ".NAME.XXXXXX.part" or ".NAME.XXXXXX.part.EXT"
    std::size_t part = name.rfind(".part");
    if (part == std::string::npos)
        return false;
    const std::string tail = name.substr(part + 5);
    if (!tail.empty()) {
        if (tail[0] != '.' || tail.size() < 2 || tail.size() > 6)
            return false;
        for (std::size_t i = 1; i < tail.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(tail[i])))
                return false;
    }
    // Example: in ".song.a1B2c3.part.flac", part is at 12, a dot sits at 5 and six alphanumerics
    // start at 6; part >= 8 keeps part - 7 past the leading dot.
    return part >= 8 && name[part - 7] == '.' && Alnum6(name, part - 6);
}

} // namespace files
