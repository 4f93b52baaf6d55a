/*
 * Copies a fixed set of text fields and one cover picture from one audio file's tags into another
 * file, whose tag format the caller picks, usually through KindForExtension. ReadTags collects the
 * fields through TagLib's property map and picks a cover in a way that suits each container.
 * WriteTags sends the result to a writer for each format, which merges the fields into the tag
 * already there and replaces the pictures only when a cover was found. CopyTags ties the two
 * together: it writes into a hidden copy beside the target and renames the copy over the target
 * only after every step has succeeded, so a failure leaves the target as it was.
 */
#include "components/tagcopy/TagCopy.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tagcopy {

namespace {

// APEv2's item for the front cover: the picture's file name, a zero byte and
// the picture.
const char* const kApeCover = "Cover Art (Front)";

// to8Bit(true) gives UTF-8, so every string taken out of TagLib and kept in Tags or Picture is
// UTF-8.
std::string Utf8(const TagLib::String& s) {
    return s.to8Bit(true);
}

// The opposite of Utf8: the std::string is read as UTF-8, which is how ReadTags filled it.
TagLib::String Text(const std::string& s) {
    return TagLib::String(s, TagLib::String::UTF8);
}

// Copies by length rather than stopping at a zero byte, so picture data with zero bytes in it
// reaches the tag whole.
TagLib::ByteVector Bytes(const std::string& s) {
    return TagLib::ByteVector(s.data(), static_cast<unsigned>(s.size()));
}

// Also copies by length: the APE cover value depends on this, because its zero byte separates the
// name from the picture.
std::string FromBytes(const TagLib::ByteVector& v) {
    return std::string(v.data(), v.size());
}

// The picture type of a front cover, shared by ID3v2, FLAC and ASF.
constexpr int kFrontCover = 3;

// The front cover when there is one, else the first picture.
template <typename List, typename Convert>
std::optional<Picture> Choose(const List& pictures, Convert convert) {
    std::optional<Picture> first;
    // A single pass over the list. A picture with no data is skipped even when it is marked as the
    // front cover. For example, [back, front] gives front, [back, other] gives back, and a list of
    // empty pictures gives nothing.
    for (const auto& p : pictures) {
        auto [picture, type] = convert(p);
        if (picture.data.empty())
            continue;
        if (type == kFrontCover)
            return picture;
        // Keeps the earliest non-empty picture of any type in case no front cover follows.
        if (!first)
            first = std::move(picture);
    }
    return first;
}

std::optional<Picture> CoverOf(TagLib::ID3v2::Tag* tag) {
    if (!tag)
        return std::nullopt;
    // A frame under the picture ID that is not an AttachedPictureFrame becomes an empty picture,
    // which Choose then skips.
    return Choose(tag->frameList("APIC"), [](TagLib::ID3v2::Frame* f) {
        auto* p = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(f);
        if (!p)
            return std::pair{Picture{}, 0};
        return std::pair{
            Picture{Utf8(p->mimeType()), Utf8(p->description()), FromBytes(p->picture())},
            static_cast<int>(p->type())};
    });
}

std::optional<Picture> CoverOf(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    return Choose(pictures, [](TagLib::FLAC::Picture* p) {
        return std::pair{Picture{Utf8(p->mimeType()), Utf8(p->description()), FromBytes(p->data())},
                         static_cast<int>(p->type())};
    });
}

// A picture's type from its first bytes, for the formats that store none.
std::string SniffMime(const std::string& data) {
    // rfind at position 0 tests whether the data starts with the given signature. When nothing
    // matches, the result is an empty type.
    if (data.rfind("\xFF\xD8\xFF", 0) == 0)
        return "image/jpeg";
    if (data.rfind("\x89PNG", 0) == 0)
        return "image/png";
    if (data.rfind("GIF8", 0) == 0)
        return "image/gif";
    if (data.rfind("BM", 0) == 0)
        return "image/bmp";
    return {};
}

// Tries each file class TagLib may have opened, one dynamic_cast after another. A file of any
// other class gives no cover.
std::optional<Picture> CoverOf(TagLib::File* file) {
    if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file))
        return CoverOf(f->ID3v2Tag());
    if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file))
        return CoverOf(f->ID3v2Tag());
    if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) {
        // Picture blocks are read first; pictures stored inside the Xiph comment are the fallback.
        if (auto cover = CoverOf(f->pictureList()))
            return cover;
        return f->xiphComment() ? CoverOf(f->xiphComment()->pictureList()) : std::nullopt;
    }
    if (auto* f = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file))
        return CoverOf(f->tag()->pictureList());
    if (auto* f = dynamic_cast<TagLib::Ogg::Opus::File*>(file))
        return CoverOf(f->tag()->pictureList());
    if (auto* f = dynamic_cast<TagLib::MP4::File*>(file)) {
        if (!f->tag() || !f->tag()->contains("covr"))
            return std::nullopt;
        // MP4 keeps no picture types: the first is the cover.
        return Choose(f->tag()->item("covr").toCoverArtList(), [](const TagLib::MP4::CoverArt& c) {
            Picture p{{}, {}, FromBytes(c.data())};
            // MP4 names the formats as constants. Formats other than PNG and JPEG get their type
            // from the data's first bytes.
            p.mime = c.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                     : c.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                                                                 : SniffMime(p.data);
            // Every entry is reported as a front cover, so Choose returns the first entry that has
            // data.
            return std::pair{p, kFrontCover};
        });
    }
    if (auto* f = dynamic_cast<TagLib::ASF::File*>(file)) {
        if (!f->tag() || !f->tag()->contains("WM/Picture"))
            return std::nullopt;
        return Choose(f->tag()->attribute("WM/Picture"), [](const TagLib::ASF::Attribute& a) {
            const TagLib::ASF::Picture p = a.toPicture();
            // An attribute that does not parse as a picture becomes empty and is skipped.
            if (!p.isValid())
                return std::pair{Picture{}, 0};
            return std::pair{
                Picture{Utf8(p.mimeType()), Utf8(p.description()), FromBytes(p.picture())},
                static_cast<int>(p.type())};
        });
    }
    if (auto* f = dynamic_cast<TagLib::APE::File*>(file)) {
        TagLib::APE::Tag* tag = f->APETag();
        if (!tag)
            return std::nullopt;
        const auto& items = tag->itemListMap();
        const auto it = items.find(TagLib::String(kApeCover).upper());
        if (it == items.end() || it->second.type() != TagLib::APE::Item::Binary)
            return std::nullopt;
        const std::string value = FromBytes(it->second.binaryData());
        const std::size_t zero = value.find('\0');
        // The item must contain at least one byte after the zero. For example, "cover.jpg"
        // followed by a zero and nothing more is 10 bytes with the zero at 9, and since 9 + 1 >=
        // 10 there is no cover.
        if (zero == std::string::npos || zero + 1 >= value.size())
            return std::nullopt;
        // The text before the picture is a file name, not a description.
        Picture p{{}, {}, value.substr(zero + 1)};
        p.mime = SniffMime(p.data);
        return p;
    }
    return std::nullopt;
}

// The tag's own properties with the carried fields replaced by the source's;
// a carried field the source lacks is left as the tag has it.
TagLib::PropertyMap Merged(const TagLib::PropertyMap& own, const Tags& tags) {
    // replace swaps the whole value list of each carried key, and keys the source did not supply
    // keep the target's values. For example, own TITLE=A and COMMENT=x merged with the source's
    // TITLE=[B] give TITLE=B and COMMENT=x.
    TagLib::PropertyMap merged = own;
    for (const auto& [key, values] : tags.fields) {
        TagLib::StringList list;
        for (const std::string& v : values)
            list.append(Text(v));
        merged.replace(Text(key), list);
    }
    return merged;
}

// Used only to name the APE cover item. An empty or unknown type is named jpg.
std::string Extension(const Picture& p) {
    if (p.mime == "image/png")
        return "png";
    if (p.mime == "image/gif")
        return "gif";
    if (p.mime == "image/bmp")
        return "bmp";
    return "jpg";
}

bool WriteId3(const std::string& path, const Tags& tags, std::string& error) {
    // false tells TagLib not to read the audio properties, since only the tags are needed.
    TagLib::MPEG::File file(path.c_str(), false);
    if (!file.isValid()) {
        error = "not an MP3 file TagLib can write";
        return false;
    }
    // Passing true creates the tag when the file has none, so v2 is never null here.
    TagLib::ID3v2::Tag* v2 = file.ID3v2Tag(true);
    v2->setProperties(Merged(v2->properties(), tags));
    if (tags.cover) {
        // All existing picture frames are removed before the new one is added, so the file ends up
        // with a single picture, marked as the front cover. The tag owns the frame once it has
        // been added.
        v2->removeFrames("APIC");
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        // UTF-16 lets the description hold any character.
        frame->setTextEncoding(TagLib::String::UTF16);
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        frame->setMimeType(Text(tags.cover->mime));
        frame->setDescription(Text(tags.cover->description));
        frame->setPicture(Bytes(tags.cover->data));
        v2->addFrame(frame);
    }
    // The ID3v1 tag also receives the merged fields, because the save below writes both tag
    // versions.
    TagLib::ID3v1::Tag* v1 = file.ID3v1Tag(true);
    v1->setProperties(Merged(v1->properties(), tags));
    // Version 2.3: the version most players read; TagLib turns the date
    // frame into the year frames of that version.
    if (!file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                   TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate)) {
        error = "the MP3 tags could not be saved";
        return false;
    }
    return true;
}

// The caller passes the new picture to addPicture, and after that the file or comment owns it.
TagLib::FLAC::Picture* FrontCover(const Picture& cover) {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(Text(cover.mime));
    picture->setDescription(Text(cover.description));
    picture->setData(Bytes(cover.data));
    return picture;
}

// Ogg files (Vorbis, Opus): the comments, the cover as the comment
// METADATA_BLOCK_PICTURE.
template <typename OggFile>
bool WriteXiph(const std::string& path, const Tags& tags, const char* what, std::string& error) {
    OggFile file(path.c_str(), false);
    // An Ogg file whose comment TagLib cannot find is refused rather than written without one.
    if (!file.isValid() || !file.tag()) {
        error = std::string("not an ") + what + " file TagLib can write";
        return false;
    }
    TagLib::Ogg::XiphComment* comment = file.tag();
    comment->setProperties(Merged(comment->properties(), tags));
    if (tags.cover) {
        // The old pictures are cleared first so that only the copied cover remains.
        comment->removeAllPictures();
        comment->addPicture(FrontCover(*tags.cover));
    }
    if (!file.save()) {
        error = "the Vorbis comments could not be saved";
        return false;
    }
    return true;
}

// FLAC: the comments, the cover as a picture block of its own, where FLAC
// readers look for it.
bool WriteFlac(const std::string& path, const Tags& tags, std::string& error) {
    TagLib::FLAC::File file(path.c_str(), false);
    if (!file.isValid()) {
        error = "not a FLAC file TagLib can write";
        return false;
    }
    // Passing true creates the comment when the file has none.
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    comment->setProperties(Merged(comment->properties(), tags));
    if (tags.cover) {
        // Pictures are removed from both places CoverOf reads, so an older cover cannot outlive
        // the new one.
        file.removePictures();
        comment->removeAllPictures();
        file.addPicture(FrontCover(*tags.cover));
    }
    if (!file.save()) {
        error = "the FLAC tags could not be saved";
        return false;
    }
    return true;
}

bool WriteMp4(const std::string& path, const Tags& tags, std::string& error) {
    TagLib::MP4::File file(path.c_str(), false);
    if (!file.isValid() || !file.tag()) {
        error = "not an MP4 file TagLib can write";
        return false;
    }
    TagLib::MP4::Tag* tag = file.tag();
    tag->setProperties(Merged(tag->properties(), tags));
    if (tags.cover) {
        const std::string& mime = tags.cover->mime;
        // Any type other than PNG, GIF or BMP, including an empty one, is stored as JPEG.
        const auto format = mime == "image/png"   ? TagLib::MP4::CoverArt::PNG
                            : mime == "image/gif" ? TagLib::MP4::CoverArt::GIF
                            : mime == "image/bmp" ? TagLib::MP4::CoverArt::BMP
                                                  : TagLib::MP4::CoverArt::JPEG;
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(format, Bytes(tags.cover->data)));
        // setItem replaces the whole covr list, so the copied cover becomes the only entry.
        tag->setItem("covr", TagLib::MP4::Item(covers));
    }
    if (!file.save()) {
        error = "the MP4 tags could not be saved";
        return false;
    }
    return true;
}

bool WriteAsf(const std::string& path, const Tags& tags, std::string& error) {
    TagLib::ASF::File file(path.c_str(), false);
    if (!file.isValid() || !file.tag()) {
        error = "not an ASF file TagLib can write";
        return false;
    }
    TagLib::ASF::Tag* tag = file.tag();
    tag->setProperties(Merged(tag->properties(), tags));
    if (tags.cover) {
        TagLib::ASF::Picture picture;
        picture.setType(TagLib::ASF::Picture::FrontCover);
        picture.setMimeType(Text(tags.cover->mime));
        picture.setDescription(Text(tags.cover->description));
        picture.setPicture(Bytes(tags.cover->data));
        // setAttribute replaces every WM/Picture value with this single picture.
        tag->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
    }
    if (!file.save()) {
        error = "the ASF attributes could not be saved";
        return false;
    }
    return true;
}

bool WriteApe(const std::string& path, const Tags& tags, std::string& error) {
    TagLib::APE::File file(path.c_str(), false);
    if (!file.isValid()) {
        error = "not a Monkey's Audio file TagLib can write";
        return false;
    }
    TagLib::APE::Tag* tag = file.APETag(true);
    tag->setProperties(Merged(tag->properties(), tags));
    if (tags.cover) {
        // Builds the layout that CoverOf's APE branch parses: a file name, a zero byte, then the
        // picture. For example, a PNG gives "cover.png", a zero byte and the data.
        const std::string name = "cover." + Extension(*tags.cover);
        TagLib::ByteVector value = Bytes(name);
        value.append('\0');
        value.append(Bytes(tags.cover->data));
        // The item is marked binary, the only item type CoverOf accepts for a cover.
        tag->setItem(kApeCover, TagLib::APE::Item(kApeCover, value, true));
    }
    if (!file.save()) {
        error = "the APE tag could not be saved";
        return false;
    }
    return true;
}

// Reads errno, so it has to be called straight after the failing call, before anything else can
// change errno.
std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Copies from's bytes into the open descriptor to.
bool CopyInto(const std::string& from, int to, std::string& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = SystemError("cannot read " + from);
        return false;
    }
    // A one-MiB block reused for every read.
    std::vector<char> block(1 << 20);
    bool ok = true;
    for (;;) {
        // A return of 0 means end of file. An interrupted read is retried, and any other error
        // ends the copy.
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = SystemError("cannot read " + from);
            ok = false;
            break;
        }
        // Short writes are continued from done. A write that returns 0 counts as a failure, so the
        // loop cannot spin forever.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, block.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = SystemError("cannot write the tagged copy");
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    return ok;
}

} // namespace

// Keys use TagLib's property-map names. Only these keys are read from the source and replaced in
// the target.
const std::vector<std::string>& CarriedFields() {
    static const std::vector<std::string> kFields = {"TITLE", "ARTIST", "ALBUM",
                                                     "DATE",  "GENRE",  "TRACKNUMBER"};
    return kFields;
}

Tags ReadTags(const std::string& path) {
    Tags tags;
    TagLib::FileRef ref(path.c_str(), false);
    // A source that cannot be opened or recognised gives empty Tags, which CopyTags treats as
    // having nothing to copy.
    if (ref.isNull() || !ref.file()->isValid())
        return tags;
    const TagLib::PropertyMap properties = ref.file()->properties();
    for (const std::string& key : CarriedFields()) {
        const auto it = properties.find(key);
        if (it == properties.end())
            continue;
        std::vector<std::string> values;
        // Values that are blank after trimming are dropped. A key whose values are all blank is
        // left out, so the target keeps its own value for it.
        for (const TagLib::String& v : it->second)
            if (!v.stripWhiteSpace().isEmpty())
                values.push_back(Utf8(v));
        if (!values.empty())
            tags.fields[key] = std::move(values);
    }
    // Files made by FFmpeg name the year "date" instead of "WM/Year".
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(ref.file());
        asf && !tags.fields.count("DATE") && asf->tag() && asf->tag()->contains("date")) {
        // Only the first value of the attribute is used. contains was checked above, so the list
        // is not empty.
        const std::string date = Utf8(asf->tag()->attribute("date").front().toString());
        if (!date.empty())
            tags.fields["DATE"] = {date};
    }
    // Found separately from the fields, so a file can supply a cover without text or text without
    // a cover.
    tags.cover = CoverOf(ref.file());
    return tags;
}

TagKind KindForExtension(const std::string& extension) {
    std::string e = extension;
    // The match ignores case, so "MP3" gives Id3. The extension is compared without a dot.
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (e == "mp3")
        return TagKind::Id3;
    if (e == "ogg")
        return TagKind::Vorbis;
    if (e == "wma" || e == "wmv" || e == "asf")
        return TagKind::Asf;
    if (e == "ape")
        return TagKind::Ape;
    if (e == "flac")
        return TagKind::Flac;
    if (e == "opus")
        return TagKind::Opus;
    if (e == "m4a")
        return TagKind::Mp4;
    // Any other extension, including an empty one, gives None, which tells CopyTags to skip
    // writing tags.
    return TagKind::None;
}

bool WriteTags(const std::string& path, TagKind kind, const Tags& tags, std::string& error) {
    switch (kind) {
    case TagKind::Id3:
        return WriteId3(path, tags, error);
    case TagKind::Vorbis:
        return WriteXiph<TagLib::Ogg::Vorbis::File>(path, tags, "Ogg Vorbis", error);
    case TagKind::Opus:
        return WriteXiph<TagLib::Ogg::Opus::File>(path, tags, "Ogg Opus", error);
    case TagKind::Flac:
        return WriteFlac(path, tags, error);
    case TagKind::Mp4:
        return WriteMp4(path, tags, error);
    case TagKind::Asf:
        return WriteAsf(path, tags, error);
    case TagKind::Ape:
        return WriteApe(path, tags, error);
    // None falls through to the error below.
    case TagKind::None:
        break;
    }
    error = "this format holds no tags";
    return false;
}

bool CopyTags(const std::string& source, const std::string& target, TagKind kind,
              std::string& error) {
    // Cleared so that a successful return always leaves error empty.
    error.clear();
    // Both the no-tag format and an empty source count as success, and the target is not touched.
    if (kind == TagKind::None)
        return true;
    const Tags tags = ReadTags(source);
    if (tags.Empty())
        return true;
    // The target's mode is needed to reject anything that is not a regular file and to give the
    // copy the same permissions.
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        error = SystemError("cannot look at " + target);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = target + " is not a regular file";
        return false;
    }
    // The copy lives beside the target, so the last step is a rename within
    // one file system, and is hidden until then.
    const std::size_t slash = target.rfind('/');
    // For example, "song.mp3" gives "./.song.mp3.tags.XXXXXX" and "/music/a.ogg" gives
    // "/music/.a.ogg.tags.XXXXXX". The leading dot hides the copy.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string copy = folder + "/." + name + ".tags.XXXXXX";
    // mkostemp replaces the Xs inside copy and creates the file exclusively, so afterwards copy
    // names the file that fd is open on.
    const int fd = ::mkostemp(copy.data(), O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot make a copy beside " + target);
        return false;
    }
    bool ok = CopyInto(target, fd, error);
    // 07777 keeps the permission bits, including the special bits, and drops the file-type bits.
    if (ok && ::fchmod(fd, st.st_mode & 07777) != 0) {
        error = SystemError("cannot set the copy's permissions");
        ok = false;
    }
    // A write error may appear only when the file is closed, so close is checked too. The "&& ok"
    // keeps the first error message.
    if (::close(fd) != 0 && ok) {
        error = SystemError("cannot write the tagged copy");
        ok = false;
    }
    // The tags are written into the copy, never into the target itself.
    ok = ok && WriteTags(copy, kind, tags, error);
    // A rename inside one folder replaces the target in a single step, so a reader sees either the
    // old file or the tagged one.
    if (ok && ::rename(copy.c_str(), target.c_str()) != 0) {
        error = SystemError("cannot put the tagged copy in place of " + target);
        ok = false;
    }
    // After any failure the copy is removed and the target keeps its original bytes.
    if (!ok)
        ::unlink(copy.c_str());
    return ok;
}

} // namespace tagcopy
