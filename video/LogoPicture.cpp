#include "video/LogoPicture.h"

#include "imagelib/CxImage.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace logo {

namespace {

// The picture's name without its extension, and the extension (both from
// the last dot of the file name; no dot, no extension).
std::pair<QString, QString> SplitName(const QString& picture) {
    const QString name = QFileInfo(picture).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

// A name the BMP may be written to: nothing there yet, or a BMP this
// program wrote earlier.
bool MayWrite(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return CxImageIsOwnBmp(QFile::encodeName(path).toStdString());
}

} // namespace

QString BesideName(const QString& picture) {
    const QString folder = QFileInfo(picture).path();
    return folder + QLatin1Char('/') + SplitName(picture).first + QStringLiteral("TMP.bmp");
}

QString PrepareLogo(const QString& picture) {
    const QString extension = SplitName(picture).second.toLower();
    if (extension.isEmpty())
        return {};
    const int format = CxImageFormatFromExtension(extension.toStdString());
    if (format == CXIMAGE_FORMAT_UNKNOWN)
        return {};
    CxImage image(QFile::encodeName(picture).toStdString(), format);
    if (!image.IsValid() || !image.IncreaseBpp(24))
        return {};
    const QString beside = BesideName(picture);
    const QString inDataFolder =
        platform::UserDataDir() + QLatin1Char('/') + QFileInfo(beside).fileName();
    for (const QString& target : {beside, inDataFolder}) {
        if (MayWrite(target) &&
            image.Save(QFile::encodeName(target).toStdString(), CXIMAGE_FORMAT_BMP))
            return target;
    }
    return {};
}

} // namespace logo
