#pragma once
// The media control keeps its sound and video profiles in one list; a
// profile whose name holds "Audio" is a sound profile. The WMA setting
// offers those, the WMV one the others, and both start from the last.

#include <QString>

namespace formats {

bool IsAudioProfileName(const QString& name);
// A profile's name as the lists show it, in the user's language; the
// control's own name stays the data (lists keep the profile's index).
QString ShownProfileName(const QString& name);

} // namespace formats
