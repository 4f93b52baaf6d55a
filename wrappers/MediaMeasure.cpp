/*
 * Turns the control's newline-separated "key=value" text into a MediaMeasure. Each line is split
 * at its first '=', and a known key sets one field. Lines with unknown keys are skipped, but they
 * still mark the measure valid. Numbers go through Qt's string conversions, which give 0 for text
 * they cannot parse.
 */
#include "wrappers/MediaMeasure.h"

#include <QStringList>

MediaMeasure MediaMeasure::FromText(const QString& text) {
    MediaMeasure m;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A result of -1 (no '=') or 0 (empty key, as in "=5") skips the line.
        if (eq <= 0)
            continue;
        // Only the first '=' splits the line, so "firstDecodeError=a=b" keeps "a=b" as its value.
        const QString key = line.left(eq), value = line.mid(eq + 1);
        // Any line with a key sets valid, even one with an unrecognized key, so valid can be true
        // while every field keeps its default.
        m.valid = true;
        // A repeated key overwrites the earlier value, so the last line for a key wins.
        if (key == QLatin1String("error"))
            m.error = value;
        else if (key == QLatin1String("audioCodec"))
            m.audioCodec = value;
        else if (key == QLatin1String("videoCodec"))
            m.videoCodec = value;
        else if (key == QLatin1String("decodeErrors"))
            m.decodeErrors = value.toInt();
        else if (key == QLatin1String("firstDecodeError"))
            m.firstDecodeError = value;
        else if (key == QLatin1String("samples"))
            m.samples = value.toLongLong();
        else if (key == QLatin1String("rate"))
            m.rate = value.toInt();
        else if (key == QLatin1String("channels"))
            m.channels = value.toInt();
        else if (key == QLatin1String("largestFrame"))
            m.largestFrame = value.toInt();
        else if (key == QLatin1String("rms"))
            m.rms = value.toDouble();
        else if (key == QLatin1String("peak"))
            m.peak = value.toDouble();
        else if (key == QLatin1String("hash"))
            m.hash = value;
        else if (key == QLatin1String("frames"))
            m.frames = value.toLongLong();
        else if (key == QLatin1String("lively"))
            m.lively = value.toLongLong();
        else if (key == QLatin1String("vivid"))
            m.vivid = value.toLongLong();
        else if (key == QLatin1String("measured"))
            m.measured = value.toLongLong();
        else if (key == QLatin1String("width"))
            m.width = value.toInt();
        else if (key == QLatin1String("height"))
            m.height = value.toInt();
        else if (key == QLatin1String("frameRate"))
            m.frameRate = value.toDouble();
        else if (key == QLatin1String("fromWrite"))
            m.fromWrite = value == QLatin1String("1");
    }
    return m;
}
