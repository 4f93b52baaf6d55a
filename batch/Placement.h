#pragma once
// Where a run's outputs go and what they may never touch: a finished file is
// put under its final name in one step, and no output or temporary file may
// be one of the run's sources.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace batch {

// A file's identity after following links: (device, inode).
using FileKey = std::pair<unsigned long long, unsigned long long>;
// Empty when the path does not name an existing file.
std::optional<FileKey> FileIdentity(const QString& path);

// The files a run reads. A target is the same file as a source when both
// resolve to one device and inode, whatever the names and links.
class SourceSet {
public:
    void Clear() { keys_.clear(); }
    void Add(const QString& path);
    bool Contains(const QString& path) const;
    // The first of targets that is one of the sources; empty when none is.
    QString FirstSourceAmong(const QStringList& targets) const;

private:
    std::set<FileKey> keys_;
};

// Puts a finished file under its final name in one step, replacing what was
// there. Across file systems the copy goes to a hidden file beside the target
// first, so the final name never shows a half-copied file. Empty on success,
// else the reason; on failure the target is left as it was. A target that
// is not a regular file (a device, a FIFO, a folder) is refused.
QString MoveIntoPlace(const QString& from, const QString& to);

// The bare names of a folder's entries that accept takes, in listing order,
// at most limit of them. overflow is set when more would have been taken.
QStringList NamesIn(const QString& folder, const std::function<bool(const QString&)>& accept,
                    int limit, bool* overflow = nullptr);
// Sources that today's users have beside the older formats: FLAC, Opus and
// M4A sound, WebM, MKV and MP4 video (lower case, without the dot).
const QStringList& ModernAudioExtensions();
const QStringList& ModernVideoExtensions();
// A chooser filter ("Name|patterns|...||") that also takes extensions: they
// are added to its first entry (the "all formats" one) and as an entry of
// their own at the end, named entryName; the other entries stay as they are.
QString WithExtensions(const QString& filter, const QStringList& extensions,
                       const QString& entryName);
// "No supported files were found in" the folder: said when a folder import
// finds nothing to add.
void ShowNothingToImport(const QString& folder);

// True when the text after the name's last dot, in lower case, is one of
// extensions (given in lower case).
bool HasExtension(const QString& name, const QStringList& extensions);

} // namespace batch
