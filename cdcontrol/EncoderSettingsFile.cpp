#include "cdcontrol/EncoderSettingsFile.h"

#include "platform/files/RegularFile.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace trakkon {

namespace {
std::string KeyOf(const std::string& line) {
    return line.substr(0, line.find('='));
}
} // namespace

std::string EncoderSettingsPath(const std::string& controlDir) {
    const std::string shared = controlDir + "encoder.ini";
    if (::access(controlDir.c_str(), W_OK | X_OK) == 0)
        return shared;
    namespace fs = std::filesystem;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    fs::path dir =
        config && config[0] == '/' ? fs::path(config) : fs::path(home ? home : "") / ".config";
    dir /= "Quintrel";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path own = dir / "encoder.ini";
    if (!fs::exists(own, ec) && fs::is_regular_file(shared, ec)) {
        // Copied beside it and linked into place, so that two first uses at
        // once never leave a half-written copy and the first one wins.
        const fs::path temp = dir / ("encoder.ini.seed" + std::to_string(::getpid()));
        if (fs::copy_file(shared, temp, fs::copy_options::overwrite_existing, ec)) {
            fs::create_hard_link(temp, own, ec);
            fs::remove(temp, ec);
        }
    }
    return own.string();
}

bool EncoderSettingsFile::Load() {
    lines_.clear();
    error_.clear();
    std::string text;
    std::string why;
    files::OpenStatus status = files::ReadRegularFile(path_, kMaxBytes, text, why);
    if (status == files::OpenStatus::Missing) {
        // O_EXCL: a name that appeared meanwhile (a FIFO, a link) is never
        // opened through.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::close(fd);
        status = files::ReadRegularFile(path_, kMaxBytes, text, why);
        if (status == files::OpenStatus::Missing)
            status = files::OpenStatus::Ok; // nothing set yet; Set makes the file
    }
    if (status != files::OpenStatus::Ok) {
        error_ = "the encoder settings " + why;
        return false;
    }
    lines_ = ParseLines(text);
    return true;
}

std::vector<std::string> EncoderSettingsFile::ParseLines(const std::string& text) {
    // Lines end in "\n", "\r\n" or a bare "\r", as the file was last
    // written by whichever program.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (line.empty() || line == "[setup]" || line[0] == '#')
            continue;
        lines.push_back(line);
    }
    return lines;
}

bool EncoderSettingsFile::Set(const std::string& key, int value) {
    const std::string entry = key + "=" + std::to_string(value);
    const std::string entryKey = KeyOf(entry);
    bool replaced = false;
    for (std::string& line : lines_) {
        if (KeyOf(line) == entryKey) {
            line = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        lines_.push_back(entry);
    // Written beside the file and renamed over it, so that a reader in
    // another thread or process never sees half a file.
    const std::string temp = path_ + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        out << "\n[setup]\n";
        for (const std::string& line : lines_)
            out << line << "\n";
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path_.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

int EncoderSettingsFile::Get(const std::string& key) const {
    for (const std::string& line : lines_) {
        if (KeyOf(line) != key)
            continue;
        const size_t eq = line.find('=');
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (value.empty())
            return -1;
        return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    }
    return -1;
}

} // namespace trakkon
