#pragma once
// One video task and the page's table of them. Every task carries a full
// copy of the settings it was added with.

#include "batch/TaskTable.h"

#include <QString>

// Output formats of the settings dialog's format list.
enum VideoFormat {
    kVideoAvi = 0,
    kVideoMpg,
    kVideoWmv,
    kVideoMp4H264,
    kVideoMp4Hevc,
    kVideoWebmVp9,
    kVideoWebmAv1
};

struct VideoTask {
    QString sourcePath;                    // the video source; empty: removed or never used
    QString audioSource;                   // whose sound is used; the video source by default
    QString videoClipStart, videoClipStop; // seconds as typed; empty: whole file
    QString audioClipStart, audioClipStop;
    QString logoPicture; // 24-bit bitmap laid over the picture; empty: none
    int fit = -1;        // resize list: 0 keep aspect, 1 stretch, 2 crop
    int format = -1;     // VideoFormat
    int width = -1, height = -1;
    float frameRate = 25;
    int compressorChoice = -1; // 0 none, 1 video, 2 audio, 3 both
    int videoCompressor = -1;  // index into the control's video compressors
    int audioCompressor = -1;  // index into its audio compressors
    int mpegMode = -1;         // 0..5 VCD/SVCD/DVD PAL/NTSC, 6 custom MPEG-1, 7 custom MPEG-2
    int mpegRateControl = -1;  // 0 VBR, 1 CBR
    int wmvProfile = -1;       // index into the control's media profiles
    QString profileFile;       // a .prx file; when set it replaces wmvProfile
    int mpegWidth = -1, mpegHeight = -1;
    int mpegBitrate = -1; // kbit/s
    // The MP4 and WebM kinds: the encoder's CRF, its speed preset and the
    // sound's kbit/s (-1 and "": the kind's own).
    int videoQuality = -1;
    QString videoPreset;
    int soundKbps = -1;

    bool IsEmpty() const { return sourcePath.isEmpty(); }
};

using VideoTaskTable = batch::TaskTable<VideoTask>;

// "AVI", "MPG", "WMV", "MP4", "MP4", "WEBM", "WEBM" for formats 0 to 6.
QString VideoFormatExtension(int format);
// Output folder + the source's name without its extension + "(NEW)." + the
// format's extension: /out + /d/trip.avi as MPG gives /out/trip(NEW).MPG.
QString VideoOutputFileFor(const QString& outputFolder, const QString& videoSource, int format);
// The video file extensions a folder import takes (lower case).
const QStringList& VideoFolderExtensions();
