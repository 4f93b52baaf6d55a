/*
 * Decides which of the media control's profiles are sound profiles and gives each profile name its
 * translated form for the lists.
 */
#include "formats/MediaProfiles.h"

#include <QCoreApplication>

namespace formats {

// A plain, case-sensitive substring test: any name holding "Audio" anywhere counts, one holding
// only "audio" does not.
bool IsAudioProfileName(const QString& name) {
    return name.contains(QLatin1String("Audio"));
}

// The media control's profiles, for translation.
[[maybe_unused]] static const char* const kProfileNames[] = {
    QT_TRANSLATE_NOOP("MediaProfiles", "Audio 32 Kbps, 22 kHz, Mono"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Audio 48 Kbps, 32 kHz, Mono"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Audio 64 Kbps, 44 kHz, Stereo"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Audio 96 Kbps, 44 kHz, Stereo"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Audio 160 Kbps, 44 kHz, Stereo"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Audio 192 Kbps, 48 kHz, Stereo"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Audio 128 Kbps, 44 kHz, Stereo"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Video 176x144, 15 fps, 128 Kbps"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Video 240x180, 15 fps, 256 Kbps"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Video 320x240, 25 fps, 512 Kbps"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Video 640x480, 30 fps, 2 Mbps"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Video 720x480, 30 fps, 3 Mbps"),
    QT_TRANSLATE_NOOP("MediaProfiles", "Video 320x240, 30 fps, 1 Mbps"),
};

// Looks the control's name up in the "MediaProfiles" context that the array above feeds to the
// translation tools; a name with no translation comes back unchanged, as
// QCoreApplication::translate returns its source text.
QString ShownProfileName(const QString& name) {
    return QCoreApplication::translate("MediaProfiles", name.toUtf8().constData());
}

} // namespace formats
