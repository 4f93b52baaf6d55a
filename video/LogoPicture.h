#pragma once
// The logo of a video task: the picture a person chose, turned into the
// 24-bit BMP the media control lays over every frame.

#include <QString>

namespace logo {

// The BMP's name for a picture: its folder, its name up to the last dot,
// then "TMP.bmp" (/pics/mark.png gives /pics/markTMP.bmp).
QString BesideName(const QString& picture);

// Reads the picture (its format from its lower-cased extension), raises it
// to 24 bits and writes it as a BMP; returns the path written, or an empty
// string when the extension is not one the library knows, the picture
// cannot be read or no BMP could be written. The BMP goes beside the
// picture unless a file of that name exists that this program did not
// write, or the folder cannot take it; then into the per-user data folder
// under the same name. A file a person made is never overwritten.
QString PrepareLogo(const QString& picture);

} // namespace logo
