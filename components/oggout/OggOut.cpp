// The Ogg Vorbis output module over libvorbisenc: a managed-bitrate stream
// between the minimum and maximum settings around the nominal one.
// libswresample converts the 44 100 Hz stereo input to the requested rate
// and channel count.

#include "components/oggout/OggOut.h"

#include "platform/files/RegularFile.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace {

using namespace oggout;

constexpr int kInputRate = 44100;
// Values per Write the module asks for: about 0.1 s of stereo audio.
constexpr int kChunkValues = 8192;

struct Encoder {
    int minPos = 4, nomPos = 7, maxPos = 10;
    FILE* file = nullptr;
    bool open = false;
    int channels = 2;
    SwrContext* swr = nullptr;
    vorbis_info vi{};
    vorbis_comment vc{};
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    ogg_stream_state os{};
    int error = 0; // errno of the first failed write or close since Open
} e;

OggOutModule table{};

int Setting(const std::string& path, const std::string& key, int fallback) {
    // The settings file may be anything by now: only a regular file of a
    // settings file's size is read; otherwise every value is its default.
    std::string text, error;
    if (files::ReadRegularFile(path, 256 * 1024, text, error) != files::OpenStatus::Ok)
        return fallback;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.substr(0, eq) != key)
            continue;
        const std::string value = line.substr(eq + 1);
        if (value.empty())
            return fallback;
        char* end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        return end == value.c_str() ? fallback : static_cast<int>(v);
    }
    return fallback;
}

int Kbps(int pos, int fallbackPos) {
    if (pos < 0 || pos >= kBitrateCount)
        pos = fallbackPos;
    return kBitrates[pos];
}

bool WritePages(bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&e.os, &page) : ogg_stream_pageout(&e.os, &page)) {
        if (e.error)
            continue; // the file is lost already; the pages are dropped
        if (std::fwrite(page.header, 1, page.header_len, e.file) != size_t(page.header_len) ||
            std::fwrite(page.body, 1, page.body_len, e.file) != size_t(page.body_len))
            e.error = errno ? errno : EIO;
    }
    return e.error == 0;
}

void Drain() {
    while (vorbis_analysis_blockout(&e.vd, &e.vb) == 1) {
        vorbis_analysis(&e.vb, nullptr);
        vorbis_bitrate_addblock(&e.vb);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&e.vd, &packet)) {
            ogg_stream_packetin(&e.os, &packet);
            WritePages(false);
        }
    }
}

void AddComment(const char* tag, const char* value) {
    if (value && *value)
        vorbis_comment_add_tag(&e.vc, tag, value);
}

void Release() {
    if (!e.open)
        return;
    ogg_stream_clear(&e.os);
    vorbis_block_clear(&e.vb);
    vorbis_dsp_clear(&e.vd);
    vorbis_comment_clear(&e.vc);
    vorbis_info_clear(&e.vi);
    swr_free(&e.swr);
    if (e.file && std::fclose(e.file) != 0 && !e.error)
        e.error = errno ? errno : EIO;
    e.file = nullptr;
    e.open = false;
}

// Whether libvorbis has a managed-bitrate mode of this average bitrate
// (bits/s) at this rate and channel count.
bool CanManage(int channels, int rate, long average) {
    vorbis_info probe;
    vorbis_info_init(&probe);
    const bool ok = vorbis_encode_setup_managed(&probe, channels, rate, -1, average, -1) == 0;
    vorbis_info_clear(&probe);
    return ok;
}

// The average bitrates (kbit/s) libvorbis can manage at this rate and
// channel count; {0, 0} when it has no managed mode there at all.
std::pair<int, int> ManagedRange(int channels, int rate) {
    int lo = 0, hi = 0;
    for (int kbps = 1; kbps <= 1000; ++kbps)
        if (CanManage(channels, rate, kbps * 1000L)) {
            if (lo == 0)
                lo = kbps;
            hi = kbps;
        }
    return {lo, hi};
}

// libvorbis names no bitrate for its quality levels at rates it has no
// tuning for (below 8000 and above 48000 Hz); there a quality sounds at
// about the bitrate it has at the nearest tuned rate, scaled by the rate
// below 8000 Hz. The nominal bitrate (bits/s) of quality q, or -1.
long QualityBitrate(int channels, int rate, float q) {
    const int tuned = std::clamp(rate, 8000, 48000);
    vorbis_info probe;
    vorbis_info_init(&probe);
    long bps = -1;
    if (vorbis_encode_init_vbr(&probe, channels, tuned, q) == 0 && probe.bitrate_nominal > 0)
        bps = rate < tuned ? probe.bitrate_nominal * rate / tuned : probe.bitrate_nominal;
    vorbis_info_clear(&probe);
    return bps;
}

// The nominal bitrate is the choice; the minimum and maximum only bound it
// when they lie on either side of it (a minimum above the nominal, or above
// the maximum, is not a limit). Where libvorbis cannot manage that average
// at this rate and channel count, the nearest average it can is used; where
// it manages none, the quality whose bitrate is nearest the choice. So a
// higher choice never gives a smaller file, and no choice falls back to a
// fixed setting.
bool InitEncoder(int rate, int channels) {
    const int nom = Kbps(e.nomPos, 7);
    int lo = Kbps(e.minPos, 4), hi = Kbps(e.maxPos, 10);
    if (lo > nom)
        lo = -1;
    if (hi < nom)
        hi = -1;
    auto bps = [](int kbps) { return kbps < 0 ? -1L : kbps * 1000L; };
    if (vorbis_encode_init(&e.vi, channels, rate, bps(hi), bps(nom), bps(lo)) == 0)
        return true;
    vorbis_info_clear(&e.vi);
    vorbis_info_init(&e.vi);
    if (CanManage(channels, rate, bps(nom))) {
        if (vorbis_encode_init(&e.vi, channels, rate, -1, bps(nom), -1) == 0)
            return true;
    } else if (const auto [least, most] = ManagedRange(channels, rate); least > 0) {
        const int nearest = std::clamp(nom, least, most);
        std::fprintf(stderr,
                     "oggout: %d kbit/s cannot be made at %d Hz with %d channel(s); "
                     "using %d kbit/s\n",
                     nom, rate, channels, nearest);
        if (vorbis_encode_init(&e.vi, channels, rate, -1, bps(nearest), -1) == 0)
            return true;
    }
    vorbis_info_clear(&e.vi);
    float best = 0.4f;
    long bestDistance = -1;
    for (int step = -2; step <= 20; ++step) {
        const float q = step / 20.0f;
        const long b = QualityBitrate(channels, rate, q);
        if (b > 0 && (bestDistance < 0 || std::labs(b - bps(nom)) < bestDistance)) {
            best = q;
            bestDistance = std::labs(b - bps(nom));
        }
    }
    std::fprintf(stderr,
                 "oggout: no managed bitrate at %d Hz with %d channel(s); quality %.2f comes "
                 "nearest %d kbit/s\n",
                 rate, channels, static_cast<double>(best), nom);
    vorbis_info_init(&e.vi);
    return vorbis_encode_init_vbr(&e.vi, channels, rate, best) == 0;
}

void Init(const char* settingsPath) {
    const std::string path = settingsPath ? settingsPath : "";
    e.minPos = Setting(path, "Oggminbitrate", 4);
    e.nomPos = Setting(path, "Oggnombitrate", 7);
    e.maxPos = Setting(path, "Oggmaxbitrate", 10);
    table.description = "Ogg Vorbis output (libvorbis)";
}

void Quit() {
    Release();
}

int LastError() {
    return e.error;
}

int Open(const char* outputPath, const OggFormat* format, const OggTags* tags) {
    Release();
    e.error = 0;
    const int rate = format && format->sampleRate > 0 ? format->sampleRate : kInputRate;
    const int channels = format && format->channels == 1 ? 1 : 2;
    if (!outputPath || !(e.file = std::fopen(outputPath, "wb"))) {
        e.error = errno ? errno : EIO;
        return -1;
    }
    vorbis_info_init(&e.vi);
    if (!InitEncoder(rate, channels)) {
        vorbis_info_clear(&e.vi);
        std::fclose(e.file);
        e.file = nullptr;
        return -1;
    }
    e.channels = channels;
    if (rate != kInputRate || channels != 2) {
        AVChannelLayout in = AV_CHANNEL_LAYOUT_STEREO, out = AV_CHANNEL_LAYOUT_STEREO;
        if (channels == 1)
            out = AV_CHANNEL_LAYOUT_MONO;
        if (swr_alloc_set_opts2(&e.swr, &out, AV_SAMPLE_FMT_FLTP, rate, &in, AV_SAMPLE_FMT_S16,
                                kInputRate, 0, nullptr) < 0 ||
            swr_init(e.swr) < 0) {
            swr_free(&e.swr);
            vorbis_info_clear(&e.vi);
            std::fclose(e.file);
            e.file = nullptr;
            return -1;
        }
    }
    vorbis_comment_init(&e.vc);
    vorbis_comment_add_tag(&e.vc, "ENCODER", "Trakkon");
    if (tags) {
        AddComment("ARTIST", tags->artist);
        AddComment("ALBUM", tags->album);
        AddComment("TITLE", tags->title);
        AddComment("COMMENT", tags->comment);
        AddComment("GENRE", tags->genre);
        if (tags->trackNumber > 0)
            AddComment("TRACKNUMBER", std::to_string(tags->trackNumber).c_str());
        if (tags->year > 0)
            AddComment("DATE", std::to_string(tags->year).c_str());
    }
    vorbis_analysis_init(&e.vd, &e.vi);
    vorbis_block_init(&e.vd, &e.vb);
    ogg_stream_init(&e.os, static_cast<int>(std::random_device{}() & 0x7FFFFFFF));
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&e.vd, &e.vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&e.os, &header);
    ogg_stream_packetin(&e.os, &comments);
    ogg_stream_packetin(&e.os, &codebooks);
    e.open = true;
    if (!WritePages(true)) {
        Release();
        return -1;
    }
    return kChunkValues;
}

void Write(const std::int16_t* samples, int count) {
    if (!e.open || !samples || count <= 0)
        return;
    const int frames = count / 2;
    if (e.swr) {
        const int room = swr_get_out_samples(e.swr, frames);
        if (room <= 0)
            return;
        float** buffer = vorbis_analysis_buffer(&e.vd, room);
        const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
        const int got =
            swr_convert(e.swr, reinterpret_cast<std::uint8_t**>(buffer), room, &in, frames);
        vorbis_analysis_wrote(&e.vd, std::max(got, 0));
    } else {
        float** buffer = vorbis_analysis_buffer(&e.vd, frames);
        for (int i = 0; i < frames; ++i) {
            buffer[0][i] = samples[2 * i] / 32768.0f;
            buffer[1][i] = samples[2 * i + 1] / 32768.0f;
        }
        vorbis_analysis_wrote(&e.vd, frames);
    }
    Drain();
}

void Close() {
    if (!e.open)
        return;
    if (e.swr) {
        const int room = swr_get_out_samples(e.swr, 0);
        if (room > 0) {
            float** buffer = vorbis_analysis_buffer(&e.vd, room);
            const int got =
                swr_convert(e.swr, reinterpret_cast<std::uint8_t**>(buffer), room, nullptr, 0);
            vorbis_analysis_wrote(&e.vd, std::max(got, 0));
        }
    }
    vorbis_analysis_wrote(&e.vd, 0);
    Drain();
    WritePages(true);
    Release();
}

} // namespace

extern "C" oggout::OggOutModule* GetLFOutModule() {
    table.version = 0x10;
    table.Init = Init;
    table.Quit = Quit;
    table.Open = Open;
    table.Write = Write;
    table.Close = Close;
    table.LastError = LastError;
    return &table;
}
