#pragma once
// What the media control found in a file it decoded whole (MeasureFile), or
// what its last write put out: the control's "key=value" lines, read.

#include <QString>

struct MediaMeasure {
    QString error; // why the file could not be read at all
    QString audioCodec, videoCodec;
    int decodeErrors = 0;
    QString firstDecodeError;
    qint64 samples = 0; // per channel
    int rate = 0, channels = 0, largestFrame = 0;
    double rms = 0, peak = 0; // on a scale of 0..1
    QString hash;             // of the samples, whatever their storage
    qint64 frames = 0, lively = 0, vivid = 0, measured = 0;
    int width = 0, height = 0;
    double frameRate = 0;
    // Measured as it was written, its packets read back (no second decode).
    bool fromWrite = false;
    bool valid = false; // false: the control gave no measure

    double Seconds() const { return rate > 0 ? double(samples) / rate : 0; }
    double PictureSeconds() const { return frameRate > 0 ? frames / frameRate : 0; }

    static MediaMeasure FromText(const QString& text);
};
