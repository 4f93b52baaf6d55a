#pragma once
// encoder.ini in the control's folder: a "[setup]" header and key=value
// lines, shared with the CD access library and the Ogg output module.

#include <cstddef>
#include <string>
#include <vector>

namespace trakkon {

// The encoder.ini a control in controlDir (ending with "/") uses: the one in
// that folder while the folder takes new files; otherwise a per-user copy in
// $XDG_CONFIG_HOME/Quintrel (~/.config when unset), seeded from the
// folder's copy the first time. Nothing is written under a read-only folder.
std::string EncoderSettingsPath(const std::string& controlDir);

class EncoderSettingsFile {
public:
    explicit EncoderSettingsFile(std::string path) : path_(std::move(path)) {}

    // Reads the lines, creating an empty file when there is none. The header,
    // comment lines ("#...") and empty lines are dropped. False, with the
    // reason in Error(), when the path is not a regular file (a folder, a
    // FIFO, a device), is larger than a settings file can be, or cannot be
    // read; no lines are kept then.
    bool Load();
    const std::string& Error() const { return error_; }

    // The most a settings file may hold.
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    // Replaces the first line with this key, or appends one, and rewrites
    // the file. False when the file could not be rewritten.
    bool Set(const std::string& key, int value);
    // The leading decimal integer of the key's value; -1 when the key is
    // missing or its value is empty.
    int Get(const std::string& key) const;

    const std::vector<std::string>& Lines() const { return lines_; }
    // The lines of a settings file's text, as Load keeps them.
    static std::vector<std::string> ParseLines(const std::string& text);
    // For a file's text given by hand (tests, the fuzzer).
    void SetLines(std::vector<std::string> lines) { lines_ = std::move(lines); }

private:
    std::string path_;
    std::vector<std::string> lines_;
    std::string error_;
};

} // namespace trakkon
