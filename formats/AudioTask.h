#pragma once
// One audio task and the page's table of them. Every task carries a full copy
// of the settings it was added with, so tasks of one batch may differ.

#include "batch/TaskTable.h"

#include <QString>

// The positions of the settings dialog's format list, as a task keeps them.
enum AudioFormatId {
    kFormatWav = 0,
    kFormatMp3,
    kFormatWma,
    kFormatOgg,
    kFormatApe,
    kFormatAac,
    kFormatFlac,
    kFormatOpus,
    kFormatM4a
};

struct AudioTask {
    QString sourcePath; // empty: removed or never used
    QString clipStart;  // seconds as typed; empty: the whole file
    QString clipStop;
    int format = -1;
    int wavChannels = -1;      // 0 mono, 1 stereo
    int wavSampleSize = -1;    // 0 8 bit, 1 16 bit
    int wavSampleRatePos = -1; // position in the WAV rate list
    int wavSampleRate = -1;    // Hz
    int mp3Bitrate = -1;       // kbit/s
    int mp3SampleRate = -1;    // Hz
    int mp3ChannelMode = -1;   // 0 stereo, 1 joint stereo, 2 mono
    int mp3Vbr = -1;           // 0 off, 1 VBR
    int wmaProfile = -1;       // index into the control's profile list, -1 none
    int oggQuality = -1;       // 0..5
    int oggSampleRate = -1;    // Hz
    int oggChannels = -1;      // 0 stereo, 1 mono
    int apeLevel = -1;         // 0..3
    int aacSetting = -1;       // CBR kbit/s, or VBR preset code 16..23
    int flacLevel = -1;        // compression 0..8
    int opusBitrate = -1;      // kbit/s
    int m4aBitrate = -1;       // kbit/s

    bool IsEmpty() const { return sourcePath.isEmpty(); }
};

// The page's table of task slots.
using AudioTaskTable = batch::TaskTable<AudioTask>;

// "WAV", "MP3", "WMA", "OGG", "APE", "AAC", "FLAC", "OPUS", "M4A" for
// formats 0 to 8.
QString FormatExtension(int format);
// The text after the last "." in capitals; the whole path in capitals when
// there is no dot.
QString SourceExtension(const QString& path);
// Output folder + the source's name part ("/song.") + the format's extension.
// A name without a dot gets one, so "/a/song" becomes "song.MP3".
QString OutputFileFor(const QString& outputFolder, const QString& sourcePath, int format);
