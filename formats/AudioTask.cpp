/*
 * Turns a task's format and source path into output names, taking each extension from the audio
 * format table.
 */
#include "formats/AudioTask.h"

#include "formats/AudioFormats.h"

// An unknown format gives an empty extension, so OutputFileFor then ends in a bare dot.
QString FormatExtension(int format) {
    const formats::AudioFormat* info = formats::AudioFormatAt(format);
    return info ? QString::fromLatin1(info->extension) : QString();
}

QString SourceExtension(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.mid(dot + 1)).toUpper();
}

// Only '/' separates folders here; with no slash, lastIndexOf gives -1 and the whole path is the
// name. Example: folder "/out/", source "/a/song.wav" gives "/out/song." plus the extension.
QString OutputFileFor(const QString& outputFolder, const QString& sourcePath, int format) {
    const int slash = sourcePath.lastIndexOf(QLatin1Char('/'));
    QString name = sourcePath.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    name = dot < 0 ? name + QLatin1Char('.') : name.left(dot + 1);
    QString folder = outputFolder;
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/') + name + FormatExtension(format);
}
