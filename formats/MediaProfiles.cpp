#include "formats/MediaProfiles.h"

namespace formats {

bool IsAudioProfileName(const QString& name) {
    return name.contains(QLatin1String("Audio"));
}

} // namespace formats
