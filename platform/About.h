#pragma once
// What the program says about itself: its version, licence and credits, for
// --version, --help and the About box.

#include <QString>

namespace platform {

QString ProgramVersion();
// "GPL-3.0-or-later" and what it means, in a few lines.
QString LicenceText();
QString CreditsText();

} // namespace platform
