/*
 * Forwards each wrapper call to the media control, or to one of its list objects, as a dispatch
 * call by property or method id with fixed argument types. QStrings go out through Str and come
 * back through Text, so file names keep their exact bytes. Create stores the Events and hands the
 * host a handler that turns WriteFinished and WriteProgress into those callbacks.
 * Events::OnThreadOf builds callbacks that run on a chosen object's thread. The list classes hold
 * their own reference to the list interface the control returns.
 */
#include "wrappers/CFennick.h"

#include "components/fennick/ids/FennickIds.h"
#include "platform/FileName.h"
#include "platform/UiPost.h"

#include <QThread>

#include <string>

using namespace automation;
namespace id = fennick::dispid;

namespace {

// Strings cross as UTF-8; a file name's bytes that are not UTF-8 cross as
// they are (see FileName.h), so the control opens the very file.
std::string Str(const QString& s) {
    return platform::FileNameBytes(s).toStdString();
}
QString Text(const std::string& s) {
    return platform::FileNameFromBytes(QByteArray::fromStdString(s));
}

} // namespace

// Profiles and compressors share the ListCount id; the count comes back as a 16-bit value.
short CFennickProfiles::GetCount() const {
    return List().Get<std::int16_t>(id::ListCount);
}
QString CFennickProfiles::NameAt(short index) const {
    return Text(List().Call<std::string>(id::ProfileNameAt, index));
}

short CFennickCompressors::GetCount() const {
    return List().Get<std::int16_t>(id::ListCount);
}
// The name goes out through Str, so the control receives it in the same byte form as file names.
short CFennickCompressors::IndexOfName(const QString& name) const {
    return List().Call<std::int16_t>(id::CompressorIndexOfName, Str(name));
}
QString CFennickCompressors::NameAt(short index) const {
    return Text(List().Call<std::string>(id::CompressorNameAt, index));
}
bool CFennickCompressors::ShowPropertyPage(short index) const {
    return List().Call<bool>(id::CompressorShowPropertyPage, index);
}

// events_ is set before the host is created because the handler reads it through this. The handler
// lives as long as the host, which is why the destructor releases the host before events_ is
// destroyed.
HRESULT CFennick::Create(Events events) {
    events_ = std::move(events);
    return host_.Create(fennick::CLSID_Fennick, [this](DISPID event, std::vector<Variant>& args) {
        // An event is passed on only when its callback is set. A WriteProgress with fewer than two
        // arguments is dropped, and any other event is ignored; the first argument is the
        // position, the second the total.
        if (event == id::WriteFinished && events_.writeFinished)
            events_.writeFinished();
        else if (event == id::WriteProgress && events_.writeProgress && args.size() >= 2)
            events_.writeProgress(args[0].As<double>(), args[1].As<double>());
    });
}

// The list objects take their own reference before the result goes.
CFennickProfiles CFennick::GetMediaProfiles() {
    return CFennickProfiles(Control().Get<ComPtr<IDispatch>>(id::MediaProfiles).Get());
}
CFennickCompressors CFennick::GetVideoCompressors() {
    return CFennickCompressors(Control().Get<ComPtr<IDispatch>>(id::VideoCompressors).Get());
}
CFennickCompressors CFennick::GetAudioCompressors() {
    return CFennickCompressors(Control().Get<ComPtr<IDispatch>>(id::AudioCompressors).Get());
}

short CFennick::GetMediaProfileIndex() {
    return Control().Get<std::int16_t>(id::MediaProfileIndex);
}
void CFennick::SetMediaProfileIndex(short v) {
    Control().Put(id::MediaProfileIndex, v);
}
short CFennick::GetVideoCompressorIndex() {
    return Control().Get<std::int16_t>(id::VideoCompressorIndex);
}
void CFennick::SetVideoCompressorIndex(short v) {
    Control().Put(id::VideoCompressorIndex, v);
}
bool CFennick::GetVideoCompressorOn() {
    return Control().Get<bool>(id::VideoCompressorOn);
}
void CFennick::SetVideoCompressorOn(bool v) {
    Control().Put(id::VideoCompressorOn, v);
}
short CFennick::GetAudioCompressorIndex() {
    return Control().Get<std::int16_t>(id::AudioCompressorIndex);
}
void CFennick::SetAudioCompressorIndex(short v) {
    Control().Put(id::AudioCompressorIndex, v);
}
bool CFennick::GetAudioCompressorOn() {
    return Control().Get<bool>(id::AudioCompressorOn);
}
void CFennick::SetAudioCompressorOn(bool v) {
    Control().Put(id::AudioCompressorOn, v);
}
short CFennick::GetOutputHeight() {
    return Control().Get<std::int16_t>(id::OutputHeight);
}
void CFennick::SetOutputHeight(short v) {
    Control().Put(id::OutputHeight, v);
}
short CFennick::GetOutputWidth() {
    return Control().Get<std::int16_t>(id::OutputWidth);
}
void CFennick::SetOutputWidth(short v) {
    Control().Put(id::OutputWidth, v);
}
// The value is read as a 32-bit integer and widened to long.
long CFennick::GetOutputKind() {
    return Control().Get<std::int32_t>(id::OutputKind);
}
void CFennick::SetOutputKind(long v) {
    Control().Put(id::OutputKind, v);
}
float CFennick::GetOutputFrameRate() {
    return Control().Get<float>(id::OutputFrameRate);
}
void CFennick::SetOutputFrameRate(float v) {
    Control().Put(id::OutputFrameRate, v);
}
long CFennick::GetMpegVbrLevel() {
    return Control().Get<std::int32_t>(id::MpegVbrLevel);
}
void CFennick::SetMpegVbrLevel(long v) {
    Control().Put(id::MpegVbrLevel, v);
}
bool CFennick::GetMpegVbrOn() {
    return Control().Get<bool>(id::MpegVbrOn);
}
void CFennick::SetMpegVbrOn(bool v) {
    Control().Put(id::MpegVbrOn, v);
}
long CFennick::GetMpegVideoKbps() {
    return Control().Get<std::int32_t>(id::MpegVideoKbps);
}
void CFennick::SetMpegVideoKbps(long v) {
    Control().Put(id::MpegVideoKbps, v);
}
long CFennick::GetMpegAudioKbps() {
    return Control().Get<std::int32_t>(id::MpegAudioKbps);
}
void CFennick::SetMpegAudioKbps(long v) {
    Control().Put(id::MpegAudioKbps, v);
}
QString CFennick::GetMediaProfileFile() {
    return Text(Control().Get<std::string>(id::MediaProfileFile));
}
void CFennick::SetMediaProfileFile(const QString& v) {
    Control().Put(id::MediaProfileFile, Str(v));
}
long CFennick::GetCustomMpegType() {
    return Control().Get<std::int32_t>(id::CustomMpegType);
}
void CFennick::SetCustomMpegType(long v) {
    Control().Put(id::CustomMpegType, v);
}
long CFennick::GetVideoQuality() {
    return Control().Get<std::int32_t>(id::VideoQuality);
}
void CFennick::SetVideoQuality(long v) {
    Control().Put(id::VideoQuality, v);
}
QString CFennick::GetVideoPreset() {
    return Text(Control().Get<std::string>(id::VideoPreset));
}
void CFennick::SetVideoPreset(const QString& v) {
    Control().Put(id::VideoPreset, Str(v));
}
long CFennick::GetSoundKbps() {
    return Control().Get<std::int32_t>(id::SoundKbps);
}
void CFennick::SetSoundKbps(long v) {
    Control().Put(id::SoundKbps, v);
}
// VideoRun treats an empty text as no error, and otherwise gives it as the reason a task failed.
QString CFennick::GetLastError() {
    return Text(Control().Get<std::string>(id::LastError));
}
void CFennick::SetCheckWrite(bool v) {
    Control().Put(id::CheckWrite, v);
}
void CFennick::SetWritesAtOnce(long v) {
    // The cast fixes the argument at 32 bits, whatever the width of long.
    Control().Put(id::WritesAtOnce, static_cast<std::int32_t>(v));
}

// VideoRun treats false as a failed task and reads GetLastError for the reason; the progress and
// end of a started write arrive as events.
bool CFennick::WriteVideoFile(const QString& output) {
    return Control().Call<bool>(id::WriteVideoFile, Str(output));
}
// VideoRun treats a duration of zero or less as a file it cannot read.
double CFennick::QueryDuration(const QString& file) {
    return Control().Call<double>(id::QueryDuration, Str(file));
}
bool CFennick::SetAudioInput(const QString& file, double start, double stop) {
    return Control().Call<bool>(id::SetAudioInput, Str(file), start, stop);
}
// fit goes out as a short; VideoRun passes formats::FitOf of the task's fit.
bool CFennick::SetVideoInput(const QString& file, double start, double stop, short fit) {
    return Control().Call<bool>(id::SetVideoInput, Str(file), start, stop, fit);
}
short CFennick::QueryVideoHeight(const QString& file) {
    return Control().Call<std::int16_t>(id::QueryVideoHeight, Str(file));
}
short CFennick::QueryVideoWidth(const QString& file) {
    return Control().Call<std::int16_t>(id::QueryVideoWidth, Str(file));
}
double CFennick::QueryFrameRate(const QString& file) {
    return Control().Call<double>(id::QueryFrameRate, Str(file));
}
// VideoRun calls this before it sets a task's inputs, so each task's inputs are set on a cleared
// control.
void CFennick::ClearInputs() {
    Control().Call(id::ClearInputs);
}
void CFennick::AbortWrite() {
    Control().Call(id::AbortWrite);
}
bool CFennick::WriteMediaAudioFile(const QString& output) {
    return Control().Call<bool>(id::WriteMediaAudioFile, Str(output));
}
bool CFennick::WriteWaveFile(const QString& output, short channels, long rate,
                             short bytesPerSample) {
    return Control().Call<bool>(id::WriteWaveFile, Str(output), channels, rate, bytesPerSample);
}
bool CFennick::WriteAudioFile(const QString& output, short kind, long value) {
    return Control().Call<bool>(id::WriteAudioFile, Str(output), kind, value);
}
// The colour key and level are passed as given; VideoRun calls this before each write and again
// after every progress report.
void CFennick::OverlayPicture(const QString& picture, short left, short top, long colourKey,
                              short level) {
    Control().Call(id::OverlayPicture, Str(picture), left, top, colourKey, level);
}

// VideoRun passes 0 for threads and waits for WriteFinished before it reads GetMeasure.
bool CFennick::MeasureFile(const QString& file, short threads) {
    return Control().Call<bool>(id::MeasureFile, Str(file), threads);
}
// The measure text is decoded as UTF-8 with fromStdString, not through Text, and then parsed by
// MediaMeasure::FromText.
MediaMeasure CFennick::GetMeasure() {
    return MediaMeasure::FromText(QString::fromStdString(Control().Get<std::string>(id::Measure)));
}

CFennick::Events CFennick::Events::OnThreadOf(QObject* context, std::function<void()> writeFinished,
                                              std::function<void(double, double)> writeProgress) {
    // Run at once when already on that thread, else posted to it.
    const auto deliver = [context](std::function<void()> call) {
        // When the control fires on context's thread, the callback runs at once, before the
        // control's event call returns.
        if (QThread::currentThread() == context->thread())
            call();
        else
            platform::PostToUiThread(context, std::move(call));
    };
    Events e;
    // A callback left empty stays empty in Events, so Create's handler skips that event.
    if (writeFinished)
        e.writeFinished = [deliver, f = std::move(writeFinished)] { deliver(f); };
    if (writeProgress)
        e.writeProgress = [deliver, p = std::move(writeProgress)](double position, double total) {
            deliver([p, position, total] { p(position, total); });
        };
    return e;
}
