/*
 * Finds the encoder programs, names the temporary file they work through, builds each encoder's
 * command from a task's setting positions, and reads progress from lines of the encoders' error
 * output. Every command builder hands its pieces to Make, which keeps them as an argument list and
 * also joins them into the display text, so the two are made from the same pieces.
 */
#include "formats/EncoderCommand.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

QString FindEncoder(const QString& name) {
    // A copy beside the program wins over PATH, but only if it is a regular file marked
    // executable; findExecutable returns an empty string when PATH has none either.
    const QFileInfo own(platform::InstallDir() + QLatin1Char('/') + name);
    if (own.isFile() && own.isExecutable())
        return own.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

QString TemporaryFile(const QString& extension) {
    const QString dir = platform::TempDir();
    // Only the extension varies, so one format always maps to the same file name in that folder.
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/cstmp.") + extension;
}

namespace {

// Joins the pieces the way the command line text is written: items separated
// by single blanks, no quotation marks.
EncoderCommand Make(const QString& program, QStringList args) {
    EncoderCommand c;
    c.program = program;
    // The text joins the pieces unquoted, so a path with blanks reads as several words there; only
    // args keeps each piece whole for the process.
    c.text = program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    c.args = std::move(args);
    return c;
}

} // namespace

EncoderCommand Mp3Command(const QString& program, const QString& input, const QString& output,
                          int bitrate, int sampleRate, int channelMode, int vbr) {
    // Example: bitrate 192, rate 44100, mode 1, vbr 0 gives "<program> -b 192 -m joint --resample
    // 44100 <input> <output>"; with vbr 1 the bitrate is dropped for "-v".
    const QString mode = channelMode == 0   ? QStringLiteral("stereo")
                         : channelMode == 1 ? QStringLiteral("joint")
                                            : QStringLiteral("mono");
    QStringList args;
    if (vbr == 0)
        args << QStringLiteral("-b") << QString::number(bitrate);
    else
        args << QStringLiteral("-v");
    args << QStringLiteral("-m") << mode << QStringLiteral("--resample")
         << QString::number(sampleRate) << input << output;
    return Make(program, args);
}

EncoderCommand OggCommand(const QString& program, const QString& input, const QString& output,
                          int quality, int /*channels*/, int sampleRate) {
    static constexpr int kQuality[] = {1, 3, 5, 7, 9};
    // Quality position 2 gives kQuality[2] = 5, so "-q 5"; -1, or 5 and above, fall outside the
    // table and give 10.
    const int q = quality >= 0 && quality < 5 ? kQuality[quality] : 10;
    return Make(program, {QStringLiteral("-q"), QString::number(q), QStringLiteral("-o"), output,
                          QStringLiteral("--resample"), QString::number(sampleRate), input});
}

EncoderCommand ApeCommand(const QString& program, const QString& input, const QString& output,
                          int level) {
    // Level 1 gives (1 + 1) * 1000, "-c2000"; level 3 or -1 gives "-c4000". The option follows the
    // two file names.
    const int c = level >= 0 && level < 3 ? (level + 1) * 1000 : 4000;
    return Make(program, {input, output, QStringLiteral("-c%1").arg(c)});
}

EncoderCommand AacCommand(const QString& program, const QString& input, const QString& output,
                          int setting) {
    static constexpr const char* kPresets[] = {"tape",   "radio",   "internet",   "streaming",
                                               "normal", "extreme", "audiophile", "transcoding"};
    QStringList args;
    // Setting 18 picks kPresets[2], "-vbr internet"; 128 lies outside 16..23 and gives "-cbr 128".
    if (setting >= 16 && setting <= 23)
        args << QStringLiteral("-vbr") << QString::fromLatin1(kPresets[setting - 16]);
    else
        args << QStringLiteral("-cbr") << QString::number(setting);
    args << input << output;
    return Make(program, args);
}

std::optional<double> LameProgress(const QByteArray& line) {
    static const QRegularExpression frames(
        QStringLiteral(R"(^\s*(\d{1,9})/\s*(\d{1,9})\s+\(\s*\d+%\)\|)"));
    const QRegularExpressionMatch m = frames.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return std::nullopt;
    // A total of 0 would divide by zero, so such a line gives no progress; frames done above the
    // total are clamped to 1. Example: "  1234/5678   (22%)|" gives 1234 / 5678, about 0.217.
    const double total = m.captured(2).toDouble();
    if (total <= 0)
        return std::nullopt;
    return std::clamp(m.captured(1).toDouble() / total, 0.0, 1.0);
}

std::optional<double> PercentProgress(const QByteArray& line) {
    static const QRegularExpression percent(QStringLiteral(R"(^\s*\[\s*(\d{1,3}(?:\.\d+)?)%\])"));
    const QRegularExpressionMatch m = percent.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return std::nullopt;
    // Example: "\t[ 12.3%]" gives 0.123; a percentage over 100 is clamped to 1.
    return std::clamp(m.captured(1).toDouble() / 100.0, 0.0, 1.0);
}
