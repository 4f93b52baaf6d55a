/*
 * Keeps the six audio output formats in one fixed table in list order and hands it out whole or by
 * position. Each format made by an encoder pairs its program with an adapter that builds the
 * command line from the task, and with a progress reader for the encoder's output.
 */
#include "audio/AudioFormats.h"

#include <array>

namespace {

// Each adapter takes the same arguments as the table's command field and passes on only its own
// format's fields of the task.
EncoderCommand Mp3(const QString& program, const QString& in, const QString& out,
                   const AudioTask& t) {
    return Mp3Command(program, in, out, t.mp3Bitrate, t.mp3SampleRate, t.mp3ChannelMode, t.mp3Vbr);
}
EncoderCommand Ogg(const QString& program, const QString& in, const QString& out,
                   const AudioTask& t) {
    return OggCommand(program, in, out, t.oggQuality, t.oggChannels, t.oggSampleRate);
}
EncoderCommand Ape(const QString& program, const QString& in, const QString& out,
                   const AudioTask& t) {
    return ApeCommand(program, in, out, t.apeLevel);
}
EncoderCommand Aac(const QString& program, const QString& in, const QString& out,
                   const AudioTask& t) {
    return AacCommand(program, in, out, t.aacSetting);
}

// WAV and WMA have no program and no command, so NeedsEncoder is false for them.
const std::array<AudioFormatInfo, 6> kFormats = {{
    {kFormatWav, "WAV Format", "WAV", nullptr, kSetWavChannels | kSetWavSize | kSetWavRate,
     nullptr},
    {kFormatMp3, "MP3 Format", "MP3", kLameProgram,
     kSetMp3Bitrate | kSetMp3Rate | kSetMp3Mode | kSetMp3Vbr, Mp3, LameProgress},
    {kFormatWma, "WMA Format", "WMA", nullptr, kSetWmaProfile, nullptr},
    {kFormatOgg, "OGG Format", "OGG", kOggencProgram,
     kSetOggQuality | kSetOggRate | kSetOggChannels, Ogg, PercentProgress},
    {kFormatApe, "APE Format", "APE", kMacProgram, kSetApeLevel, Ape, PercentProgress},
    {kFormatAac, "AAC Format", "AAC", kAacencProgram, kSetAac, Aac, PercentProgress},
}};

} // namespace

std::span<const AudioFormatInfo> AudioFormats() {
    return kFormats;
}

// A negative position, or one of 6 and above, gives null instead of reading past the table.
const AudioFormatInfo* FormatInfo(int format) {
    return format >= 0 && format < static_cast<int>(kFormats.size()) ? &kFormats[format] : nullptr;
}
