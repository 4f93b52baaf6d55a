#pragma once
// Which files a folder import takes: the names whose extension a page's
// source list accepts, the older formats first and today's beside them.
// Shared by the pages and quintrel-convert, so a folder adds the same files
// to either.

#include <QString>

namespace formats {

bool IsAudioSourceName(const QString& name);
bool IsVideoSourceName(const QString& name);

} // namespace formats
