#pragma once
// The pages' wrapper of the media editing control: one method per dispatch
// identifier, fixed argument types (see ControlWrapper). The control is
// created by class id through the component registry and hosted on the
// calling thread, which must run a Qt event loop: WriteProgress and
// WriteFinished arrive there.

#include "platform/ControlHost.h"
#include "platform/automation/ControlWrapper.h"
#include "wrappers/MediaMeasure.h"

#include <QObject>
#include <QString>

#include <functional>

class CFennickProfiles {
public:
    explicit CFennickProfiles(automation::IDispatch* list = nullptr) : list_(list) {}
    short GetCount() const;
    QString NameAt(short index) const;

private:
    automation::Caller List() const { return automation::Caller(list_.Get()); }
    automation::ComPtr<automation::IDispatch> list_;
};

class CFennickCompressors {
public:
    explicit CFennickCompressors(automation::IDispatch* list = nullptr) : list_(list) {}
    short GetCount() const;
    short IndexOfName(const QString& name) const;
    QString NameAt(short index) const;
    bool ShowPropertyPage(short index) const;

private:
    automation::Caller List() const { return automation::Caller(list_.Get()); }
    automation::ComPtr<automation::IDispatch> list_;
};

// Hosts its control itself: the wrapper is attached to its own host.
class CFennick : private automation::ControlWrapper {
public:
    struct Events {
        std::function<void()> writeFinished;
        std::function<void(double position, double total)> writeProgress;

        // Events that reach context's thread (a page's: the user-interface
        // thread), whatever thread the control fires them on.
        static Events OnThreadOf(QObject* context, std::function<void()> writeFinished,
                                 std::function<void(double, double)> writeProgress = {});
    };

    CFennick() : ControlWrapper(&host_) {}
    ~CFennick() { Release(); }
    CFennick(const CFennick&) = delete;
    CFennick& operator=(const CFennick&) = delete;

    // Creates the control (REGDB_E_CLASSNOTREG when it is not registered).
    automation::HRESULT Create(Events events = {});
    void Release() { host_.Release(); }
    bool IsCreated() const { return host_.IsCreated(); }

    // Lists.
    CFennickProfiles GetMediaProfiles();
    CFennickCompressors GetVideoCompressors();
    CFennickCompressors GetAudioCompressors();

    // Properties.
    short GetMediaProfileIndex();
    void SetMediaProfileIndex(short value);
    short GetVideoCompressorIndex();
    void SetVideoCompressorIndex(short value);
    bool GetVideoCompressorOn();
    void SetVideoCompressorOn(bool value);
    short GetAudioCompressorIndex();
    void SetAudioCompressorIndex(short value);
    bool GetAudioCompressorOn();
    void SetAudioCompressorOn(bool value);
    short GetOutputHeight();
    void SetOutputHeight(short value);
    short GetOutputWidth();
    void SetOutputWidth(short value);
    long GetOutputKind();
    void SetOutputKind(long value);
    float GetOutputFrameRate();
    void SetOutputFrameRate(float value);
    long GetMpegVbrLevel();
    void SetMpegVbrLevel(long value);
    bool GetMpegVbrOn();
    void SetMpegVbrOn(bool value);
    long GetMpegVideoKbps();
    void SetMpegVideoKbps(long value);
    long GetMpegAudioKbps();
    void SetMpegAudioKbps(long value);
    QString GetMediaProfileFile();
    void SetMediaProfileFile(const QString& value);
    long GetCustomMpegType();
    void SetCustomMpegType(long value);
    QString GetLastError();
    void SetWritesAtOnce(long value);
    // The next writes are measured as they are written, so that a
    // MeasureFile of a written file is cheap.
    void SetCheckWrite(bool value);
    long GetVideoQuality();
    void SetVideoQuality(long value);
    QString GetVideoPreset();
    void SetVideoPreset(const QString& value);
    long GetSoundKbps();
    void SetSoundKbps(long value);

    // Methods.
    bool WriteVideoFile(const QString& output);
    double QueryDuration(const QString& file);
    bool SetAudioInput(const QString& file, double start, double stop);
    bool SetVideoInput(const QString& file, double start, double stop, short fit);
    short QueryVideoHeight(const QString& file);
    short QueryVideoWidth(const QString& file);
    double QueryFrameRate(const QString& file);
    void ClearInputs();
    void AbortWrite();
    bool WriteMediaAudioFile(const QString& output);
    bool WriteWaveFile(const QString& output, short channels, long rate, short bytesPerSample);
    // kind: fennick::AudioKind; value: FLAC's level or the kbit/s.
    bool WriteAudioFile(const QString& output, short kind, long value);
    void OverlayPicture(const QString& picture, short left, short top, long colourKey, short level);
    // Decodes file whole in the background, its pictures on threads threads
    // (0: one per core); WriteFinished follows, then GetMeasure (or
    // GetLastError) says what was found.
    bool MeasureFile(const QString& file, short threads = 1);
    MediaMeasure GetMeasure();

private:
    platform::ControlHost host_;
    Events events_;
};
