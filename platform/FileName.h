#pragma once
// File names as the bytes they are. Linux names are byte strings that need
// not be valid UTF-8, and Qt turns the bytes it cannot decode into U+FFFD,
// losing them. These two keep such bytes: each byte of an invalid sequence
// becomes a lone surrogate U+DC80..U+DCFF in the QString and turns back into
// that byte, so a name read from the system reaches open() unchanged. For
// valid UTF-8 both are the plain conversions.

#include <QByteArray>
#include <QString>

namespace platform {

QString FileNameFromBytes(const QByteArray& bytes);
QByteArray FileNameBytes(const QString& name);

} // namespace platform
