/*
 * Holds one table of expected output shapes for the audio formats and one for the video kinds,
 * each found by exact id. The asked functions turn a task's chosen settings into the rate and
 * channels the decoded output must show, where 0 accepts whatever was written.
 */
#include "formats/OutputShapes.h"

#include "formats/AudioFormats.h"

namespace formats {

namespace {

void WavAsked(const AudioTask& t, int& rate, int& channels) {
    // Takes the rate and channels the WAV format's write function tells the media control to
    // write, so the WAV entry and its write function must exist.
    const MediaWrite w = AudioFormatAt(kFormatWav)->write(t);
    rate = w.rate;
    channels = w.channels;
}
void Mp3Asked(const AudioTask& t, int& rate, int& channels) {
    // An unset rate (-1) becomes 0, so any written rate passes. Channel mode 2 (mono) asks for one
    // channel; stereo and joint stereo ask for two.
    rate = t.mp3SampleRate > 0 ? t.mp3SampleRate : 0;
    channels = t.mp3ChannelMode == 2 ? 1 : 2;
}
// The encoder is not told the channels: they are those written.
void OggAsked(const AudioTask& t, int& rate, int&) {
    // channels is left as the caller set it.
    rate = t.oggSampleRate > 0 ? t.oggSampleRate : 0;
}

// Rows without asked (wma, ape, aac, flac, opus, m4a) take the rate and channels of the sound
// written. WAV accepts 16-bit or unsigned 8-bit PCM, one codec per sample size.
const OutputShape kAudio[] = {
    {"wav", "pcm_s16le|pcm_u8", nullptr, true, &WavAsked},
    {"mp3", "mp3", nullptr, false, &Mp3Asked},
    {"wma", "wmav2", nullptr, false},
    {"ogg", "vorbis", nullptr, false, &OggAsked},
    {"ape", "ape", nullptr, true},
    {"aac", "aac", nullptr, false},
    {"flac", "flac", nullptr, true},
    {"opus", "opus", nullptr, false},
    {"m4a", "aac", nullptr, false},
};

const OutputShape kVideo[] = {
    {"avi", nullptr, nullptr, false},          {"vcd-pal", "mp2", "mpeg1video", false},
    {"vcd-ntsc", "mp2", "mpeg1video", false},  {"svcd-pal", "mp2", "mpeg2video", false},
    {"svcd-ntsc", "mp2", "mpeg2video", false}, {"dvd-pal", "ac3", "mpeg2video", false},
    {"dvd-ntsc", "ac3", "mpeg2video", false},  {"mpeg1", "mp2", "mpeg1video", false},
    {"mpeg2", "mp2", "mpeg2video", false},     {"wmv", nullptr, nullptr, false},
    {"mp4-h264", "aac", "h264", false},        {"mp4-hevc", "aac", "hevc", false},
    {"webm-vp9", "opus", "vp9", false},        {"webm-av1", "opus", "av1", false},
};

// Linear, case-sensitive search comparing the whole id; the first matching row wins.
template <std::size_t N> const OutputShape* Find(const OutputShape (&table)[N], const QString& id) {
    for (const OutputShape& s : table)
        if (id == QLatin1String(s.id))
            return &s;
    return nullptr;
}

} // namespace

const OutputShape* AudioOutputShape(const QString& id) {
    return Find(kAudio, id);
}
const OutputShape* VideoOutputShape(const QString& id) {
    return Find(kVideo, id);
}

} // namespace formats
