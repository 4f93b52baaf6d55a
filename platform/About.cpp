/*
 * Supplies the program's version and its licence and credit texts; the last two go through Qt's
 * translation under the "About" context.
 */
#include "platform/About.h"

#include <QCoreApplication>

namespace platform {

QString ProgramVersion() {
    // QStringLiteral needs a string literal, so QUINTREL_VERSION must be defined as one when the
    // program is built.
    return QStringLiteral(QUINTREL_VERSION);
}

QString LicenceText() {
    return QCoreApplication::translate(
        "About", "Quintrel is free software under the GNU General Public License, version 3 or\n"
                 "(at your option) any later version (GPL-3.0-or-later). It comes with\n"
                 "ABSOLUTELY NO WARRANTY.");
}

QString CreditsText() {
    return QCoreApplication::translate(
        "About", "Written by the Quintrel developers. Built on Qt, FFmpeg, libcdio and\n"
                 "libcdio-paranoia, TagLib, LAME, libvorbis and libogg, and libcurl, each\n"
                 "under its own licence.");
}

} // namespace platform
