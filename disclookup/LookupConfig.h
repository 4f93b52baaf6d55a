#pragma once
// The CD settings a person may change, kept in the per-user settings folder
// (cdrip.ini): the services' addresses, the lookup deadline, the drive's
// read offset and the file-name template. A damaged or missing file gives
// the defaults. QUINTREL_DISC_SERVICES, when set, is the default address of
// every service (the file's own addresses still come first).

#include "disclookup/DiscLookup.h"

#include <QString>

namespace disclookup {

struct RipConfig {
    LookupSettings lookup;
    int readOffset = 0; // samples
    QString nameTemplate;
};

// The file's path: ConfigDir()/cdrip.ini.
QString RipConfigPath();
RipConfig LoadRipConfig(const QString& path = RipConfigPath());
// The answers' cache: $XDG_CACHE_HOME/quintrel/discs.
QString LookupCacheDir();

} // namespace disclookup
