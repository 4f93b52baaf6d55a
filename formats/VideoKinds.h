#pragma once
// The video outputs, each described once. The settings dialog's format list
// holds formats (AVI, MPG, WMV); a kind is one file a task can ask for
// (VCD PAL, custom MPEG-2, ...), named by its quintrel-convert id, with its
// entry in the format's mode list where the format has one, its extension,
// its settings on the command line, and its write plan: the media control's
// properties a task of this kind sets, in the order the control reads them.
// The settings dialog, the video run and quintrel-convert read these
// tables; nothing else names a video format or kind.
//
// A new kind is one more entry in VideoKinds.cpp (and, for a new format
// list entry, one more format), after the others.

#include "components/fennick/ids/FennickIds.h"
#include "formats/Setting.h"
#include "formats/VideoTask.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace formats {

// The media control's output properties, as a write plan sets them; the
// video run passes them on to its control.
class VideoPropertySink {
public:
    virtual ~VideoPropertySink() = default;
    virtual void OutputKind(fennick::OutputKind kind) = 0;
    virtual void OutputSize(int width, int height) = 0;
    virtual void OutputFrameRate(float fps) = 0;
    virtual void CustomMpeg(int type, int audioKbps, int videoKbps) = 0;
    virtual void MpegVbr(bool on, int level) = 0;
    virtual void Compressors(bool video, int videoIndex, bool audio, int audioIndex) = 0;
    // A .prx file when one is named, else the control's profile index.
    virtual void MediaProfile(const QString& file, int index) = 0;
    // The MP4 and WebM kinds: CRF, speed preset, sound kbit/s.
    virtual void WebVideo(int quality, const QString& preset, int soundKbps) = 0;
};

using VideoSetting = Setting<VideoTask>;

struct VideoFormatEntry {
    VideoFormat format; // the task's format field: the position in the list
    const char* listEntry;
    const char* extension; // of the output file, after "(NEW)."
    int groupId;           // the dialog's group box of its parameters
};

// A setting of a kind on the command line.
struct VideoKey {
    const char* key;
    const char* allowed;  // the allowed values as --list-formats shows them
    const char* fallback; // the default, as shown
};

struct VideoKind {
    const char* id;
    VideoFormat format;
    int mode = -1;              // the position in the format's mode list; -1: none
    const char* modeEntry = ""; // that list's entry
    std::vector<VideoKey> keys;
    // Choices the settings dialog builds a group of and the command line
    // takes by their keys (the MP4 and WebM kinds); empty for the others,
    // whose dialog groups are laid out by hand.
    std::vector<VideoSetting> settings;
    int outputKind = -1; // the control's kind, for the kinds with settings

    const VideoSetting* SettingOf(const QString& key) const;
};

std::span<const VideoFormatEntry> VideoFormats();
const VideoFormatEntry* VideoFormatAt(int format);
// The entries of the mode list of format (empty when it has none), in order.
QStringList ModeEntries(int format);

std::span<const VideoKind> VideoKinds();
const VideoKind* VideoKindById(const QString& id);
// The kind a task asks for.
const VideoKind* VideoKindOf(const VideoTask& task);

// The resize list: the positions a task keeps and how the control fits.
QStringList ResizeEntries();
fennick::FitMode FitOf(int resizePosition);

// The custom MPEG entries of the MPG format's mode list.
inline constexpr int kMpegCustom1Mode = 6;
inline constexpr int kMpegCustom2Mode = 7;
bool IsCustomMpeg(int mode);

// The rate-control list of the MPG kinds.
inline constexpr int kMpegVbr = 0;
inline constexpr int kMpegCbr = 1;
inline constexpr int kMpegVbrLevel = 90;   // quality in percent
inline constexpr int kMpegAudioKbps = 224; // custom MPEG sound

// A task of kind with the settings the dialog starts from: keep aspect,
// CBR, the kind's mode, no compressors, frame size and rate from the source
// (width, height and fps given), the custom MPEG's 352 x 288 at 1150 kbit/s,
// and the defaults of the kind's settings.
VideoTask DefaultVideoTask(const VideoKind& kind, int width, int height, float fps);
// Sets one command-line setting; false with the allowed values in error.
bool SetVideoKey(VideoTask& task, const QString& key, const QString& value, QString* error);

// The control's properties for a task, in the order the control reads them.
void PlanVideoWrite(const VideoTask& task, VideoPropertySink& sink);

} // namespace formats
