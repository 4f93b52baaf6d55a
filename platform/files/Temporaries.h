#pragma once
// Temporary files and folders a killed program leaves behind. A kill
// cannot be caught, so each writer holds a lock (flock) on its temporary
// for as long as it writes, and whoever next writes into that folder
// removes the temporaries of its own pattern that no one holds any more.
// Locks end with their process, so a held one is a live writer's.

#include <functional>
#include <string>

namespace files {

// A lock held on a temporary file or folder by its maker; released when
// this ends (or with the process, however it ends).
class HeldLock {
public:
    HeldLock() = default;
    // Locks what fd refers to and keeps fd (taken over; closed at the end).
    explicit HeldLock(int fd);
    // Opens path (a file or a folder) and locks it; empty when it cannot.
    static HeldLock Open(const std::string& path);
    HeldLock(HeldLock&& other) noexcept;
    HeldLock& operator=(HeldLock&& other) noexcept;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

// Removes from folder each entry of ours (by the name test) that is a file
// (or, with folders true, a folder with what it holds) of this user, older
// than minAgeSeconds and locked by no one. The age covers the moment
// between a temporary's creation and its lock. Returns how many were
// removed. Links are never followed.
int SweepStaleTemporaries(const std::string& folder,
                          const std::function<bool(const std::string& name)>& ours,
                          int minAgeSeconds = 60, bool folders = false);

// The writers' name patterns, for their sweeps.
// ".NAME.XXXXXX.part" and ".NAME.XXXXXX.part.EXT" (EXT of letters and
// digits): the media control's and the CD rips' temporaries.
bool IsPartTemporary(const std::string& name);

} // namespace files
