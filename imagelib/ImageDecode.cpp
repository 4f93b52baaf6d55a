/*
 * Turns a picture file held in memory into 24-bit BGR rows on white, within given side and pixel
 * limits. DecodePicture picks a route by format code. Wireless bitmaps are parsed by hand, and
 * icons go through FFmpeg's ico demuxer to choose one picture. All other formats are pre-checked
 * for cut-short or tiled files, then sent as one packet to an FFmpeg decoder in DecodeOne. ToBgr
 * converts the decoded frame with swscale and, for layouts that can carry transparency, lays it
 * onto white with CompositeOnWhite; every failure returns false with a reason in error.
 */
#include "imagelib/ImageDecode.h"

#include "imagelib/CxImage.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace imagelib {

namespace {

// Deleters for the FFmpeg objects, so every early return frees what was allocated. The FFmpeg free
// functions take a pointer to the pointer, hence the local copy in each.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct FormatClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct AvioFree {
    // libavformat may replace the I/O buffer while reading, so the buffer is freed through the
    // context's own field; avio_context_free does not free it.
    void operator()(AVIOContext* io) const {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The sides are 64-bit, so w * h cannot overflow. At the picture library's limits, 8192 x 4096
// passes and 8192 x 8192 fails on pixel count.
bool WithinLimits(std::int64_t w, std::int64_t h, const Limits& limits) {
    return w > 0 && h > 0 && w <= limits.maxSide && h <= limits.maxSide &&
           w * h <= limits.maxPixels;
}

// The decoder for a format code; portable anymaps by their magic number.
const AVCodec* DecoderFor(int format, const std::uint8_t* data, std::size_t size) {
    // Codes without a case, WMF among them, give null, which DecodePicture reports as unsupported.
    switch (format) {
    case CXIMAGE_FORMAT_BMP:
        return avcodec_find_decoder(AV_CODEC_ID_BMP);
    case CXIMAGE_FORMAT_GIF:
        return avcodec_find_decoder(AV_CODEC_ID_GIF);
    case CXIMAGE_FORMAT_JPG:
        return avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    case CXIMAGE_FORMAT_PNG:
        return avcodec_find_decoder(AV_CODEC_ID_PNG);
    case CXIMAGE_FORMAT_TIF:
        return avcodec_find_decoder(AV_CODEC_ID_TIFF);
    case CXIMAGE_FORMAT_TGA:
        return avcodec_find_decoder(AV_CODEC_ID_TARGA);
    case CXIMAGE_FORMAT_PCX:
        return avcodec_find_decoder(AV_CODEC_ID_PCX);
    case CXIMAGE_FORMAT_JP2:
    case CXIMAGE_FORMAT_JPC:
        // FFmpeg's own decoder reads both the file format and the bare code
        // stream.
        if (const AVCodec* own = avcodec_find_decoder_by_name("jpeg2000"))
            return own;
        return avcodec_find_decoder(AV_CODEC_ID_JPEG2000);
    case CXIMAGE_FORMAT_PGX:
        return avcodec_find_decoder(AV_CODEC_ID_PGX);
    case CXIMAGE_FORMAT_RAS:
        return avcodec_find_decoder(AV_CODEC_ID_SUNRAST);
    case CXIMAGE_FORMAT_PNM:
        // The anymap kind comes from the second magic byte: P1/P4 bitmap, P2/P5 greymap, P3/P6
        // pixmap (plain and raw), P7 arbitrary map. Any other byte, or data shorter than two
        // bytes, gives null.
        if (size < 2 || data[0] != 'P')
            return nullptr;
        switch (data[1]) {
        case '1':
        case '4':
            return avcodec_find_decoder(AV_CODEC_ID_PBM);
        case '2':
        case '5':
            return avcodec_find_decoder(AV_CODEC_ID_PGM);
        case '3':
        case '6':
            return avcodec_find_decoder(AV_CODEC_ID_PPM);
        case '7':
            return avcodec_find_decoder(AV_CODEC_ID_PAM);
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

// The decoded frame as 24-bit rows on white.
bool ToBgr(const AVFrame& frame, const Limits& limits, Picture& out, std::string& error) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // The input layout is checked before a context is built, so a layout swscale cannot read gets
    // a clear message.
    if (!desc || !sws_isSupportedInput(format)) {
        error = "the picture's pixel layout cannot be converted";
        return false;
    }
    // The side limit is enforced here; the decoder's max_pixels bounds only the pixel count.
    if (!WithinLimits(frame.width, frame.height, limits)) {
        error = "the picture is too large";
        return false;
    }
    // A palette may carry transparency as well as an alpha plane.
    const bool mayHaveAlpha =
        (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0 || (desc->flags & AV_PIX_FMT_FLAG_PAL) != 0;
    // Layouts that may hold transparency go to 4-byte BGRA so the alpha survives for compositing;
    // the others go straight to 3-byte BGR24.
    const AVPixelFormat target = mayHaveAlpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    const int w = frame.width, h = frame.height;
    // Source and target sizes are equal, so nothing is scaled. The flags ask for accurate
    // rounding, full chroma resolution and bit-exact output, so the same file gives the same
    // bytes.
    std::unique_ptr<SwsContext, SwsFree> sws(sws_getContext(
        w, h, format, w, h, target,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_BITEXACT,
        nullptr, nullptr, nullptr));
    if (!sws) {
        error = "the picture's pixel layout cannot be converted";
        return false;
    }
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    const int bytes = mayHaveAlpha ? 4 : 3;
    std::vector<std::uint8_t> converted(pixels * bytes);
    std::uint8_t* dst[4] = {converted.data(), nullptr, nullptr, nullptr};
    // Rows are packed without padding: the stride is exactly w * bytes, giving the top-down layout
    // the picture keeps.
    int dstStride[4] = {w * bytes, 0, 0, 0};
    // sws_scale returns the height of the slice it wrote; anything other than h means the
    // conversion stopped early.
    if (sws_scale(sws.get(), frame.data, frame.linesize, 0, h, dst, dstStride) != h) {
        error = "the picture could not be converted";
        return false;
    }
    out.width = w;
    out.height = h;
    // The reported depth follows the source layout, not the output. Palettes report 8, the two
    // one-bit layouts 1, layouts of one or two components (grey, grey with alpha) 8, and all
    // others 24.
    if (desc->flags & AV_PIX_FMT_FLAG_PAL)
        out.bpp = 8;
    else if (format == AV_PIX_FMT_MONOBLACK || format == AV_PIX_FMT_MONOWHITE)
        out.bpp = 1;
    else if (desc->nb_components <= 2)
        out.bpp = 8;
    else
        out.bpp = 24;
    // out.alpha is true only when some pixel is not fully opaque, so a picture with an alpha plane
    // that is all 255 reports none.
    if (mayHaveAlpha) {
        out.bgr.resize(pixels * 3);
        out.alpha = CompositeOnWhite(converted.data(), pixels, out.bgr.data());
    } else {
        out.alpha = false;
        out.bgr = std::move(converted);
    }
    return true;
}

// Sends one packet to a decoder and takes the first picture out of it.
bool DecodeOne(const AVCodec* codec, const AVCodecParameters* par, const std::uint8_t* data,
               std::size_t size, const Limits& limits, Picture& out, std::string& error) {
    // The upper bound keeps size plus padding within the int that av_packet_from_data takes.
    if (size == 0 || size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
        error = "the picture is empty or too large";
        return false;
    }
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    // par is given only on the icon route, where the demuxer already knows the stream's
    // parameters; on the plain route the decoder reads the sizes from the data.
    if (par && avcodec_parameters_to_context(ctx.get(), par) < 0) {
        error = "the picture's stream cannot be decoded";
        return false;
    }
    // The decoders refuse a frame above this before they allocate it.
    ctx->max_pixels = limits.maxPixels;
    ctx->thread_count = 1;
    AVDictionary* options = nullptr;
    // avcodec_open2 may leave unused entries in options, so the dictionary is freed whatever the
    // result.
    const int opened = avcodec_open2(ctx.get(), codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = "the decoder cannot be opened: " + AvError(opened);
        return false;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) {
        error = "out of memory";
        return false;
    }
    // FFmpeg decoders may read a little past the end of their input, so the copy carries
    // AV_INPUT_BUFFER_PADDING_SIZE zero bytes. The packet owns buffer once av_packet_from_data
    // succeeds; on failure it is freed here.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!buffer) {
        error = "out of memory";
        return false;
    }
    std::memcpy(buffer, data, size);
    std::memset(buffer + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    if (av_packet_from_data(packet.get(), buffer, static_cast<int>(size)) < 0) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    // No demuxer sets this packet's flags, so it is marked as a key frame for decoders that check.
    packet->flags |= AV_PKT_FLAG_KEY;
    int rc = avcodec_send_packet(ctx.get(), packet.get());
    if (rc < 0) {
        error = "the picture cannot be decoded: " + AvError(rc);
        return false;
    }
    rc = avcodec_receive_frame(ctx.get(), frame.get());
    if (rc == AVERROR(EAGAIN)) {
        // A decoder that holds the picture back gives it up on draining.
        avcodec_send_packet(ctx.get(), nullptr);
        rc = avcodec_receive_frame(ctx.get(), frame.get());
    }
    if (rc < 0) {
        error = "the picture cannot be decoded: " + AvError(rc);
        return false;
    }
    // A frame the decoder flags as damaged is refused rather than kept with broken areas.
    if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
        error = "the picture is damaged";
        return false;
    }
    return ToBgr(*frame, limits, out, error);
}

// Reads from a buffer held in memory.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    // pos never passes size: Read advances by at most what is left, and Seek refuses targets
    // beyond the end.
    std::size_t pos = 0;

    static int Read(void* opaque, std::uint8_t* buf, int bufSize) {
        auto* r = static_cast<MemoryReader*>(opaque);
        // A negative bufSize reads as 0. At the end AVERROR_EOF is returned rather than 0, which
        // FFmpeg's read callback contract requires.
        const std::size_t n =
            std::min(static_cast<std::size_t>(std::max(bufSize, 0)), r->size - r->pos);
        if (n == 0)
            return AVERROR_EOF;
        std::memcpy(buf, r->data + r->pos, n);
        r->pos += n;
        return static_cast<int>(n);
    }
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* r = static_cast<MemoryReader*>(opaque);
        std::int64_t base = 0;
        // AVSEEK_FORCE is only a hint, so it is masked off; AVSEEK_SIZE asks for the total length
        // without moving.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return static_cast<std::int64_t>(r->size);
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = static_cast<std::int64_t>(r->pos);
            break;
        case SEEK_END:
            base = static_cast<std::int64_t>(r->size);
            break;
        default:
            return AVERROR(EINVAL);
        }
        const std::int64_t to = base + offset;
        // Seeking exactly to the end is allowed, and the next Read then reports end of file: with
        // size 100, SEEK_END with offset -10 moves to 90.
        if (to < 0 || to > static_cast<std::int64_t>(r->size))
            return AVERROR(EINVAL);
        r->pos = static_cast<std::size_t>(to);
        return to;
    }
};

// An icon file holds several pictures; the largest (then the deepest) is
// taken.
bool DecodeIcon(const std::uint8_t* data, std::size_t size, const Limits& limits, Picture& out,
                std::string& error) {
    // The ico demuxer is named outright instead of probed, since the caller's format code already
    // says the data is an icon.
    const AVInputFormat* ico = av_find_input_format("ico");
    if (!ico) {
        error = "icons cannot be read";
        return false;
    }
    MemoryReader reader{data, size};
    constexpr int kIoBuffer = 4096;
    // avio_alloc_context takes the buffer only when it succeeds, so on failure it is freed by
    // hand.
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
    if (!ioBuffer) {
        error = "out of memory";
        return false;
    }
    std::unique_ptr<AVIOContext, AvioFree> io(avio_alloc_context(
        ioBuffer, kIoBuffer, 0, &reader, &MemoryReader::Read, nullptr, &MemoryReader::Seek));
    if (!io) {
        av_free(ioBuffer);
        error = "out of memory";
        return false;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        error = "out of memory";
        return false;
    }
    raw->pb = io.get();
    // AVFMT_FLAG_CUSTOM_IO keeps avformat_close_input from freeing pb, which io owns. fmt is
    // declared after io, so it is closed first.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // avformat_open_input frees the context on failure.
    if (const int rc = avformat_open_input(&raw, nullptr, ico, nullptr); rc < 0) {
        error = "not an icon file: " + AvError(rc);
        return false;
    }
    std::unique_ptr<AVFormatContext, FormatClose> fmt(raw);
    int best = -1;
    std::int64_t bestArea = 0;
    int bestDepth = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        const std::int64_t area = static_cast<std::int64_t>(par->width) * par->height;
        const int depth = par->bits_per_coded_sample;
        // The largest area wins, with ties going to more bits per sample: 48 x 48 at 4 bits beats
        // 32 x 32 at 8 bits, and 32 x 32 at 32 bits beats 32 x 32 at 8.
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = static_cast<int>(i);
            bestArea = area;
            bestDepth = depth;
        }
    }
    if (best < 0) {
        error = "the icon holds no picture";
        return false;
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        error = "out of memory";
        return false;
    }
    // One packet per picture of the icon: the loop ends with the stream
    // count, whatever the file claims.
    for (unsigned n = 0; n <= fmt->nb_streams; ++n) {
        const int rc = av_read_frame(fmt.get(), packet.get());
        if (rc < 0)
            break;
        if (packet->stream_index == best) {
            const AVCodecParameters* par = fmt->streams[best]->codecpar;
            const AVCodec* codec = avcodec_find_decoder(par->codec_id);
            if (!codec) {
                error = "the icon's picture cannot be decoded";
                return false;
            }
            // DecodeOne copies the packet's data into its own padded buffer; this packet is freed
            // when it leaves scope.
            return DecodeOne(codec, par, packet->data, static_cast<std::size_t>(packet->size),
                             limits, out, error);
        }
        // Packets of other streams are released before the next read so the same packet can be
        // reused.
        av_packet_unref(packet.get());
    }
    error = "the icon's picture is missing";
    return false;
}

// bigEndian picks the byte order; Read16 does the same for two bytes.
std::uint32_t Read32(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? (static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                     : (static_cast<std::uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
}
std::uint16_t Read16(const std::uint8_t* p, bool bigEndian) {
    return static_cast<std::uint16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}

// A JPEG ends its last scan with an end-of-image marker; a file cut short
// has none after its first scan (scan data never holds FF D9).
bool JpegIsWhole(const std::uint8_t* data, std::size_t size) {
    // The first start-of-scan marker is searched from offset 2, past the start-of-image marker.
    // The end marker is then searched backwards from the last byte, so bytes after FF D9 are
    // accepted. Data with no scan, or with no end marker after it, is refused.
    std::size_t scan = 0;
    for (std::size_t i = 2; i + 1 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    if (scan == 0)
        return false;
    for (std::size_t i = size - 1; i > scan + 1; --i)
        if (data[i] == 0xD9 && data[i - 1] == 0xFF)
            return true;
    return false;
}

// FFmpeg decodes a tiled TIFF as a black picture: its first directory is
// looked at for the tile tags, and such a picture is refused.
bool TiffIsTiled(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return false;
    // The byte order comes from the first two bytes, and the first directory's offset from bytes 4
    // to 7.
    const bool be = data[0] == 'M';
    const std::uint32_t ifd = Read32(data + 4, be);
    // The offset must leave room for the 2-byte entry count. Each entry is 12 bytes; an entry that
    // would run past the end stops the search, and the picture then counts as not tiled.
    if (ifd > size - 2)
        return false;
    const std::size_t entries = Read16(data + ifd, be);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + i * 12;
        if (at + 12 > size)
            break;
        const std::uint16_t tag = Read16(data + at, be);
        if (tag == 322 || tag == 323 || tag == 324 || tag == 325)
            return true;
    }
    return false;
}

// An uncompressed Sun raster must hold all its rows.
bool SunRasterIsWhole(const std::uint8_t* data, std::size_t size) {
    // The 32-byte header holds width, height, depth, type and colour map length as big-endian
    // words at 4, 8, 12, 20 and 28.
    if (size < 32)
        return false;
    const std::uint64_t width = Read32(data + 4, true), height = Read32(data + 8, true);
    const std::uint64_t depth = Read32(data + 12, true), type = Read32(data + 20, true);
    const std::uint64_t mapLength = Read32(data + 28, true);
    if (type == 2) // run-length coded: the decoder checks its runs
        return true;
    // Rows are padded to 16 bits: width 10 at depth 1 gives (10 + 15) / 16 * 2 = 2 bytes, and at
    // depth 24 gives (240 + 15) / 16 * 2 = 30. The 64-bit values keep width * depth from
    // overflowing.
    const std::uint64_t row = (width * depth + 15) / 16 * 2;
    return 32 + mapLength + row * height <= size;
}

} // namespace

// Each channel becomes (c * a + 255 * (255 - a) + 127) / 255, the colour blended with white and
// rounded. a = 0 gives 255 and a = 255 keeps c; c = 0 at a = 128 gives (0 + 32385 + 127) / 255 =
// 127. Returns true if any pixel was not fully opaque.
bool CompositeOnWhite(const std::uint8_t* bgra, std::size_t pixels, std::uint8_t* bgr) {
    bool any = false;
    for (std::size_t i = 0; i < pixels; ++i) {
        const int a = bgra[i * 4 + 3];
        any = any || a != 255;
        for (int c = 0; c < 3; ++c)
            bgr[i * 3 + c] =
                static_cast<std::uint8_t>((bgra[i * 4 + c] * a + 255 * (255 - a) + 127) / 255);
    }
    return any;
}

bool DecodeWbmp(const std::uint8_t* data, std::size_t size, const Limits& limits, Picture& out,
                std::string& error) {
    // The format is read in order: type, one fixed header byte, width and height, then rows at one
    // bit a pixel, most significant bit first, each padded to whole bytes.
    std::size_t pos = 0;
    // A multi-byte integer: seven bits a byte, the top bit set on all but
    // the last; more than four bytes is not a size any picture has.
    const auto readInt = [&](std::uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= size)
                return false;
            const std::uint8_t b = data[pos++];
            // Bytes 0x81 0x00 give (1 << 7) | 0 = 128.
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    std::uint32_t type = 0, width = 0, height = 0;
    if (!readInt(type) || type != 0) {
        error = "not a type 0 wireless bitmap";
        return false;
    }
    // The fixed header byte: extension headers are not part of type 0.
    if (pos >= size || (data[pos++] & 0x80) != 0) {
        error = "not a type 0 wireless bitmap";
        return false;
    }
    if (!readInt(width) || !readInt(height)) {
        error = "the wireless bitmap's header is cut short";
        return false;
    }
    if (!WithinLimits(width, height, limits)) {
        error = "the wireless bitmap's size is invalid or too large";
        return false;
    }
    // stride is at least 1 because width passed the limit check. Dividing the remaining bytes by
    // stride instead of multiplying stride by height cannot overflow; width 10 gives 2 bytes a
    // row.
    const std::size_t stride = (width + 7) / 8;
    if ((size - pos) / stride < height) {
        error = "the wireless bitmap is cut short";
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bpp = 1;
    out.alpha = false;
    // Filled with zero, black, so only set bits, which are white, need writing.
    out.bgr.assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + pos + y * stride;
        std::uint8_t* dst = out.bgr.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::uint32_t x = 0; x < width; ++x)
            if (row[x / 8] & (0x80 >> (x % 8)))
                std::memset(dst + x * 3, 0xFF, 3);
    }
    return true;
}

bool DecodePicture(const std::uint8_t* data, std::size_t size, int format, const Limits& limits,
                   Picture& out, std::string& error) {
    if (!data || size == 0) {
        error = "the file is empty";
        return false;
    }
    // The order of steps matters: the hand-parsed and demuxed formats return first, and the shape
    // checks run before a decoder is chosen, so cut-short or tiled files never reach FFmpeg.
    if (format == CXIMAGE_FORMAT_WBMP)
        return DecodeWbmp(data, size, limits, out, error);
    if (format == CXIMAGE_FORMAT_ICO)
        return DecodeIcon(data, size, limits, out, error);
    if ((format == CXIMAGE_FORMAT_JPG && !JpegIsWhole(data, size)) ||
        (format == CXIMAGE_FORMAT_RAS && !SunRasterIsWhole(data, size))) {
        error = "the picture is cut short";
        return false;
    }
    if (format == CXIMAGE_FORMAT_TIF && TiffIsTiled(data, size)) {
        error = "tiled TIFF pictures are not supported";
        return false;
    }
    const AVCodec* codec = DecoderFor(format, data, size);
    if (!codec) {
        error = "this kind of picture is not supported";
        return false;
    }
    // No codec parameters are passed here; the decoder takes size and layout from the data itself.
    return DecodeOne(codec, nullptr, data, size, limits, out, error);
}

} // namespace imagelib
