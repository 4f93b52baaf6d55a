// The media editing control: reads media files and writes WAV, WMA, AVI,
// MPEG and WMV files in the background.

#include "components/fennick/ids/FennickIds.h"

#include "components/fennick/AudioPlan.h"
#include "components/fennick/Catalog.h"
#include "components/fennick/MediaProbe.h"
#include "components/fennick/MediaWriter.h"
#include "components/fennick/OutputMeasure.h"
#include "components/fennick/Overlay.h"
#include "components/fennick/PrxProfile.h"
#include "components/fennick/VideoPlan.h"
#include "components/fennick/WriteCheck.h"
#include "platform/automation/ControlObject.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace fennick {
namespace {

using namespace automation;

// The write gate, an option for tests: a FIFO named by this variable holds
// every write whose file is complete before it is put in place, so that a
// test decides when a write may end instead of racing it. A write passes on
// each byte the FIFO gives, or once nobody holds it open for writing.
constexpr const char* kWriteGateVariable = "QUINTREL_WRITE_GATE";

// Waits at the gate until it lets the write pass or the write is aborted:
// the abort wakes the wait through an event descriptor polled beside the
// FIFO.
void PassWriteGate(const std::string& path, const threads::AbortFlag& abort) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct stat sb {};
    if (wake >= 0 && ::fstat(fd, &sb) == 0 && S_ISFIFO(sb.st_mode)) {
        const threads::AbortFlag::Waker waker = abort.OnRaise([wake] {
            const std::uint64_t one = 1;
            // A full counter still wakes the poll, so a failed write is harmless.
            [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
        });
        while (!abort.load()) {
            char byte = 0;
            const ssize_t got = ::read(fd, &byte, 1);
            if (got >= 0 || (errno != EAGAIN && errno != EINTR))
                break; // a byte, or no writer left
            pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            ::poll(waits, 2, -1);
        }
    }
    if (wake >= 0)
        ::close(wake);
    ::close(fd);
}

// MediaProfiles, VideoCompressors and AudioCompressors: read-only lists.
class CNameList final : public IDispatch {
    AUTOMATION_REFCOUNTED
public:
    enum class Kind { Profiles, Compressors };
    // showPage: the property page of the compressor at an index; true when
    // it has one (video compressors only).
    CNameList(Kind kind, std::vector<std::string> names,
              std::function<bool(std::int16_t)> showPage = {})
        : kind_(kind), names_(std::move(names)), showPage_(std::move(showPage)) {
        ModuleLocks()++;
    }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT Invoke(DISPID id, std::uint16_t, std::vector<Variant>& args, Variant* result) override {
        DispatchArgs a(args);
        if (id == dispid::ListCount) {
            SetResult(result, Variant::I2(static_cast<std::int16_t>(names_.size())));
            return S_OK;
        }
        if (kind_ == Kind::Profiles && id == dispid::ProfileNameAt)
            return NameAt(a, result);
        if (kind_ == Kind::Compressors) {
            switch (id) {
            case dispid::CompressorNameAt:
                return NameAt(a, result);
            case dispid::CompressorIndexOfName: {
                std::string name;
                if (HRESULT hr = a.Str(0, name); Failed(hr))
                    return hr;
                std::int16_t index = -1;
                for (std::size_t i = 0; i < names_.size(); ++i)
                    if (names_[i] == name) {
                        index = static_cast<std::int16_t>(i);
                        break;
                    }
                SetResult(result, Variant::I2(index));
                return S_OK;
            }
            case dispid::CompressorShowPropertyPage: {
                std::int16_t index = 0;
                if (HRESULT hr = a.I2(0, index); Failed(hr))
                    return hr;
                const bool shown = showPage_ && index >= 0 &&
                                   static_cast<std::size_t>(index) < names_.size() &&
                                   showPage_(index);
                SetResult(result, Variant::Bool(shown));
                return S_OK;
            }
            default:
                break;
            }
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ~CNameList() { ModuleLocks()--; }

    HRESULT NameAt(DispatchArgs& a, Variant* result) {
        std::int16_t index = 0;
        if (HRESULT hr = a.I2(0, index); Failed(hr))
            return hr;
        if (index < 0 || static_cast<std::size_t>(index) >= names_.size())
            return DISP_E_BADINDEX;
        SetResult(result, Variant::Str(names_[static_cast<std::size_t>(index)]));
        return S_OK;
    }

    Kind kind_;
    std::vector<std::string> names_;
    std::function<bool(std::int16_t)> showPage_;
};

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

class CFennickCtrl final : public ControlObject {
public:
    CFennickCtrl() {
        // The libraries' own lines ("[mp3float @ 0x...] Header missing")
        // never reach a person: the reason a read or write fails is kept in
        // LastError, in plain words. QUINTREL_AV_LOG=1 shows them for a
        // developer.
        static std::once_flag quiet;
        std::call_once(quiet, [] {
            const char* show = std::getenv("QUINTREL_AV_LOG");
            const bool shown = show && *show == '1';
            av_log_set_level(shown ? AV_LOG_ERROR : AV_LOG_QUIET);
            // The AV1 encoder prints its own banner and settings on standard
            // error, its level read from SVT_LOG (1: errors only) when an
            // encoder opens; set once, before any write.
            if (!shown)
                setenv("SVT_LOG", "1", 0);
        });
    }
    ~CFennickCtrl() override {
        alive_->store(false); // events still queued for the host are dropped
        StopWorker();
    }

    HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                   Variant* result) override;

    // The property page of a video compressor with a setting worth
    // changing; its value is kept for the following writes.
    bool ShowCompressorPage(std::int16_t index);

protected:
    HRESULT OnDestroy() override {
        StopWorker();
        return S_OK;
    }

private:
    HRESULT Property(DISPID id, std::uint16_t flags, DispatchArgs& a, Variant* result);
    bool StartWrite(WritePlan plan);
    bool StartMeasure(std::string path, int threads);
    // Delivers an event to the host's user-interface thread, unless the job
    // has been aborted or the control is gone by then.
    using Deliver = std::function<void(std::function<void()>)>;
    // False, with the reason kept, while a job runs.
    bool Idle();
    // Runs work as the control's one job, on a thread of its own, then
    // delivers WriteFinished. The thread holds no reference to the control:
    // the control's end waits for it, so it never ends the control itself.
    void RunOnWorker(std::function<void(const Deliver&)> work);
    bool CheckOutput(const std::string& output);
    // The plan of WriteVideoFile from the current properties and inputs.
    bool PlanVideo(WritePlan& plan);
    void SetOverlay(const std::string& path, int left, int top, std::uint32_t key, int level);
    // Aborts the running write and waits for its thread, which has then
    // removed its temporary file. Every wait of a write wakes on the abort,
    // so this takes no longer than the frame being encoded.
    void StopWorker();

    // Properties (user-interface thread).
    std::int16_t mediaProfileIndex_ = -1;
    std::int16_t videoCompressorIndex_ = 0, audioCompressorIndex_ = 0;
    bool videoCompressorOn_ = false, audioCompressorOn_ = false;
    std::int16_t outputWidth_ = 0, outputHeight_ = 0;
    std::int32_t outputKind_ = kAvi;
    float outputFrameRate_ = 0;
    std::int32_t mpegVbrLevel_ = 90;
    bool mpegVbrOn_ = false;
    std::int32_t mpegVideoKbps_ = 1150, mpegAudioKbps_ = 224;
    std::string mediaProfileFile_;
    std::int32_t customMpegType_ = 0;
    std::int32_t videoQuality_ = -1;
    std::string videoPreset_;
    std::int32_t soundKbps_ = 0;

    std::optional<InputClip> videoIn_, audioIn_;
    // Compressor settings chosen on their property pages, by encoder.
    std::map<std::string, int> compressorSetting_;

    // The write: one at a time, on its own thread.
    std::thread worker_;
    // The running write's temporary file ("" when it has none).
    std::mutex tempMutex_;
    std::string currentTemp_;
    // Held by the writer while it renames its finished file into place.
    std::mutex commitMutex_;
    threads::AbortFlag abort_;
    // Cleared as the control goes: what the write posted to the host's
    // thread and is still queued there finds it and does nothing.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    // Writes the host runs at the same time, with a control each; they
    // share the machine's cores.
    std::int32_t writesAtOnce_ = 1;
    std::atomic<bool> busy_{false};
    std::atomic<std::uint64_t> job_{0};
    std::mutex errorMutex_;
    std::string lastError_;
    std::string measure_; // under errorMutex_
    bool checkWrite_ = false;
    // The last write's check, when it can stand in for a decode of its
    // file (under errorMutex_).
    std::shared_ptr<WriteCheck> writeCheck_;

    // The picture laid over the video; read by the writing thread.
    std::mutex overlayMutex_;
    std::shared_ptr<const OverlayImage> overlay_;
    std::string overlayKey_;
    std::string overlayPath_;

    void SetLastError(std::string e) {
        std::lock_guard lock(errorMutex_);
        lastError_ = std::move(e);
    }
    std::string LastError() {
        std::lock_guard lock(errorMutex_);
        return lastError_;
    }
};

HRESULT CFennickCtrl::Property(DISPID id, std::uint16_t flags, DispatchArgs& a, Variant* result) {
    const bool put = flags & DISPATCH_PROPERTYPUT;
    auto shortProp = [&](std::int16_t& field) -> HRESULT {
        if (put)
            return a.I2(0, field);
        SetResult(result, Variant::I2(field));
        return S_OK;
    };
    auto longProp = [&](std::int32_t& field) -> HRESULT {
        if (put)
            return a.I4(0, field);
        SetResult(result, Variant::I4(field));
        return S_OK;
    };
    auto boolProp = [&](bool& field) -> HRESULT {
        if (put)
            return a.Bool(0, field);
        SetResult(result, Variant::Bool(field));
        return S_OK;
    };
    auto stringProp = [&](std::string& field) -> HRESULT {
        if (put)
            return a.Str(0, field);
        SetResult(result, Variant::Str(field));
        return S_OK;
    };
    switch (id) {
    case dispid::MediaProfileIndex:
        return shortProp(mediaProfileIndex_);
    case dispid::VideoCompressorIndex:
        return shortProp(videoCompressorIndex_);
    case dispid::AudioCompressorIndex:
        return shortProp(audioCompressorIndex_);
    case dispid::VideoCompressorOn:
        return boolProp(videoCompressorOn_);
    case dispid::AudioCompressorOn:
        return boolProp(audioCompressorOn_);
    case dispid::OutputHeight:
        return shortProp(outputHeight_);
    case dispid::OutputWidth:
        return shortProp(outputWidth_);
    case dispid::OutputKind:
        return longProp(outputKind_);
    case dispid::OutputFrameRate:
        if (put)
            return a.R4(0, outputFrameRate_);
        SetResult(result, Variant::R4(outputFrameRate_));
        return S_OK;
    case dispid::MpegVbrLevel:
        return longProp(mpegVbrLevel_);
    case dispid::MpegVbrOn:
        return boolProp(mpegVbrOn_);
    case dispid::MpegVideoKbps:
        return longProp(mpegVideoKbps_);
    case dispid::MpegAudioKbps:
        return longProp(mpegAudioKbps_);
    case dispid::MediaProfileFile:
        return stringProp(mediaProfileFile_);
    case dispid::CustomMpegType:
        return longProp(customMpegType_);
    case dispid::WritesAtOnce:
        return longProp(writesAtOnce_);
    case dispid::CheckWrite:
        return boolProp(checkWrite_);
    case dispid::VideoQuality:
        return longProp(videoQuality_);
    case dispid::VideoPreset:
        return stringProp(videoPreset_);
    case dispid::SoundKbps:
        return longProp(soundKbps_);
    case dispid::LastError:
        if (put)
            return CTL_E_SETNOTSUPPORTED;
        SetResult(result, Variant::Str(LastError()));
        return S_OK;
    case dispid::Measure: {
        if (put)
            return CTL_E_SETNOTSUPPORTED;
        std::lock_guard lock(errorMutex_);
        SetResult(result, Variant::Str(measure_));
        return S_OK;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CFennickCtrl::Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                             Variant* result) {
    DispatchArgs a(args);
    switch (id) {
    case dispid::MediaProfiles: {
        std::vector<std::string> names;
        for (const MediaProfile& p : MediaProfiles())
            names.push_back(p.name);
        ComPtr<IDispatch> list =
            ComPtr<IDispatch>::Attach(new CNameList(CNameList::Kind::Profiles, names));
        SetResult(result, Variant::Dispatch(list.Get()));
        return S_OK;
    }
    case dispid::VideoCompressors:
    case dispid::AudioCompressors: {
        std::vector<std::string> names;
        std::function<bool(std::int16_t)> showPage;
        if (id == dispid::AudioCompressors) {
            for (const AudioCompressor& c : AudioCompressors())
                names.push_back(c.name);
        } else {
            for (const VideoCompressor& c : VideoCompressors())
                names.push_back(c.name);
            showPage = [self = ComPtr<CFennickCtrl>(this)](std::int16_t index) {
                return self->ShowCompressorPage(index);
            };
        }
        ComPtr<IDispatch> list = ComPtr<IDispatch>::Attach(
            new CNameList(CNameList::Kind::Compressors, names, std::move(showPage)));
        SetResult(result, Variant::Dispatch(list.Get()));
        return S_OK;
    }
    case dispid::QueryDuration:
    case dispid::QueryVideoHeight:
    case dispid::QueryVideoWidth:
    case dispid::QueryFrameRate: {
        std::string file;
        if (HRESULT hr = a.Str(0, file); Failed(hr))
            return hr;
        const ProbeResult p = Probe(file);
        // Why the file cannot be read, for a host to show beside its own
        // words (only on failure: a write's reason is not overwritten by a
        // query that succeeds meanwhile).
        if (!p.error.empty())
            SetLastError(p.error);
        if (id == dispid::QueryDuration)
            SetResult(result, Variant::R8(p.duration));
        else if (id == dispid::QueryVideoHeight)
            SetResult(result, Variant::I2(static_cast<std::int16_t>(std::min(p.height, 32767))));
        else if (id == dispid::QueryVideoWidth)
            SetResult(result, Variant::I2(static_cast<std::int16_t>(std::min(p.width, 32767))));
        else
            SetResult(result, Variant::R8(p.frameRate));
        return S_OK;
    }
    case dispid::ClearInputs:
        videoIn_.reset();
        audioIn_.reset();
        {
            std::lock_guard lock(overlayMutex_);
            overlay_.reset();
            overlayKey_.clear();
            overlayPath_.clear();
        }
        return S_OK;
    case dispid::SetVideoInput:
    case dispid::SetAudioInput: {
        InputClip clip;
        std::int16_t fit = 0;
        HRESULT hr = a.Str(0, clip.path);
        if (Succeeded(hr))
            hr = a.R8(1, clip.start);
        if (Succeeded(hr))
            hr = a.R8(2, clip.stop);
        if (Succeeded(hr) && id == dispid::SetVideoInput)
            hr = a.I2(3, fit);
        if (Failed(hr))
            return hr;
        clip.fit = fit;
        if (!std::isfinite(clip.start) || clip.start < 0)
            clip.start = 0;
        if (!std::isfinite(clip.stop) || clip.stop < 0)
            clip.stop = 0;
        const bool ok = !clip.path.empty() && (clip.stop == 0 || clip.stop > clip.start);
        if (ok)
            (id == dispid::SetVideoInput ? videoIn_ : audioIn_) = clip;
        SetResult(result, Variant::Bool(ok));
        return S_OK;
    }
    case dispid::WriteWaveFile: {
        std::string output;
        std::int16_t channels = 0, bytes = 0;
        std::int32_t rate = 0;
        HRESULT hr = a.Str(0, output);
        if (Succeeded(hr))
            hr = a.I2(1, channels);
        if (Succeeded(hr))
            hr = a.I4(2, rate);
        if (Succeeded(hr))
            hr = a.I2(3, bytes);
        if (Failed(hr))
            return hr;
        if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000 || bytes < 1 ||
            bytes > 2) {
            SetLastError("unsupported WAV format");
            SetResult(result, Variant::Bool(false));
            return S_OK;
        }
        WritePlan plan;
        plan.output = output;
        plan.format = "wav";
        plan.writeAudio = true;
        plan.audioIn = audioIn_ ? audioIn_ : videoIn_;
        plan.audio.encoder = bytes == 1 ? "pcm_u8" : "pcm_s16le";
        plan.audio.channels = channels;
        plan.audio.sampleRate = rate;
        SetResult(result, Variant::Bool(StartWrite(std::move(plan))));
        return S_OK;
    }
    case dispid::WriteMediaAudioFile: {
        std::string output;
        if (HRESULT hr = a.Str(0, output); Failed(hr))
            return hr;
        const auto& profiles = MediaProfiles();
        const int index = mediaProfileIndex_ < 0 ? DefaultAudioProfile() : mediaProfileIndex_;
        if (index >= static_cast<int>(profiles.size())) {
            SetLastError("no media profile " + std::to_string(index));
            SetResult(result, Variant::Bool(false));
            return S_OK;
        }
        const MediaProfile& p = profiles[static_cast<std::size_t>(index)];
        WritePlan plan;
        plan.output = output;
        plan.format = "asf";
        plan.writeAudio = true;
        plan.audioIn = audioIn_ ? audioIn_ : videoIn_;
        plan.audio.encoder = "wmav2";
        plan.audio.channels = p.channels;
        plan.audio.sampleRate = p.sampleRate;
        plan.audio.bitRate = p.audioKbps * 1000LL;
        SetResult(result, Variant::Bool(StartWrite(std::move(plan))));
        return S_OK;
    }
    case dispid::WriteAudioFile: {
        std::string output;
        std::int16_t kind = 0;
        std::int32_t value = 0;
        HRESULT hr = a.Str(0, output);
        if (Succeeded(hr))
            hr = a.I2(1, kind);
        if (Succeeded(hr))
            hr = a.I4(2, value);
        if (Failed(hr))
            return hr;
        WritePlan plan;
        std::string error;
        if (!BuildAudioPlan(kind, value, plan, error)) {
            SetLastError(error);
            SetResult(result, Variant::Bool(false));
            return S_OK;
        }
        plan.output = output;
        plan.audioIn = audioIn_ ? audioIn_ : videoIn_;
        SetResult(result, Variant::Bool(StartWrite(std::move(plan))));
        return S_OK;
    }
    case dispid::WriteVideoFile: {
        WritePlan plan;
        if (HRESULT hr = a.Str(0, plan.output); Failed(hr))
            return hr;
        const bool ok = PlanVideo(plan) && StartWrite(std::move(plan));
        SetResult(result, Variant::Bool(ok));
        return S_OK;
    }
    case dispid::AbortWrite:
        StopWorker();
        return S_OK;
    case dispid::MeasureFile: {
        std::string file;
        std::int16_t threads = 1;
        HRESULT hr = a.Str(0, file);
        if (Succeeded(hr))
            hr = a.I2(1, threads);
        if (Failed(hr))
            return hr;
        SetResult(result,
                  Variant::Bool(StartMeasure(std::move(file), std::clamp<int>(threads, 0, 16))));
        return S_OK;
    }
    case dispid::OverlayPicture: {
        std::string picture;
        std::int16_t left = 0, top = 0, level = 100;
        std::int32_t key = 0;
        HRESULT hr = a.Str(0, picture);
        if (Succeeded(hr))
            hr = a.I2(1, left);
        if (Succeeded(hr))
            hr = a.I2(2, top);
        if (Succeeded(hr))
            hr = a.I4(3, key);
        if (Succeeded(hr))
            hr = a.I2(4, level);
        if (Failed(hr))
            return hr;
        SetOverlay(picture, left, top, static_cast<std::uint32_t>(key), level);
        return S_OK;
    }
    default:
        return Property(id, flags, a, result);
    }
}

void CFennickCtrl::SetOverlay(const std::string& path, int left, int top, std::uint32_t key,
                              int level) {
    // Pages call this at every progress report: read the file only when it
    // or the placement changed.
    struct stat sb {};
    const bool exists = ::stat(path.c_str(), &sb) == 0;
    const std::string cacheKey = path + '\n' + std::to_string(left) + ',' + std::to_string(top) +
                                 ',' + std::to_string(key) + ',' + std::to_string(level) + ',' +
                                 std::to_string(exists ? sb.st_mtime : 0) + ',' +
                                 std::to_string(exists ? sb.st_size : 0);
    {
        std::lock_guard lock(overlayMutex_);
        if (cacheKey == overlayKey_)
            return;
    }
    std::string error;
    std::shared_ptr<const OverlayImage> image =
        path.empty() ? nullptr : LoadOverlay(path, left, top, key, level, error);
    if (!path.empty() && !image)
        SetLastError(error);
    std::lock_guard lock(overlayMutex_);
    overlay_ = std::move(image);
    overlayKey_ = cacheKey;
    overlayPath_ = overlay_ ? path : std::string();
}

bool CFennickCtrl::CheckOutput(const std::string& output) {
    if (output.empty() || output.back() == '/') {
        SetLastError("no output file name");
        return false;
    }
    const std::string folder = FolderOf(output);
    struct stat sb {};
    if (::stat(folder.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
        SetLastError("the output folder \"" + folder + "\" does not exist");
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        SetLastError("the output folder \"" + folder + "\" is read-only");
        return false;
    }
    if (::stat(output.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
        SetLastError("\"" + output + "\" is a folder");
        return false;
    }
    if (::stat(output.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode)) {
        SetLastError("\"" + output + "\" is not a regular file");
        return false;
    }
    return true;
}

bool CFennickCtrl::ShowCompressorPage(std::int16_t index) {
    const auto& list = VideoCompressors();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return false;
    const VideoCompressor& c = list[static_cast<std::size_t>(index)];
    const CompressorSetting& setting = c.setting;
    ControlSite* site = Site();
    if (setting.use == CompressorSetting::Use::None || !site)
        return false;
    std::vector<PropertySetting> page{
        {setting.label, setting.minimum, setting.maximum, SettingValue(c, compressorSetting_)}};
    if (!site->ShowPropertyPage(c.name + " Properties", page))
        return false;
    compressorSetting_[c.encoder] = std::clamp(page[0].value, setting.minimum, setting.maximum);
    return true;
}

bool CFennickCtrl::PlanVideo(WritePlan& plan) {
    VideoProperties props;
    props.outputKind = outputKind_;
    props.width = outputWidth_;
    props.height = outputHeight_;
    props.frameRate = outputFrameRate_;
    props.mpegVbrLevel = mpegVbrLevel_;
    props.mpegVbrOn = mpegVbrOn_;
    props.mpegVideoKbps = mpegVideoKbps_;
    props.mpegAudioKbps = mpegAudioKbps_;
    props.customMpegType = customMpegType_;
    props.videoQuality = videoQuality_;
    props.videoPreset = videoPreset_;
    props.soundKbps = soundKbps_;
    props.videoCompressorIndex = videoCompressorIndex_;
    props.audioCompressorIndex = audioCompressorIndex_;
    props.videoCompressorOn = videoCompressorOn_;
    props.audioCompressorOn = audioCompressorOn_;
    props.mediaProfileIndex = mediaProfileIndex_;
    props.videoIn = videoIn_;
    props.audioIn = audioIn_;
    std::string error;
    // The one read a plan needs: a WMV profile file, when one is named.
    if (videoIn_ && outputKind_ == kWmv && !mediaProfileFile_.empty()) {
        PrxProfile prx;
        if (!ReadPrx(mediaProfileFile_, prx, error)) {
            SetLastError(error);
            return false;
        }
        props.profileFile = std::move(prx);
    }
    CompressorChoices compressors;
    compressors.settings = compressorSetting_;
    if (!BuildVideoPlan(props, compressors, plan, error)) {
        SetLastError(error);
        return false;
    }
    return true;
}

bool CFennickCtrl::Idle() {
    if (!busy_.load())
        return true;
    SetLastError("a write is already running");
    return false;
}

void CFennickCtrl::RunOnWorker(std::function<void(const Deliver&)> work) {
    if (worker_.joinable())
        worker_.join(); // the previous job has delivered its end already
    SetLastError("");
    {
        std::lock_guard lock(errorMutex_);
        measure_.clear();
    }
    abort_.store(false);
    busy_.store(true);
    const std::uint64_t job = ++job_;
    ControlSite* site = Site();
    worker_ = std::thread([this, site, job, work = std::move(work)] {
        // Events reach the host's user-interface thread through its site; a
        // job aborted in the meantime, or a control gone, delivers nothing
        // more.
        const Deliver deliver = [this, site, job](std::function<void()> fire) {
            if (!site) {
                if (job_.load() == job && !abort_.load())
                    fire();
                return;
            }
            site->Post([this, alive = alive_, job, fire = std::move(fire)] {
                if (alive->load() && job_.load() == job && !abort_.load())
                    fire();
            });
        };
        work(deliver);
        deliver([this] {
            busy_.store(false);
            Events().Fire(dispid::WriteFinished);
        });
        if (!site)
            busy_.store(false);
    });
}

bool CFennickCtrl::StartWrite(WritePlan plan) {
    if (!Idle())
        return false;
    if (!plan.videoIn && !plan.audioIn) {
        SetLastError("no input has been set");
        return false;
    }
    if (!CheckOutput(plan.output))
        return false;
    // The finished file is renamed over the output's name: a write into one
    // of the files it reads would replace that file. The same file by any
    // name (another spelling, a link) is the same device and inode.
    std::vector<std::string> reads;
    for (const std::optional<InputClip>* in : {&plan.videoIn, &plan.audioIn})
        if (*in)
            reads.push_back((*in)->path);
    if (plan.writeVideo && outputKind_ == kWmv && !mediaProfileFile_.empty())
        reads.push_back(mediaProfileFile_);
    {
        std::lock_guard lock(overlayMutex_);
        if (!overlayPath_.empty())
            reads.push_back(overlayPath_);
    }
    for (const std::string& read : reads) {
        if (SameFile(read, plan.output)) {
            SetLastError("the output \"" + plan.output + "\" is the file \"" + read +
                         "\" that the write reads: choose another output name");
            return false;
        }
    }
    // Policy from here, not from the engine: a second thread for splitting
    // work only where the host's writes at once leave a core for it.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    plan.cores = std::max(1, cores / std::max<std::int32_t>(1, writesAtOnce_));
    std::shared_ptr<WriteCheck> check =
        checkWrite_ ? std::make_shared<WriteCheck>(plan.output, plan.format, &abort_) : nullptr;
    {
        std::lock_guard lock(errorMutex_);
        writeCheck_.reset();
    }
    const char* gateVariable = std::getenv(kWriteGateVariable);
    const std::string gate = gateVariable ? gateVariable : "";
    RunOnWorker([this, gate, check, plan = std::move(plan)](const Deliver& deliver) {
        WriteHooks hooks;
        hooks.abort = &abort_;
        hooks.progress = [&](double pos, double total) {
            deliver([this, pos, total] {
                Events().Fire(dispid::WriteProgress, {Variant::R8(pos), Variant::R8(total)});
            });
        };
        hooks.overlay = [this] {
            std::lock_guard lock(overlayMutex_);
            return overlay_;
        };
        hooks.temporary = [this](const std::string& path) {
            std::lock_guard lock(tempMutex_);
            currentTemp_ = path;
            // Made after an abort had already removed what it could: gone at
            // once, not when the writer next looks at the abort.
            if (!path.empty() && abort_.load())
                ::unlink(path.c_str());
        };
        hooks.commitLock = &commitMutex_;
        if (!gate.empty())
            hooks.beforeCommit = [this, &gate] { PassWriteGate(gate, abort_); };
        // What goes to the encoders, for a check of the file against it.
        SoundTally sound;
        PictureTally pictures;
        hooks.written = [&sound, &pictures](const AVFrame& frame, bool picture) {
            picture ? pictures.Add(frame) : sound.Add(frame);
        };
        hooks.writtenLater = [&pictures](const PictureTally& later) { pictures.Merge(later); };
        if (check)
            hooks.muxed = [c = check.get()](const AVPacket& p, const AVStream& s) {
                c->Muxed(p, s);
            };
        std::string error;
        const bool ok = RunWrite(plan, hooks, error);
        if (!ok && !abort_.load())
            SetLastError(error);
        if (check) {
            ok ? check->Finish() : check->Abandon();
            std::lock_guard lock(errorMutex_);
            writeCheck_ = ok && check->Usable() ? check : nullptr;
        }
        if (ok) {
            const std::string text = MeasureText(MeasureOf(plan.writeAudio ? &sound : nullptr,
                                                           plan.writeVideo ? &pictures : nullptr));
            std::lock_guard lock(errorMutex_);
            measure_ = text;
        }
    });
    return true;
}

bool CFennickCtrl::StartMeasure(std::string path, int threads) {
    if (!Idle())
        return false;
    std::shared_ptr<WriteCheck> check;
    {
        // Once only: the file may change after this measure.
        std::lock_guard lock(errorMutex_);
        check = std::move(writeCheck_);
    }
    RunOnWorker([this, threads, check, path = std::move(path)](const Deliver&) {
        FileMeasure m;
        // The file the last write measured as it wrote it: its packets
        // read back suffice when they are those written. When they are
        // not, it is decoded whole, and the difference is its first fault.
        std::string differs;
        bool ok = check && check->Output() == path && check->Verify(path, abort_, m, differs);
        if (!ok) {
            ok = MeasureFile(path, abort_, m, threads);
            if (ok && !differs.empty()) {
                m.firstDecodeError = differs;
                ++m.decodeErrors;
            }
        }
        if (!abort_.load()) {
            std::lock_guard lock(errorMutex_);
            if (ok)
                measure_ = MeasureText(m);
            else
                lastError_ = m.error;
        }
    });
    return true;
}

void CFennickCtrl::StopWorker() {
    {
        // Under both locks: the writer then either renamed its file before
        // this point or never will, and a temporary it makes later is
        // removed as it is made.
        std::scoped_lock lock(commitMutex_, tempMutex_);
        abort_.store(true);
    }
    ++job_; // events of the aborted write still queued are dropped
    busy_.store(false);
    if (worker_.joinable())
        worker_.join();
}

const ComponentTypeLib kTypeLib{LIBID_Fennick, "1.0", "Fennick.hlp"};
const ComponentClass kClasses[] = {
    {CLSID_Fennick, kProgId, &ControlObject::CreateAs<CFennickCtrl>},
};

} // namespace
} // namespace fennick

AUTOMATION_COMPONENT_EXPORTS(&fennick::kTypeLib, fennick::kClasses)
