#include "components/fennick/PlainErrors.h"

#include "components/fennick/MediaProbe.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstring>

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
    if (code < 0 && code > -4096)
        return std::strerror(-code); // the system's own words (No space left on device)
    return AvError(code);
}

std::string NoSoundDecoded(const std::string& path, int lastPacketError) {
    std::string text = "no sound could be decoded from \"" + path + "\"";
    if (lastPacketError == AVERROR_INVALIDDATA || lastPacketError == 0)
        return text + ": the file is damaged, or its header names another format than its data";
    return text + ": " + PlainAvError(lastPacketError);
}

} // namespace fennick
