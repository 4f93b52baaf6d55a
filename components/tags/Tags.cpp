/*
 * Tags an MP3 file in two calls that share a path held under one mutex. TagOpenFile checks that
 * TagLib can open the file as MPEG and may write it, then remembers the path. TagWriteFields
 * reopens that path, replaces the text fields in an ID3v2.3 tag, mirrors them into an ID3v1 tag,
 * saves both and forgets the path, so each write needs a fresh open.
 */
#include "components/tags/Tags.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace {

std::mutex mutex;
std::string openPath;

// A null pointer becomes an empty text, which SetTextFrame and the ID3v1 setters then treat as "no
// value".
TagLib::String Text(const char* s) {
    return TagLib::String(s ? s : "", TagLib::String::UTF8);
}

// Replaces the frame with one text; an empty text leaves no frame.
void SetTextFrame(TagLib::ID3v2::Tag* tag, const char* id, const TagLib::String& text) {
    tag->removeFrames(id);
    if (text.isEmpty())
        return;
    // UTF-16 is used because ID3v2.3 frames can hold only Latin-1 or UTF-16 text.
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF16);
    frame->setText(text);
    tag->addFrame(frame);
}

} // namespace

int TagOpenFile(const char* path) {
    std::lock_guard lock(mutex);
    openPath.clear();
    if (!path || !*path)
        return 0;
    // Audio properties are not read (false); only the tags matter here.
    TagLib::MPEG::File file(path, false);
    if (!file.isValid() || file.readOnly())
        return 0;
    openPath = path;
    return 1;
}

int TagWriteFields(const char* title, const char* artist, const char* album, const char* comment,
                   const char* genre, const char* year, const char* trackNumber) {
    std::lock_guard lock(mutex);
    if (openPath.empty())
        return 0;
    TagLib::MPEG::File file(openPath.c_str(), false);
    if (!file.isValid())
        return 0;
    TagLib::ID3v2::Tag* v2 = file.ID3v2Tag(true);
    SetTextFrame(v2, "TIT2", Text(title));
    SetTextFrame(v2, "TPE1", Text(artist));
    SetTextFrame(v2, "TALB", Text(album));
    SetTextFrame(v2, "TCON", Text(genre));
    // The year frame of version 2.3, written as given ("0" included, which
    // a date frame would drop when converting).
    v2->removeFrames("TDRC");
    SetTextFrame(v2, "TYER", Text(year));
    SetTextFrame(v2, "TRCK", Text(trackNumber));
    v2->removeFrames("COMM");
    if (comment && *comment) {
        auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF16);
        frame->setLanguage("eng");
        frame->setText(Text(comment));
        v2->addFrame(frame);
    }
    TagLib::ID3v1::Tag* v1 = file.ID3v1Tag(true);
    v1->setTitle(Text(title));
    v1->setArtist(Text(artist));
    v1->setAlbum(Text(album));
    v1->setComment(Text(comment));
    v1->setGenre(Text(genre));
    // strtoul stops at the first non-digit, so "1999-05" gives 1999 and "3/12" gives track 3; a
    // null or non-numeric text gives 0.
    v1->setYear(year ? static_cast<unsigned>(std::strtoul(year, nullptr, 10)) : 0);
    v1->setTrack(trackNumber ? static_cast<unsigned>(std::strtoul(trackNumber, nullptr, 10)) : 0);
    // Only ID3v1 and ID3v2 are saved; StripOthers removes any other tag kind the file holds, and
    // v3 writes the ID3v2 tag in version 2.3 form.
    const bool saved =
        file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                  TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate);
    // The path is cleared whether or not the save worked, so a failed write also needs TagOpenFile
    // again.
    openPath.clear();
    return saved ? 1 : 0;
}
