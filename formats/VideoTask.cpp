/*
 * Derives a task's output file path from its source, output folder and format, and keeps the
 * extensions a folder import accepts.
 */
#include "formats/VideoTask.h"

#include "formats/VideoKinds.h"

#include <QStringList>

QString VideoFormatExtension(int format) {
    const formats::VideoFormatEntry* entry = formats::VideoFormatAt(format);
    // A format with no table entry gives an empty extension, so the name ends in "(NEW).".
    return entry ? QString::fromLatin1(entry->extension) : QString();
}

QString VideoOutputFileFor(const QString& outputFolder, const QString& videoSource, int format) {
    QString name = videoSource.mid(videoSource.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the last dot is cut: clip.v2.avi gives clip.v2.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    QString folder = outputFolder;
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/') + name + QStringLiteral("(NEW).") +
           VideoFormatExtension(format);
}

const QStringList& VideoFolderExtensions() {
    static const QStringList kExtensions = {"avi", "mpg", "qt",  "mov", "ac3",  "vob", "mpeg",
                                            "dat", "wmv", "asf", "rm",  "rmvb", "ram"};
    return kExtensions;
}
