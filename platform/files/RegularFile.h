#pragma once
// Reading a file the program did not make: a settings file, a profile, a
// cue sheet, a picture. Such a path may name a folder, a FIFO that would
// block the open for ever, or a device that never ends (/dev/zero). Each
// reader opens through here: the path is opened without waiting
// (O_NONBLOCK), checked to be a regular file on the open descriptor, and
// read with a bound. Plain C++, no Qt, so components link it too.

#include <cstddef>
#include <string>

namespace files {

enum class OpenStatus {
    Ok,
    Missing,    // no file of that name
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // larger than the reader's bound
    Failed,     // any other reason the system gave (permissions, I/O)
};

// Opens path for reading when it is a regular file; the descriptor is in
// blocking mode and closed on exec. -1 otherwise, with the reason in plain
// words ("\"/x\" is a folder, not a file") in error.
int OpenRegularFile(const std::string& path, OpenStatus& status, std::string& error);

// Reads the whole of a regular file of at most maxBytes into text. A file
// that grows past the bound while it is read is refused too.
OpenStatus ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                           std::string& error);

// "a folder", "a pipe (FIFO)", "a device", "a socket": what a path that is
// not a regular file is, for messages. Empty for a regular or missing file.
std::string KindOfNonRegular(const std::string& path);

} // namespace files
