/*
 * Presents an Ogg Vorbis file to FFmpeg as a readable, seekable 16-bit PCM WAV stream that is
 * decoded only as it is read. OpenVorbisWav opens the file with libvorbisfile and checks that
 * every chained part shares one channel count and rate. It builds the 44-byte RIFF header from
 * them and wraps the source in an AVIOContext whose callbacks call VorbisWavSource::Read and Seek.
 * Seek only moves the stream position, while Read serves header bytes from memory and brings the
 * decoder to the matching data byte before decoding. The source owns the context, its buffer and
 * the decoder state, and frees them together.
 */
#include "components/fennick/VorbisFallback.h"

#include "platform/files/RegularFile.h"

#include <vorbis/vorbisfile.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace fennick {

namespace {
constexpr int kHeaderBytes = 44;

// Writes v low byte first, as RIFF fields are stored: 0x12345678 becomes 78 56 34 12.
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
} // namespace

struct VorbisWavSource {
    OggVorbis_File vf{};
    bool open = false;
    AVIOContext* io = nullptr;
    std::uint8_t header[kHeaderBytes] = {};
    std::int64_t dataBytes = 0;
    // Bytes per sample frame, two for each channel; set from the channel count once the file is
    // open.
    int frameBytes = 4;
    std::int64_t pos = 0;     // of the WAV stream
    std::int64_t decoded = 0; // data bytes the decoder has delivered so far

    // The buffer is freed through io->buffer because avio_context_free leaves it to the caller.
    // open is set only after ov_open succeeds, so an unopened decoder is never cleared.
    ~VorbisWavSource() {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (open)
            ov_clear(&vf); // closes the file
    }

    // Brings the decoder to data byte at, decoding and dropping what lies
    // between the sample it can seek to and that byte.
    bool SeekTo(std::int64_t at) {
        if (at == decoded)
            return true;
        // Seeks to the sample holding byte at, then reads and drops the bytes before it. For
        // stereo (4 bytes a frame), at 10 gives sample 2 and decoded 8, so two bytes are dropped.
        const std::int64_t sample = at / frameBytes;
        if (ov_pcm_seek(&vf, sample) != 0)
            return false;
        decoded = sample * frameBytes;
        char scratch[4096];
        while (decoded < at) {
            int bitstream = 0;
            // The arguments ask for little-endian, 16-bit, signed samples, the layout the WAV
            // header declares.
            const long n =
                ov_read(&vf, scratch,
                        static_cast<int>(std::min<std::int64_t>(sizeof scratch, at - decoded)), 0,
                        2, 1, &bitstream);
            if (n == OV_HOLE)
                continue;
            if (n <= 0)
                return false;
            decoded += n;
        }
        return true;
    }

    // Fills buf from the WAV stream at pos. Because Seek only moves pos, SeekTo resyncs the
    // decoder just when pos and decoded disagree, so reads in order never seek.
    int Read(std::uint8_t* buf, int size) {
        int done = 0;
        while (done < size) {
            if (pos < kHeaderBytes) {
                const int n = std::min<int>(size - done, static_cast<int>(kHeaderBytes - pos));
                std::memcpy(buf + done, header + pos, static_cast<std::size_t>(n));
                pos += n;
                done += n;
                continue;
            }
            const std::int64_t at = pos - kHeaderBytes;
            if (at >= dataBytes)
                break;
            if (!SeekTo(at))
                return done ? done : AVERROR(EIO);
            const int want = static_cast<int>(std::min<std::int64_t>(size - done, dataBytes - at));
            int bitstream = 0;
            const long n =
                ov_read(&vf, reinterpret_cast<char*>(buf + done), want, 0, 2, 1, &bitstream);
            if (n == OV_HOLE)
                continue; // a gap in the data: decoding goes on after it
            if (n < 0)
                return done ? done : AVERROR_INVALIDDATA;
            if (n == 0) {
                dataBytes = at; // the sound ended before its stated length
                break;
            }
            pos += n;
            decoded += n;
            done += static_cast<int>(n);
        }
        // A read that delivers nothing reports AVERROR_EOF rather than 0. An error after some
        // bytes returns those bytes, leaving the next call to report it.
        return done ? done : AVERROR_EOF;
    }

    // A position past the end is accepted and then reads as end of file. AVSEEK_SIZE answers the
    // whole stream size with the header, which is smaller once Read has found the sound shorter
    // than stated.
    std::int64_t Seek(std::int64_t offset, int whence) {
        if (whence & AVSEEK_SIZE)
            return kHeaderBytes + dataBytes;
        whence &= ~AVSEEK_FORCE;
        const std::int64_t base = whence == SEEK_SET   ? 0
                                  : whence == SEEK_CUR ? pos
                                                       : kHeaderBytes + dataBytes;
        if (base + offset < 0)
            return AVERROR(EINVAL);
        pos = base + offset;
        return pos;
    }
};

void VorbisWavSourceDeleter::operator()(VorbisWavSource* source) const {
    delete source;
}

bool LooksLikeOggVorbis(const std::string& path) {
    files::OpenStatus status = files::OpenStatus::Ok;
    std::string error;
    const int fd = files::OpenRegularFile(path, status, error);
    if (fd < 0)
        return false;
    std::uint8_t head[64] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // The first page: "OggS", 27 bytes of header, its segment table, then
    // the identification packet "\x01vorbis".
    if (n < 28 || std::memcmp(head, "OggS", 4) != 0)
        return false;
    // head[26] is the page's segment count and its table follows the 27-byte header, so the first
    // packet begins after the table: with one segment it starts at byte 28.
    const std::size_t packet = 27u + head[26];
    return packet + 7 <= static_cast<std::size_t>(n) &&
           std::memcmp(head + packet, "\x01vorbis", 7) == 0;
}

VorbisWavSourcePtr OpenVorbisWav(const std::string& path, std::string& error) {
    files::OpenStatus status = files::OpenStatus::Ok;
    const int fd = files::OpenRegularFile(path, status, error);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        error = "out of memory";
        return nullptr;
    }
    VorbisWavSourcePtr s(new VorbisWavSource);
    if (ov_open(f, &s->vf, nullptr, 0) != 0) {
        // ov_open leaves f open when it fails; once it succeeds, ov_clear in the destructor closes
        // f.
        std::fclose(f);
        error = "\"" + path + "\" cannot be read as Ogg Vorbis";
        return nullptr;
    }
    s->open = true;
    const vorbis_info* info = ov_info(&s->vf, -1);
    const ogg_int64_t samples = ov_pcm_total(&s->vf, -1);
    // open is already set, so the deleter clears the decoder and closes the file on this and each
    // later null return.
    if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1 || samples <= 0) {
        error = "\"" + path + "\" holds no Vorbis sound";
        return nullptr;
    }
    // A chained file whose later parts change the format cannot be one WAV.
    for (int link = 0; link < ov_streams(&s->vf); ++link) {
        const vorbis_info* other = ov_info(&s->vf, link);
        if (!other || other->channels != info->channels || other->rate != info->rate) {
            error = "\"" + path + "\" changes its sound format part way";
            return nullptr;
        }
    }
    s->frameBytes = 2 * info->channels;
    // The stand-in is a plain WAV, whose sizes are 32 bits: a longer sound
    // would be cut without a word, so it is refused with the reason.
    if (samples > (0xFFFFFFFFll - kHeaderBytes) / s->frameBytes) {
        // Both the data size and the RIFF size (36 plus it) must fit 32 bits. For stereo at 44100
        // Hz the limit is 4294967251 / 4 = 1073741812 samples, which the divisions, rounding down,
        // report as 6 hours.
        error = "\"" + path + "\" is too long to be read this way (over " +
                std::to_string((0xFFFFFFFFll - kHeaderBytes) / s->frameBytes / info->rate / 3600) +
                " hours)";
        return nullptr;
    }
    s->dataBytes = samples * s->frameBytes;
    std::uint8_t* h = s->header;
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts all that follows its own 8 bytes: the 36 header bytes left, then the
    // data.
    PutLe32(h + 4, static_cast<std::uint32_t>(36 + s->dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1); // PCM
    PutLe16(h + 22, static_cast<std::uint16_t>(info->channels));
    PutLe32(h + 24, static_cast<std::uint32_t>(info->rate));
    // Byte rate and block align follow from 16-bit samples: stereo at 44100 Hz gives 176400 bytes
    // a second and 4 bytes a frame.
    PutLe32(h + 28, static_cast<std::uint32_t>(info->rate * s->frameBytes));
    PutLe16(h + 32, static_cast<std::uint16_t>(s->frameBytes));
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, static_cast<std::uint32_t>(s->dataBytes));

    constexpr int kBuffer = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    // The context only reads and seeks, with the source as its opaque pointer. When av_malloc
    // fails, io stays null and the check below reports it.
    if (buffer)
        s->io = avio_alloc_context(
            buffer, kBuffer, 0, s.get(),
            [](void* o, std::uint8_t* b, int n) {
                return static_cast<VorbisWavSource*>(o)->Read(b, n);
            },
            nullptr,
            [](void* o, std::int64_t off, int whence) {
                return static_cast<VorbisWavSource*>(o)->Seek(off, whence);
            });
    if (!s->io) {
        av_free(buffer);
        error = "out of memory";
        return nullptr;
    }
    return s;
}

AVIOContext* VorbisWavIo(VorbisWavSource& source) {
    return source.io;
}

} // namespace fennick
