/*
 * Turns FFmpeg error codes into plain sentences about the file. PlainAvError maps well-known codes
 * to fixed texts, falls back to strerror for codes that carry an errno value, and to AvError for
 * the rest. The other functions add context before they delegate to it: the failing step, the
 * file's first bytes, or the last packet error.
 */
#include "components/fennick/PlainErrors.h"

#include "components/fennick/MediaProbe.h"
#include "platform/files/RegularFile.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace fennick {

std::string PlainAvError(int code) {
    switch (code) {
    case AVERROR_EOF:
        return "the file ends early";
    case AVERROR_INVALIDDATA:
        return "the file is damaged or is not what its name says";
    case AVERROR_PATCHWELCOME:
        return "this kind of file is not supported";
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_DEMUXER_NOT_FOUND:
        return "this kind of file is not supported";
    case AVERROR_ENCODER_NOT_FOUND:
    case AVERROR_MUXER_NOT_FOUND:
        return "this output format cannot be written here";
    case AVERROR_EXIT:
        return "it was stopped";
    case AVERROR(EINVAL):
        return "the file cannot be read with these settings";
    case AVERROR(ENOMEM):
        return "there is not enough memory";
    default:
        break;
    }
    // AVERROR(e) is -e, so a small negative code is an errno value.
    if (code < 0 && code > -4096)
        return std::strerror(-code); // the system's own words (No space left on device)
    return AvError(code);
}

std::string PlainFailure(const char* what, int code) {
    const std::string step = what;
    // rfind with position 0 is a prefix test; EINVAL while setting up a stream is reported as a
    // file that cannot be read as that kind of stream.
    if (code == AVERROR(EINVAL) && step.rfind("cannot set up the video", 0) == 0)
        return "the file cannot be read as video";
    if (code == AVERROR(EINVAL) && step.rfind("cannot set up the audio", 0) == 0)
        return "the file's sound cannot be read";
    if (step.rfind("cannot decode the", 0) == 0 || step == "video filters" ||
        step == "audio filters")
        return "the file cannot be decoded: " + PlainAvError(code);
    return step + ": " + PlainAvError(code);
}

std::string PlainOpenFailure(const std::string& path, int code) {
    std::string head;
    // Only these two codes are worth a look at the file's first bytes; for any other code head
    // stays empty.
    if (code == AVERROR_PATCHWELCOME || code == AVERROR_INVALIDDATA) {
        files::OpenStatus status = files::OpenStatus::Ok;
        std::string ignored;
        const int fd = files::OpenRegularFile(path, status, ignored);
        if (fd >= 0) {
            char bytes[12] = {};
            // A file shorter than 12 bytes leaves head empty, and the comparisons below then match
            // nothing.
            if (::read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes))
                head.assign(bytes, sizeof bytes);
            ::close(fd);
        }
    }
    if (head.compare(0, 4, "RIFX") == 0)
        return "this kind of WAV file (big-endian) is not supported";
    if (code == AVERROR_PATCHWELCOME && head.compare(0, 4, "RIFF") == 0)
        return "this kind of WAV file is not supported";
    return PlainAvError(code);
}

std::string NoSoundDecoded(const std::string& path, int lastPacketError) {
    std::string text = "no sound could be decoded from \"" + path + "\"";
    // 0 means no packet error was recorded, which is treated the same as damaged data.
    if (lastPacketError == AVERROR_INVALIDDATA || lastPacketError == 0)
        return text + ": the file is damaged, or its header names another format than its data";
    return text + ": " + PlainAvError(lastPacketError);
}

} // namespace fennick
