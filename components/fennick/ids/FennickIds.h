#pragma once
// Identities and dispatch identifiers of the media editing control.

#include "platform/automation/Guid.h"
#include "platform/automation/Unknown.h"

namespace fennick {

inline constexpr automation::CLSID CLSID_Fennick =
    automation::MakeGuid("{57D9AF4C-23BA-47EC-A40B-2DA79641B285}");
inline constexpr const char* kProgId = "FENNICK.FennickCtrl.1";
inline constexpr automation::Guid LIBID_Fennick =
    automation::MakeGuid("{8C1B52E6-7A43-4F0D-9E21-5B6A3D94C7F1}");

// Properties of the control.
namespace dispid {
inline constexpr automation::DISPID MediaProfiles = 1;
inline constexpr automation::DISPID MediaProfileIndex = 2;
inline constexpr automation::DISPID VideoCompressorIndex = 3;
inline constexpr automation::DISPID VideoCompressors = 4;
inline constexpr automation::DISPID VideoCompressorOn = 5;
inline constexpr automation::DISPID AudioCompressorIndex = 6;
inline constexpr automation::DISPID AudioCompressors = 7;
inline constexpr automation::DISPID AudioCompressorOn = 8;
inline constexpr automation::DISPID OutputHeight = 11;
inline constexpr automation::DISPID OutputWidth = 12;
inline constexpr automation::DISPID OutputKind = 15;
inline constexpr automation::DISPID OutputFrameRate = 16;
inline constexpr automation::DISPID MpegVbrLevel = 17;
inline constexpr automation::DISPID MpegVbrOn = 18;
inline constexpr automation::DISPID MpegVideoKbps = 19;
inline constexpr automation::DISPID MpegAudioKbps = 20;
inline constexpr automation::DISPID MediaProfileFile = 23;
inline constexpr automation::DISPID CustomMpegType = 25;
// Methods.
inline constexpr automation::DISPID WriteVideoFile = 27;
inline constexpr automation::DISPID QueryDuration = 29;
inline constexpr automation::DISPID SetAudioInput = 32;
inline constexpr automation::DISPID SetVideoInput = 33;
inline constexpr automation::DISPID QueryVideoHeight = 38;
inline constexpr automation::DISPID QueryVideoWidth = 39;
inline constexpr automation::DISPID QueryFrameRate = 40;
inline constexpr automation::DISPID ClearInputs = 41;
inline constexpr automation::DISPID AbortWrite = 42;
inline constexpr automation::DISPID WriteMediaAudioFile = 43;
inline constexpr automation::DISPID WriteWaveFile = 47;
inline constexpr automation::DISPID OverlayPicture = 51;
// Read-only: why the last write failed to start or failed part-way ("" when
// it succeeded).
inline constexpr automation::DISPID LastError = 60;
// How many writes the host runs at the same time, a control each (default
// 1): the control shares the machine's cores among them when it decides
// whether a write may use a second thread.
inline constexpr automation::DISPID WritesAtOnce = 70;
// WriteAudioFile(output, AudioKind, value): a compressed sound file written
// by the control itself; value is FLAC's compression level or the kbit/s.
inline constexpr automation::DISPID WriteAudioFile = 61;
// The web kinds (MP4, WebM): the encoder's constant-quality level (-1: the
// kind's own), its speed preset ("": the kind's own) and the sound's kbit/s
// (0: the kind's own).
inline constexpr automation::DISPID VideoQuality = 62;
inline constexpr automation::DISPID VideoPreset = 63;
inline constexpr automation::DISPID SoundKbps = 64;
// Decodes a whole file in the background and ends with WriteFinished, like
// a write (AbortWrite stops it); Measure then holds what it found. Its
// second argument: the threads that decode pictures (0: one per core).
inline constexpr automation::DISPID MeasureFile = 80;
// Read-only: after MeasureFile, the file's measure; after a write, the
// measure of what the write put out. "key=value" lines.
inline constexpr automation::DISPID Measure = 81;
// The writes that follow are measured as they are written (where their
// container keeps the packets as they are), so that a MeasureFile of the
// written file then reads its packets back instead of decoding it again.
inline constexpr automation::DISPID CheckWrite = 82;

// The lists' members (profiles and compressors).
inline constexpr automation::DISPID ListCount = 1;
inline constexpr automation::DISPID CompressorIndexOfName = 2;
inline constexpr automation::DISPID CompressorNameAt = 3;
inline constexpr automation::DISPID CompressorShowPropertyPage = 4;
inline constexpr automation::DISPID ProfileNameAt = 4;

// Events.
inline constexpr automation::DISPID WriteFinished = 1;
inline constexpr automation::DISPID WriteProgress = 2;
} // namespace dispid

// The kinds of video file: the values of the OutputKind property, read by
// the control's write plan and set by the runs. The only definition.
enum OutputKind : int {
    kVcdPal = 0,
    kVcdNtsc = 1,
    kSvcdPal = 2,
    kSvcdNtsc = 3,
    kDvdPal = 4,
    kDvdNtsc = 5,
    kCustomMpeg = 6,
    kAvi = 7,
    kWmv = 8,
    kMp4H264 = 9,
    kMp4Hevc = 10,
    kWebmVp9 = 11,
    kWebmAv1 = 12,
};

// The sound files WriteAudioFile makes. The only definition.
enum AudioKind : int { kAudioFlac = 0, kAudioOpus = 1, kAudioM4a = 2 };

// How SetVideoInput fits the picture into the output frame. The only
// definition.
enum FitMode : int { kFitStretch = 0, kFitKeepAspect = 2, kFitCrop = 3 };

} // namespace fennick
