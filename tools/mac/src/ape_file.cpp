/*
 * Encodes a WAV file into an APE file in one pass over the audio. A FileSource gives positioned
 * reads of the input, parseWav locates the samples, and encodeFile first writes a zeroed
 * placeholder for the descriptor, header and seek table. It then encodes frames in batches of up
 * to eight, each FrameJob with its own encoder and buffers. Coded frames are written and hashed in
 * frame order while their offsets fill the seek table. At the end the stream is rewound and the
 * placeholder is overwritten with the real descriptor, header and table, so the output must be
 * seekable.
 */
#include "tools/mac/src/ape_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/mac/src/md5.h"
#include "tools/mac/src/wav_reader.h"

namespace quintrel::mac {

namespace {

// Size of the descriptor as built below: a 4-byte tag, two 16-bit fields, seven 32-bit fields and
// the 16-byte digest, 4 + 4 + 28 + 16 = 52.
constexpr std::uint32_t kDescriptorBytes = 52;
// Size of the header as built below: four 16-bit and four 32-bit fields, 8 + 16 = 24.
constexpr std::uint32_t kHeaderBytes = 24;
constexpr std::uint16_t kFlagCreateWavHeader = 32;

// Appends the text for the current errno, so it must be built right after the failing call.
std::runtime_error sysError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Input reader over one regular file: the size is read once at open, and each read is a pread at
// an explicit offset, so the object keeps no file position.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path) : path_(path) {
        // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            throw sysError("cannot open " + path);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            ::close(fd_);
            throw sysError("cannot stat " + path);
        }
        // Only regular files pass, so a device or folder is refused here rather than read.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw WavError(path + " is not a regular file");
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        // Snapshot of the size; if the file later shrinks, read reports it instead of returning
        // short data.
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }

    // Loops because pread may return fewer bytes than asked: an interrupted call is retried, and a
    // return of 0 before n bytes arrive means the file ended early.
    void read(std::uint64_t offset, void* dst, std::size_t n) const override {
        auto p = static_cast<std::uint8_t*>(dst);
        while (n) {
            const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw sysError("cannot read " + path_);
            }
            if (got == 0)
                throw std::runtime_error(path_ + " became shorter while it was being read");
            p += got;
            n -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Little-endian: put32(v, 0x12345678) appends 78 56 34 12.
void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}

// Zero-length writes are skipped; a short write throws.
void writeAll(std::FILE* f, const void* data, std::size_t n) {
    if (n && std::fwrite(data, 1, n, f) != n)
        throw sysError("cannot write the output");
}

// One frame's work: its raw bytes, the samples converted from them and the coded output. Buffers
// and encoder are reused from batch to batch, and no two jobs share anything, so the jobs of a
// batch can run on separate threads.
struct FrameJob {
    std::vector<std::uint8_t> pcm;
    std::vector<std::int32_t> samples;
    std::vector<std::uint8_t> coded;
    std::size_t blocks = 0;
    std::unique_ptr<FrameEncoder> encoder;

    void run() {
        coded.clear();
        encoder->encode(samples.data(), blocks, pcm.data(), pcm.size(), coded);
    }
};

} // namespace

// Frames are encoded in parallel but written strictly in order; bytesWritten is the final file
// size, including the leading structures.
EncodeResult encodeFile(const std::string& inputPath, std::FILE* out, Level level, unsigned threads,
                        const WarningSink& warn, const ProgressSink& progress) {
    FileSource src(inputPath);
    const WavLayout wav = parseWav(src);
    const WavFormat& fmt = wav.format;
    if (wav.partialBlockDropped && warn)
        warn("the audio data ends in a partial sample frame; it was dropped");
    if (wav.blocks == 0)
        throw WavError("the WAV contains no audio samples");

    // Rounds up: with wav.blocks = 2 * kBlocksPerFrame + 5, frames64 is 3 and finalBlocks is 5.
    const std::uint64_t frames64 = (wav.blocks + kBlocksPerFrame - 1) / kBlocksPerFrame;
    // The seek table's byte size, four bytes per frame, must fit in 32 bits.
    if (frames64 > 0xffffffffu / 4)
        throw WavError("the WAV is too long for the APE format");
    const auto frames = static_cast<std::uint32_t>(frames64);
    const auto finalBlocks =
        static_cast<std::uint32_t>(wav.blocks - (frames64 - 1) * kBlocksPerFrame);
    const std::uint32_t seekBytes = frames * 4;
    // Descriptor and header take 76 bytes, so with three frames the first frame starts at byte 88.
    const std::uint64_t firstFrame = kDescriptorBytes + kHeaderBytes + seekBytes;

    // Reserve room for the descriptor, header and seek table; they are written last.
    {
        std::vector<std::uint8_t> zeros(firstFrame, 0);
        writeAll(out, zeros.data(), zeros.size());
    }

    // One job per thread, between one and eight.
    threads = std::clamp(threads, 1u, 8u);
    std::vector<FrameJob> jobs(threads);
    for (auto& j : jobs)
        j.encoder = std::make_unique<FrameEncoder>(fmt.channels, level);

    Md5 md5;
    std::vector<std::uint32_t> seek(frames);
    std::uint64_t pos = firstFrame;
    const unsigned align = fmt.blockAlign();

    // Each batch fills up to `threads` jobs; with threads = 2 and five frames the batches start at
    // frames 0, 2 and 4, and the last holds one frame.
    for (std::uint32_t f0 = 0; f0 < frames; f0 += threads) {
        const unsigned batch = std::min<std::uint32_t>(threads, frames - f0);
        for (unsigned k = 0; k < batch; ++k) {
            FrameJob& j = jobs[k];
            // Computed in 64 bits so the block index cannot wrap for long inputs.
            const std::uint64_t first = std::uint64_t{f0 + k} * kBlocksPerFrame;
            j.blocks = static_cast<std::size_t>(
                std::min<std::uint64_t>(kBlocksPerFrame, wav.blocks - first));
            j.pcm.resize(j.blocks * align);
            // Input reads and sample conversion run on the calling thread before any worker
            // starts.
            src.read(wav.dataOffset + first * align, j.pcm.data(), j.pcm.size());
            j.samples.resize(j.blocks * fmt.channels);
            pcmToInt(j.pcm.data(), j.blocks, fmt, j.samples.data());
        }
        // A single frame is encoded inline, with no thread to start.
        if (batch == 1) {
            jobs[0].run();
        } else {
            std::vector<std::thread> workers;
            // Job 0 runs on the calling thread; each worker captures its own job, and all are
            // joined before any output is read.
            for (unsigned k = 1; k < batch; ++k)
                workers.emplace_back([&j = jobs[k]] { j.run(); });
            jobs[0].run();
            for (auto& w : workers)
                w.join();
        }
        // Written in frame order, so the seek table entries rise with the frame number.
        for (unsigned k = 0; k < batch; ++k) {
            // Checked before the entry is stored, since each seek entry is a 32-bit absolute
            // offset.
            if (pos > 0xffffffffu)
                throw std::runtime_error("the output would exceed the 4 GiB the APE seek "
                                         "table can address");
            seek[f0 + k] = static_cast<std::uint32_t>(pos);
            writeAll(out, jobs[k].coded.data(), jobs[k].coded.size());
            md5.update(jobs[k].coded.data(), jobs[k].coded.size());
            pos += jobs[k].coded.size();
        }
        // Called once per batch, so done advances by up to `threads` frames.
        if (progress)
            progress(f0 + batch, frames);
    }
    const std::uint64_t frameBytes = pos - firstFrame;

    std::vector<std::uint8_t> header;
    // The field order fixes the 24-byte layout counted in kHeaderBytes.
    put16(header, static_cast<std::uint32_t>(level));
    put16(header, kFlagCreateWavHeader);
    put32(header, kBlocksPerFrame);
    put32(header, finalBlocks);
    put32(header, frames);
    put16(header, fmt.bitsPerSample);
    put16(header, fmt.channels);
    put32(header, fmt.sampleRate);

    std::vector<std::uint8_t> seekTable;
    for (std::uint32_t s : seek)
        put32(seekTable, s);

    // The checksum covers the frame data, then the header and the seek table.
    md5.update(header.data(), header.size());
    md5.update(seekTable.data(), seekTable.size());
    const auto digest = md5.finish();

    // After the tag come the sizes of the parts that follow, the frame data size as two 32-bit
    // halves, then the digest, for 52 bytes in all.
    std::vector<std::uint8_t> descriptor = {'M', 'A', 'C', ' '};
    put16(descriptor, kFileVersion);
    put16(descriptor, 0);
    put32(descriptor, kDescriptorBytes);
    put32(descriptor, kHeaderBytes);
    put32(descriptor, seekBytes);
    put32(descriptor, 0); // no stored WAV header: readers synthesise one
    put32(descriptor, static_cast<std::uint32_t>(frameBytes));
    put32(descriptor, static_cast<std::uint32_t>(frameBytes >> 32));
    put32(descriptor, 0); // no terminating data
    descriptor.insert(descriptor.end(), digest.begin(), digest.end());

    // Buffered frame data is flushed before rewinding; the placeholder was exactly as long as
    // these three parts, so writing them leaves the frames untouched.
    if (std::fflush(out) != 0 || std::fseek(out, 0, SEEK_SET) != 0)
        throw sysError("cannot write the output");
    writeAll(out, descriptor.data(), descriptor.size());
    writeAll(out, header.data(), header.size());
    writeAll(out, seekTable.data(), seekTable.size());
    // Flushing here makes a failed write of the leading parts surface as an error.
    if (std::fflush(out) != 0)
        throw sysError("cannot write the output");

    EncodeResult r;
    r.blocks = wav.blocks;
    r.frames = frames;
    r.bytesWritten = pos;
    return r;
}

} // namespace quintrel::mac
