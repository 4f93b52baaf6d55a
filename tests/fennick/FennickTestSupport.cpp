/*
 * Test helpers that make media fixtures on disk, read outputs back by running the ffprobe and
 * ffmpeg programs, and host a registered control whose events are counted. Every external run goes
 * through Run, which turns a nonzero exit into a test failure and hands back standard output.
 * Fixture and SawtoothWav reuse a file already in the fixture folder, else write it under a
 * per-process name and rename it into place. ControlFixture registers first, then creates the
 * control with callbacks that bump its counters while WaitFinished or Pump process Qt events.
 */
#include "tests/fennick/FennickTestSupport.h"

#include "platform/automation/ComponentRegistry.h"

#include "tests/support/RunProgram.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <gtest/gtest.h>

namespace fennick_test {

namespace {

QString FixtureDir() {
    const QString dir = QStringLiteral(FENNICK_FIXTURE_DIR);
    QDir().mkpath(dir);
    return dir;
}

QByteArray Run(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QByteArray out, err;
    // Waits up to 120 seconds; only exit code 0 counts as success.
    const bool good = testsupport::RunProgram(program, args, &out, &err, 120000) == 0;
    if (ok)
        *ok = good;
    if (!good)
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << err.toStdString();
    return out;
}

} // namespace

QString Fixture(const QString& name, const QStringList& ffmpegArgs) {
    const QString path = FixtureDir() + QLatin1Char('/') + name;
    // The name alone is the cache key: an existing file is reused without checking it was made
    // from these arguments.
    if (QFileInfo::exists(path))
        return path;
    // Made under a name of this process and renamed, so parallel test
    // processes never see half a file.
    const QString temp =
        FixtureDir() + QStringLiteral("/tmp-%1-").arg(QCoreApplication::applicationPid()) + name;
    // -y lets ffmpeg overwrite a temp file left by an earlier process with the same pid.
    QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    args += ffmpegArgs;
    args << temp;
    bool ok = false;
    Run(QStringLiteral("ffmpeg"), args, &ok);
    // QFile::rename does not overwrite, so if another process put the file in place first, the
    // rename fails and the remove below deletes this copy. On failure the path is still returned;
    // Run has already recorded the failure.
    if (ok)
        QFile::rename(temp, path);
    QFile::remove(temp);
    return path;
}

QString SawtoothWav(int rate, double seconds) {
    const QString path = FixtureDir() + QStringLiteral("/saw-%1-%2.wav").arg(rate).arg(seconds);
    if (QFileInfo::exists(path))
        return path;
    // For example, rate 8000 and 0.5 seconds give 4000 samples, so 8000 data bytes.
    const int n = static_cast<int>(rate * seconds);
    QByteArray data;
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            data.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](quint16 v) {
        data.append(static_cast<char>(v & 0xFF));
        data.append(static_cast<char>(v >> 8));
    };
    data.append("RIFF");
    // The RIFF size counts everything after these eight bytes: 36 header bytes plus the data.
    u32(36 + n * 2);
    data.append("WAVEfmt ");
    u32(16);
    // PCM (1), one channel, byte rate rate*2, block align 2, 16 bits per sample.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(n * 2);
    for (int i = 0; i < n; ++i)
        u16(static_cast<quint16>(static_cast<qint16>((i % 20000) - 10000)));
    const QString temp = path + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
    QFile f(temp);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    f.close();
    QFile::rename(temp, path);
    QFile::remove(temp);
    return path;
}

QJsonObject ProbeFile(const QString& file, bool countFrames) {
    QStringList args = {QStringLiteral("-v"),           QStringLiteral("error"),
                        QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                        QStringLiteral("-of"),          QStringLiteral("json")};
    if (countFrames)
        args << QStringLiteral("-count_frames");
    args << file;
    // Output that is not a JSON object yields an empty QJsonObject.
    return QJsonDocument::fromJson(Run(QStringLiteral("ffprobe"), args)).object();
}

QJsonObject StreamOf(const QJsonObject& probe, const QString& type) {
    // Returns the first stream of that type, or an empty object when none matches.
    for (const QJsonValue& s : probe.value(QStringLiteral("streams")).toArray())
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return s.toObject();
    return {};
}

QByteArray DecodeFrame(const QString& file, const QString& pixFmt, int frame) {
    // The comma is escaped so the filter graph does not split select's arguments.
    return Run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(frame),
                QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), pixFmt,
                QStringLiteral("-")});
}

QByteArray DecodeAudio(const QString& file) {
    return Run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-acodec"),
                QStringLiteral("pcm_s16le"), QStringLiteral("-")});
}

void RegisterControl() {
    static bool done = false;
    if (done)
        return;
    automation::HRESULT hr = automation::E_FAIL;
    // A failing ASSERT returns before done is set, so a later call tries registering again.
    ASSERT_EQ(automation::RegisterServer(FENNICK_LIBRARY, &hr),
              automation::SelfRegistration::Called);
    ASSERT_TRUE(automation::Succeeded(hr));
    done = true;
}

ControlFixture::ControlFixture() {
    RegisterControl();
    CFennick::Events events;
    events.writeFinished = [this] { ++finished; };
    events.writeProgress = [this](double position, double total) {
        ++progressCount;
        lastPosition = position;
        lastTotal = total;
    };
    EXPECT_TRUE(automation::Succeeded(control.Create(events)));
}

bool ControlFixture::WaitFinished(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    // Events are processed for up to 50 ms per pass, then a 2 ms sleep, until a finish is recorded
    // or the deadline passes.
    while (finished == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(2);
    }
    return finished > 0;
}

void ControlFixture::Pump(int milliseconds) {
    QElapsedTimer t;
    t.start();
    // Unlike WaitFinished, always runs the full time.
    while (t.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

} // namespace fennick_test
