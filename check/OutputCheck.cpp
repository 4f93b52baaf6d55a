#include "check/OutputCheck.h"

#include "formats/AudioFormats.h"
#include "formats/OutputShapes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace check {

namespace {

// The sound a lossy codec gives back may be softer (a low-pass cuts some of
// it) but not a tenth as loud; below this the source counts as silent.
constexpr double kSoftest = 0.1;
constexpr double kSilentRms = 1e-4;

QString Seconds(double s) {
    return QString::number(s, 'f', 2);
}

bool OneOf(const QString& name, const QString& allowed) {
    return allowed.isEmpty() || allowed.split(QLatin1Char('|')).contains(name);
}

QString Allowed(const QString& allowed) {
    return QString(allowed).replace(QLatin1Char('|'),
                                    QCoreApplication::translate("OutputCheck", " or "));
}

QString NotMeasured() {
    return QCoreApplication::translate("OutputCheck", "the file could not be measured");
}

} // namespace

QString Judge(const OutputExpectation& e, const MediaMeasure& f) {
    if (!f.error.isEmpty())
        return QCoreApplication::translate("OutputCheck", "the file cannot be read: %1")
            .arg(f.error);
    if (!f.valid)
        return NotMeasured();
    const MediaMeasure& w = e.written;
    if (e.sound) {
        if (f.audioCodec.isEmpty())
            return QCoreApplication::translate("OutputCheck", "the file holds no sound");
        if (!OneOf(f.audioCodec, e.audioCodecs))
            return QCoreApplication::translate("OutputCheck", "the sound is %1, %2 expected")
                .arg(f.audioCodec, Allowed(e.audioCodecs));
        const int rate = e.rate > 0 ? e.rate : w.valid ? w.rate : 0;
        if (rate > 0 && f.rate != rate)
            return QCoreApplication::translate("OutputCheck",
                                               "the sound is at %1 Hz, %2 Hz expected")
                .arg(f.rate)
                .arg(rate);
        const int channels = e.channels > 0 ? e.channels : w.valid ? w.channels : 0;
        if (channels > 0 && f.channels != channels)
            return QCoreApplication::translate("OutputCheck",
                                               "the sound has %1 channels, %2 expected")
                .arg(f.channels)
                .arg(channels);
    }
    if (e.pictures) {
        if (f.videoCodec.isEmpty())
            return QCoreApplication::translate("OutputCheck", "the file holds no pictures");
        if (!OneOf(f.videoCodec, e.videoCodecs))
            return QCoreApplication::translate("OutputCheck", "the pictures are %1, %2 expected")
                .arg(f.videoCodec, Allowed(e.videoCodecs));
        const int width = e.width > 0 ? e.width : w.valid ? w.width : 0;
        const int height = e.height > 0 ? e.height : w.valid ? w.height : 0;
        if (width > 0 && height > 0 && (f.width != width || f.height != height))
            return QCoreApplication::translate("OutputCheck",
                                               "the pictures are %1 x %2, %3 x %4 expected")
                .arg(f.width)
                .arg(f.height)
                .arg(width)
                .arg(height);
    }
    if (e.sound) {
        // Within one packet of the output's (or, for the encoder's input, of
        // what was written).
        const double expected = w.valid && w.rate > 0 ? w.Seconds() : e.seconds;
        const double packet =
            f.rate > 0 ? std::max(f.largestFrame, w.valid ? w.largestFrame : 0) / double(f.rate)
                       : 0;
        const auto near = [&](double s) { return std::fabs(f.Seconds() - s) <= packet + 0.001; };
        // Beside pictures the clip's length holds too: where the container
        // cannot mark the sound encoder's delay (AVI), the write cuts it from
        // the clip and the decoded file begins with it.
        if (expected > 0 && !near(expected) && !(e.pictures && e.seconds > 0 && near(e.seconds)))
            return QCoreApplication::translate("OutputCheck",
                                               "the file holds %1 s of sound, %2 s expected")
                .arg(Seconds(f.Seconds()), Seconds(expected));
    }
    if (e.pictures) {
        const double fps = f.frameRate;
        // The clip's length: a video written in two stretches at once shows
        // the write only the first stretch's frames.
        const double expected = e.seconds;
        if (fps > 0 && expected > 0 && std::fabs(f.PictureSeconds() - expected) > 1.0 / fps + 0.001)
            return QCoreApplication::translate("OutputCheck",
                                               "the file holds %1 s of pictures, %2 s expected")
                .arg(Seconds(f.PictureSeconds()), Seconds(expected));
    }
    // A file cut short usually ends in half a packet too; its length says
    // more, so it is looked at first.
    if (f.decodeErrors == 1)
        return QCoreApplication::translate("OutputCheck",
                                           "the file does not decode cleanly (one error: %1)")
            .arg(f.firstDecodeError);
    if (f.decodeErrors > 1)
        return QCoreApplication::translate(
                   "OutputCheck", "the file does not decode cleanly (%1 errors; the first: %2)")
            .arg(f.decodeErrors)
            .arg(f.firstDecodeError);
    if (e.sound) {
        if (e.lossless && w.valid && !w.hash.isEmpty() && f.hash != w.hash)
            return QCoreApplication::translate("OutputCheck",
                                               "the decoded sound differs from the sound written");
        if (!e.lossless && w.valid && w.rms > kSilentRms && f.rms < w.rms * kSoftest)
            return QCoreApplication::translate("OutputCheck",
                                               "the file holds silence where the source has sound");
    }
    if (e.pictures) {
        // Blank: fewer than half as many frames show anything at all as
        // showed plenty when written (the margin between the two keeps a
        // source that barely shows something, such as fine grain, from
        // failing an output that coded it a little smoother).
        if (w.valid && w.measured > 0 && w.vivid > 0 && f.measured > 0 &&
            f.lively * 2 * w.measured < w.vivid * f.measured)
            return QCoreApplication::translate(
                "OutputCheck", "the pictures are blank where the source has pictures");
    }
    return {};
}

OutputExpectation ForAudio(const AudioTask& task, const MediaMeasure& written, double seconds) {
    OutputExpectation e;
    e.sound = true;
    e.written = written;
    e.seconds = seconds;
    const formats::AudioFormat* format = formats::AudioFormatAt(task.format);
    const formats::OutputShape* shape =
        format ? formats::AudioOutputShape(QString::fromLatin1(format->id)) : nullptr;
    if (!shape)
        return e;
    e.audioCodecs = QString::fromLatin1(shape->audioCodecs ? shape->audioCodecs : "");
    e.lossless = shape->lossless;
    if (shape->asked)
        shape->asked(task, e.rate, e.channels);
    return e;
}

OutputExpectation ForVideo(const QString& kindId, const MediaMeasure& written, double seconds) {
    OutputExpectation e;
    // Pictures when the write put out any (a WMV profile may hold sound alone).
    e.pictures = !written.valid || written.frames > 0;
    // The write puts out sound when there is any to write; then the file
    // holds it.
    e.sound = written.valid && written.samples > 0;
    e.written = written;
    e.seconds = seconds;
    if (const formats::OutputShape* shape = formats::VideoOutputShape(kindId)) {
        e.audioCodecs = QString::fromLatin1(shape->audioCodecs ? shape->audioCodecs : "");
        e.videoCodecs = QString::fromLatin1(shape->videoCodecs ? shape->videoCodecs : "");
    }
    return e;
}

QString CheckTarget(const QString& output, QString* why, files::HeldLock* lock) {
    const QFileInfo info(output);
    files::SweepStaleTemporaries(QFile::encodeName(info.absolutePath()).toStdString(),
                                 IsCheckTarget);
    // The extension stays last: the tag library knows a file by it.
    const QString base = info.completeBaseName(), ext = info.suffix();
    const QString suffix =
        QStringLiteral(".check") +
        (ext.isEmpty() || base.isEmpty() ? QString() : QStringLiteral(".") + ext);
    QByteArray name = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                        (base.isEmpty() ? info.fileName() : base) +
                                        QStringLiteral(".XXXXXX") + suffix);
    const int fd =
        ::mkostemps(name.data(), static_cast<int>(QFile::encodeName(suffix).size()), O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    if (lock)
        *lock = files::HeldLock(fd);
    else
        ::close(fd);
    return QFile::decodeName(name);
}

void HoldCheckTarget(const QString& target, files::HeldLock& lock) {
    lock = files::HeldLock::Open(QFile::encodeName(target).toStdString());
}

bool IsCheckTarget(const std::string& name) {
    // ".NAME.XXXXXX.check" or ".NAME.XXXXXX.check.EXT" (EXT of letters and
    // digits)
    if (name.size() < 15 || name[0] != '.')
        return false;
    const std::size_t at = name.rfind(".check");
    if (at == std::string::npos || at < 8 || name[at - 7] != '.')
        return false;
    const std::string tail = name.substr(at + 6);
    if (!tail.empty() && (tail[0] != '.' || tail.size() < 2 || tail.size() > 6 ||
                          !std::all_of(tail.begin() + 1, tail.end(), [](char c) {
                              return std::isalnum(static_cast<unsigned char>(c));
                          })))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at - 6),
                       name.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

QString TargetFailed(const QString& why) {
    return QCoreApplication::translate("OutputCheck", "the output file could not be written: %1")
        .arg(why);
}

QString NoMediaControl() {
    return QCoreApplication::translate("OutputCheck", "the media control is not available");
}

QString CheckFailed(const QString& reason) {
    return QCoreApplication::translate("OutputCheck", "check failed: %1").arg(reason);
}

QString MeasureFailed(const QString& why) {
    return CheckFailed(why.isEmpty() ? NotMeasured() : why);
}

} // namespace check
