#include "disclookup/LookupConfig.h"

#include "disclookup/FileNames.h"
#include "platform/Paths.h"

#include <QSettings>
#include <QStandardPaths>

namespace disclookup {

QString RipConfigPath() {
    return platform::ConfigDir() + "/cdrip.ini";
}

QString LookupCacheDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           "/quintrel/discs";
}

RipConfig LoadRipConfig(const QString& path) {
    RipConfig c;
    c.nameTemplate = kDefaultNameTemplate;
    c.lookup.cacheDir = LookupCacheDir().toStdString();
    // One address in place of all four public services: test suites point
    // every program they start at a loopback server (or at nothing).
    if (const QByteArray all = qgetenv("QUINTREL_DISC_SERVICES"); !all.isEmpty())
        c.lookup.musicBrainz = c.lookup.gnudb = c.lookup.coverArt = c.lookup.accurateRip =
            all.toStdString();
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return c;
    auto text = [&s](const char* key, std::string& into) {
        const QString v = s.value(key).toString().trimmed();
        if (!v.isEmpty()) {
            into = v.toStdString();
            while (into.size() > 1 && into.back() == '/')
                into.pop_back();
        }
    };
    text("Lookup/MusicBrainz", c.lookup.musicBrainz);
    text("Lookup/Gnudb", c.lookup.gnudb);
    text("Lookup/CoverArt", c.lookup.coverArt);
    text("Lookup/AccurateRip", c.lookup.accurateRip);
    bool ok = false;
    const int deadline = s.value("Lookup/DeadlineMs").toInt(&ok);
    if (ok && deadline >= 100 && deadline <= 60000)
        c.lookup.deadlineMs = deadline;
    const int offset = s.value("Rip/ReadOffset").toInt(&ok);
    // Real drives lie within a few thousand samples; more is a typing error.
    if (ok && offset >= -10000 && offset <= 10000)
        c.readOffset = offset;
    const QString tmpl = s.value("Rip/NameTemplate").toString();
    if (!tmpl.trimmed().isEmpty())
        c.nameTemplate = tmpl;
    return c;
}

} // namespace disclookup
