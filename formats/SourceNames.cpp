/*
 * Answers, by extension alone, whether a file name belongs in the audio or the video source list,
 * each list joining its older extensions with the current ones batch gives.
 */
#include "formats/SourceNames.h"

#include "batch/Placement.h"
#include "formats/VideoTask.h"

#include <QStringList>

namespace formats {

bool IsAudioSourceName(const QString& name) {
    // Sound is taken from video files too.
    static const QStringList kAudioSources = {"mp3", "wav", "aac", "qt",   "ape", "mov",  "ogg",
                                              "ac3", "vob", "wma", "avi",  "mpg", "mpeg", "dat",
                                              "wmv", "asf", "rm",  "rmvb", "rma", "ram"};
    return batch::HasExtension(name, kAudioSources) ||
           batch::HasExtension(name, batch::ModernAudioExtensions());
}

// The video list is the extensions VideoFolderExtensions gives together with batch's current video
// ones.
bool IsVideoSourceName(const QString& name) {
    return batch::HasExtension(name, VideoFolderExtensions()) ||
           batch::HasExtension(name, batch::ModernVideoExtensions());
}

} // namespace formats
