/*
 * Rips disc tracks into files on a thread of their own. A Rip call claims the engine through busy_
 * and fills session_, and Launch starts a thread with copies of the selection, the settings, the
 * Ogg bitrates and the read offset. For each audio track, RipThread creates a hidden temporary
 * beside the output and reads the track's sectors shifted by the read offset. It passes the bytes
 * through a carry buffer into a ChunkRing whose callback encodes them, while computing the
 * ArChecksum sums, a hash and the level; the temporary is then renamed over the output or removed.
 * stop_ is shared with the drive reads and the ring, which is found through ring_ under
 * ringMutex_; live_ under idleMutex_ lets WaitIdle wait for threads.
 */
#include "cdcontrol/RipEngine.h"

#include "cdcontrol/AccurateRip.h"
#include "cdcontrol/ChunkRing.h"
#include "cdcontrol/EncoderSettingsFile.h"
#include "cdcontrol/ids/TrakkonIds.h"
#include "components/cdaccess/CdAccess.h"
#include "platform/files/RegularFile.h"
#include "platform/files/Temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace trakkon {

namespace {

class CdLibraryDrive final : public RipDrive {
public:
    void LockDoor(int lock) override { CdLockDoor(lock); }
    int OpenRange(int* blockBytes, int first, int end) override {
        return CdOpenRange(blockBytes, first, end);
    }
    int ReadBlock(unsigned char* buffer, int* bytesRead, const std::atomic<int>* stop) override {
        return CdReadBlock(buffer, bytesRead, stop);
    }
    // Fetches the read detail after a retried read and drops it; only ErrorSector uses the second
    // value.
    void ReadDetail() override {
        int a = 0, b = 0;
        CdGetReadDetail(&a, &b);
    }
    int ErrorSector() override {
        // b starts at -1, so a sector left unset is below any track start and RipThread falls back
        // to the delivered position.
        int a = 0, b = -1;
        CdGetReadDetail(&a, &b);
        return b;
    }
    short Progress() override { return CdGetProgress(); }
    void CloseRange() override { CdCloseRange(); }
};

// "m:ss" of a number of sectors (75 a second).
std::string Clock(long long sectors) {
    // 75 sectors a second: 4500 sectors give 60 seconds, shown as "1:00".
    const long long seconds = sectors / 75;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string Errno(int error) {
    return std::strerror(error);
}

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
    // Read from the status file because the umask call can only read the mask by setting it; its
    // value is octal, and 022 is assumed when no Umask line is found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
    return 022;
}

// A new empty file beside path, hidden, keeping path's extension (the tag
// library knows a file by it): "dir/.Track3.XXXXXX.part.mp3", held locked
// by lock while the track is written. Such files a killed rip left in the
// folder, which no one holds, are removed first. Empty on failure, with
// errno set.
std::string MakeTemporaryBeside(const std::string& path, files::HeldLock& lock) {
    // For "dir/Track3.mp3" this gives folder "dir/", stem "Track3" and extension ".mp3", so the
    // pattern is "dir/.Track3.XXXXXX.part.mp3". A name with no dot, or only a leading one, keeps
    // the whole name as stem and gets no extension.
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    files::SweepStaleTemporaries(folder, files::IsPartTemporary);
    const std::string suffix = ".part" + ext;
    std::string pattern = folder + "." + stem + ".XXXXXX" + suffix;
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkstemps fills the six X's, leaves the suffix in place (here 9 characters, ".part.mp3") and
    // creates the file exclusively, failing rather than reusing an existing name.
    const int fd = ::mkstemps(buf.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return {};
    // The finished file gets the permissions a plainly created one would.
    ::fchmod(fd, 0666 & ~CurrentUmask());
    // The caller's lock keeps the file held, so a sweep by another rip does not remove it while it
    // is written.
    lock = files::HeldLock(fd);
    return buf.data();
}

} // namespace

// One drive object for the process, built on first use.
RipDrive& LibraryDrive() {
    static CdLibraryDrive drive;
    return drive;
}

RipEngine::RipEngine(std::string controlDir, RipDrive& drive, Events events, StreamFactory factory)
    : dir_(std::move(controlDir)), drive_(drive), events_(std::move(events)),
      factory_(std::move(factory)) {}

RipEngine::~RipEngine() {
    Shutdown();
}

bool RipEngine::Accept(const RipTrack& track, const std::string& path) {
    // The plain load spares the exchange when busy; the compare-exchange from 0 to 1 lets only one
    // of two concurrent callers claim the engine, which RipThread releases at its end.
    if (path.empty() || busy_.load() != 0)
        return false;
    int idle = 0;
    if (!busy_.compare_exchange_strong(idle, 1))
        return false;
    session_.outputPath = path;
    // One track per call, though RipThread walks a list.
    selection_.assign(1, track);
    return true;
}

bool RipEngine::RipMP3(const RipTrack& track, const std::string& path, int bitrateIndex, int preset,
                       int vbrMode, int vbrQuality, int channelMode, int sampleRate) {
    if (!Accept(track, path))
        return false;
    // session_ keeps the fields an earlier rip set that this call does not change; only the MP3
    // ones are refreshed.
    session_.bitrateIndex = bitrateIndex;
    session_.preset = preset;
    session_.vbrMode = vbrMode;
    session_.vbrQuality = vbrQuality;
    session_.channelMode = channelMode;
    session_.mp3SampleRate = sampleRate;
    session_.format = RipFormat::MP3;
    session_.tags = track.tags;
    Launch();
    return true;
}

bool RipEngine::RipOgg(const RipTrack& track, const std::string& path, short minimum, short nominal,
                       short maximum, bool mono, int sampleRate) {
    if (!Accept(track, path))
        return false;
    // The Ogg bitrates travel apart from session_: RipThread writes them to the encoder settings
    // file, not to StreamSettings.
    oggMin_ = minimum;
    oggNom_ = nominal;
    oggMax_ = maximum;
    session_.oggMono = mono;
    session_.oggSampleRate = sampleRate;
    session_.format = RipFormat::Ogg;
    session_.tags = track.tags;
    Launch();
    return true;
}

bool RipEngine::RipLossless(const RipTrack& track, const std::string& path, RipFormat format) {
    // Checked before Accept, so a wrong format never claims the engine.
    if (format != RipFormat::Flac && format != RipFormat::Wav)
        return false;
    if (!Accept(track, path))
        return false;
    session_.format = format;
    session_.tags = track.tags;
    Launch();
    return true;
}

void RipEngine::Launch() {
    // Finished threads are joined before a new one is added, so the list does not grow with every
    // rip.
    ReapThreads(false);
    // Cleared before the thread starts, so a stop of the previous rip does not end this one at
    // once.
    stop_ = 0;
    {
        std::lock_guard lock(idleMutex_);
        // Counted before the thread exists, so a WaitIdle right after this call already waits for
        // it.
        ++live_;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(threadsMutex_);
    // The lambda copies the selection, the settings, the Ogg bitrates and the read offset, so a
    // later call changing them does not touch this rip; ended is set only once RipThread has
    // returned.
    threads_.push_back({std::thread([this, ended, sel = selection_, s = session_, a = oggMin_,
                                     b = oggNom_, c = oggMax_, offset = readOffset_.load()] {
                            RipThread(sel, s, a, b, c, offset);
                            ended->store(true);
                        }),
                        ended});
}

// Joins threads that have ended (all of them when asked), never the calling
// one: a host may start the next rip from the EndRip handler, on the rip
// thread itself.
void RipEngine::ReapThreads(bool all) {
    std::vector<Worker> finished;
    {
        std::lock_guard lock(threadsMutex_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            const bool self = it->thread.get_id() == std::this_thread::get_id();
            if (!self && (all || it->ended->load())) {
                finished.push_back(std::move(*it));
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined after the lock is released: a thread being joined may be in its EndRip handler
    // starting a new rip, and Launch then needs threadsMutex_.
    for (Worker& w : finished)
        w.thread.join();
}

void RipEngine::SetStop(int how) {
    stop_ = how;
    // A ring registered after this point sees stop before its first wait.
    std::lock_guard lock(ringMutex_);
    if (ring_)
        ring_->Wake();
}

void RipEngine::Shutdown() {
    // A discard stop first, so running rips stop reading and leave no file before they are joined.
    SetStop(kStopDiscard);
    ReapThreads(true);
    std::lock_guard lock(threadsMutex_);
    for (Worker& w : threads_) // only the calling rip thread can be left
        w.thread.detach();
    threads_.clear();
}

bool RipEngine::WaitIdle(int timeoutMs) {
    // True once live_ reaches 0 within the timeout; live_ drops only after a thread's last event,
    // so a rip started from that event keeps it above 0.
    std::unique_lock lock(idleMutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return live_ == 0; });
}

std::string RipEngine::FailureText() const {
    std::lock_guard lock(failureMutex_);
    return failureText_;
}

void RipEngine::SetFailure(std::string text) {
    std::lock_guard lock(failureMutex_);
    failureText_ = std::move(text);
}

void RipEngine::RipThread(std::vector<RipTrack> selection, StreamSettings settings, short oggMin,
                          short oggNom, short oggMax, int offset) {
    // Clears an earlier rip's reason, so FailureText shows only this rip's.
    SetFailure({});
    const std::string finalPath = settings.outputPath;
    int failure = 0;
    EncoderSettingsFile ini(EncoderSettingsPath(dir_));
    if (!ini.Load()) {
        // A settings file that cannot be read is never replaced by one
        // that forgets what it held: the rip stops with the reason.
        SetFailure("The rip could not start: " + ini.Error());
        // With failure set, the loop below ends before its first track.
        failure = kRipFailEncoderOpen;
    } else if (const std::string kind = files::KindOfNonRegular(finalPath); !kind.empty()) {
        // The finished track is renamed over its name: a device, a FIFO or
        // a folder there would be replaced.
        SetFailure("The rip could not start: \"" + finalPath + "\" is " + kind +
                   ", not a file to write into");
        failure = kRipFailWrite;
    } else {
        // The Ogg bitrates go into the settings file whatever this rip's format is.
        ini.Set("Oggminbitrate", oggMin);
        ini.Set("Oggmaxbitrate", oggMax);
        ini.Set("Oggnombitrate", oggNom);
        // A nonzero "lock" entry locks the drive door for the rip.
        if (ini.Get("lock") != 0)
            drive_.LockDoor(1);
    }
    for (const RipTrack& track : selection) {
        if (stop_.load() != 0 || failure)
            break;
        if (!track.audio)
            continue; // data tracks are skipped without a file
        const std::string name = "Track " + std::to_string(track.number);

        // Written under a temporary name; the output's name shows only a
        // complete track.
        files::HeldLock tempLock;
        // tempLock lives for this iteration, so the lock ends after the file is renamed or
        // removed.
        const std::string temp = MakeTemporaryBeside(finalPath, tempLock);
        if (temp.empty()) {
            SetFailure(name + ": could not open " + finalPath + " for writing: " + Errno(errno));
            failure = kRipFailWrite;
            break;
        }
        // The stream writes the temporary; finalPath keeps the real name.
        settings.outputPath = temp;
        auto discard = [&temp] { std::remove(temp.c_str()); };

        std::unique_ptr<EncoderStream> stream = factory_(settings, dir_);
        if (!stream->Load()) {
            discard();
            SetFailure(name + " could not be ripped: the encoder library could not be loaded");
            failure = kRipFailEncoderLoad;
            break;
        }
        const int chunk = stream->Open();
        if (chunk <= 0) {
            // Closed although Open failed, so the library is unloaded; its Failure is read after
            // closing.
            stream->Close();
            const std::string why = stream->Failure();
            discard();
            SetFailure(name + " could not be ripped: the encoder could not create the output file" +
                       (why.empty() ? std::string() : ": " + why));
            failure = kRipFailEncoderOpen;
            break;
        }
        // The read offset moves the whole range by that many samples; what
        // falls before the disc's start or past its lead-out is silence.
        const long long expected = static_cast<long long>(track.end - track.first) * 2352;
        // 588 samples of 4 bytes make one 2352-byte sector. For track 100..110 with offset +6:
        // expected is 23520 bytes, startSample 58806 and endSample 64686. With no leadOut the
        // limit is 111, so sectors 100 to 111 are read, skip is 24 bytes and tailZeros is 0.
        const long long startSample = static_cast<long long>(track.first) * 588 + offset;
        const long long endSample = startSample + expected / 4;
        const long long limit = track.leadOut > 0 ? track.leadOut : (endSample + 587) / 588;
        const long long readFirst =
            std::clamp<long long>(startSample >= 0 ? startSample / 588 : 0, 0, limit);
        const long long readEnd = std::clamp<long long>((endSample + 587) / 588, readFirst, limit);
        // An offset of -30 at sector 0 gives startSample -30: 120 zero bytes come first, and
        // reading starts at sector 0 with no skip.
        long long leadZeros = startSample < 0 ? std::min(-startSample * 4, expected) : 0;
        long long skip = startSample > 0 ? (startSample - readFirst * 588) * 4 : 0;
        const long long available = leadZeros + (readEnd - readFirst) * 2352 - skip;
        // Zeros that fill up the expected length when the limit cuts the read short.
        const long long tailZeros = std::max(0LL, expected - available);

        int blockBytes = 0;
        // Nothing is opened when the range is empty, that is when the track lies wholly past the
        // limit; then only zeros are fed.
        if (readEnd > readFirst && (drive_.OpenRange(&blockBytes, static_cast<int>(readFirst),
                                                     static_cast<int>(readEnd)) != 0 ||
                                    blockBytes <= 0)) {
            // CloseRange runs even after a failed OpenRange.
            drive_.CloseRange();
            stream->Close();
            discard();
            SetFailure(name + " could not be read: the drive could not open its sectors");
            failure = kRipFailRange;
            break;
        }
        // Without an open range, the block size only sets the piece size for zero feeding: eight
        // sectors.
        if (blockBytes <= 0)
            blockBytes = 2352 * 8;

        // Room for one block plus a carry: the carry stays under one chunk (2*chunk bytes), and no
        // feed brings more than blockBytes.
        std::vector<unsigned char> buffer(static_cast<size_t>(blockBytes) + 2u * chunk);
        std::vector<unsigned char> block(static_cast<size_t>(blockBytes));
        EncoderStream* out = stream.get();
        auto ring = std::make_unique<ChunkRing>(
            chunk, stop_, [out](const std::int16_t* v, int n) { out->Encode(v, n); });
        ring->Start();
        {
            std::lock_guard lock(ringMutex_);
            // Published under ringMutex_ so SetStop can wake it.
            ring_ = ring.get();
        }
        ArChecksum sums(expected / 4, track.firstAudio, track.lastAudio);
        // The samples as the check of the file will hash them (left-aligned
        // 16-bit values, in order) and their level.
        std::uint64_t hash = 14695981039346656037ull;
        double squares = 0;
        int low = -1; // the first byte of a value a block ended in
        // Bytes form little-endian 16-bit values, so bytes 0x34, 0x12 give 0x1234. low holds a
        // first byte across calls, so a value split between two blocks is still counted once.
        auto tally = [&hash, &squares, &low](const unsigned char* bytes, long long n) {
            for (long long i = 0; i < n; ++i) {
                if (low < 0) {
                    low = bytes[i];
                    continue;
                }
                const auto v = static_cast<std::int16_t>(low | (bytes[i] << 8));
                low = -1;
                // Each value, as an unsigned 16-bit value in the upper half of 32 bits, is xored
                // into the hash, which is then multiplied by its constant.
                hash = (hash ^ (static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)) << 16)) *
                       1099511628211ull;
                squares += double(v) * v;
            }
        };

        // Values are moved through the buffer as bytes: a block may end in
        // the middle of a chunk, and its rest waits at the buffer's start.
        long long delivered = 0;
        int carried = 0; // bytes
        auto feed = [&](const unsigned char* bytes, long long n) {
            // Bytes past the expected length, such as the rest of the extra sector read for a
            // positive offset, are dropped.
            n = std::min(n, expected - delivered);
            if (n <= 0)
                return;
            sums.Add(bytes, static_cast<size_t>(n));
            tally(bytes, n);
            std::memcpy(buffer.data() + carried, bytes, static_cast<size_t>(n));
            delivered += n;
            // With chunk 1152, carried 100 and n 2352: 2452 bytes are 1226 values, so one chunk is
            // pushed and 74 values (148 bytes) move to the buffer's start.
            int values = (carried + static_cast<int>(n)) / 2;
            size_t pos = 0;
            while (values >= chunk) {
                ring->Push(reinterpret_cast<const std::int16_t*>(buffer.data() + pos), chunk);
                pos += 2u * chunk;
                values -= chunk;
            }
            if (values > 0) {
                std::memmove(buffer.data(), buffer.data() + pos, 2u * values);
                carried = 2 * values;
            } else {
                carried = 0;
            }
        };
        auto feedZeros = [&](long long n) {
            std::fill(block.begin(), block.end(), 0);
            // A stop ends the zero feeding early.
            while (n > 0 && stop_.load() == 0) {
                const long long piece = std::min<long long>(n, blockBytes);
                feed(block.data(), piece);
                n -= piece;
            }
        };
        feedZeros(leadZeros);
        for (; readEnd > readFirst;) {
            int got = 0;
            // ReadBlock gets stop_ so it can return when a stop is set; a stop then ends the loop
            // before the status is looked at.
            const int status = drive_.ReadBlock(block.data(), &got, &stop_);
            if (stop_.load() != 0)
                break;
            if (status == cdaccess::kReadDone) {
                // The drive ran out of sectors; only a shortfall the tail zeros will not fill
                // counts as an early end.
                if (delivered + tailZeros < expected) {
                    SetFailure(name + " ends early: no audio after " + Clock(delivered / 2352) +
                               " of " + Clock(expected / 2352));
                    failure = kRipFailRead;
                }
                break;
            }
            if (status == cdaccess::kReadEndTrack) {
                const int sector = drive_.ErrorSector();
                // Time is counted from the track's start; a sector before it, or -1, falls back to
                // the bytes delivered.
                const long long at =
                    sector >= track.first ? sector - track.first : delivered / 2352;
                SetFailure(name + " could not be read at " + Clock(at));
                failure = kRipFailRead;
                break;
            }
            // A retried read still delivers its data once the detail is fetched.
            if (status == cdaccess::kReadRetried)
                drive_.ReadDetail();
            got = std::clamp(got, 0, blockBytes);
            // The offset's skip is taken from the front of the first blocks.
            const long long skipped = std::min<long long>(skip, got);
            skip -= skipped;
            // A block never brings more than the track holds.
            feed(block.data() + skipped, got - skipped);
            if (events_.ripping)
                events_.ripping(drive_.Progress());
            // A full disk ends the reading at once.
            if (!out->Failure().empty())
                break;
        }
        // Tail zeros and the last partial chunk go out only for a track that neither failed nor
        // stopped.
        if (!failure && stop_.load() == 0)
            feedZeros(tailZeros);
        if (carried > 0 && stop_.load() == 0 && !failure)
            ring->Push(reinterpret_cast<const std::int16_t*>(buffer.data()), carried / 2);
        // Finish runs before ring_ is cleared and the ring destroyed; clearing ring_ under
        // ringMutex_ keeps SetStop from waking a destroyed ring.
        ring->Finish();
        {
            std::lock_guard lock(ringMutex_);
            ring_ = nullptr;
        }
        ring.reset();
        drive_.CloseRange();
        // Closed before the write error is read, so errors of the final flush count too.
        stream->Close();
        const int stopped = stop_.load();
        const std::string writeError = stream->Failure();
        // StopRip keeps what was encoded, under the output's name; an abort,
        // a failure or an incomplete write leaves nothing.
        if (stopped == kStopDiscard || failure || (stopped != 0 && !writeError.empty())) {
            discard();
            break;
        }
        // An unstopped rip reports a write error; a stopped one with a write error was already
        // removed above without a report.
        if (stopped == 0 && !writeError.empty()) {
            discard();
            SetFailure(name + ": could not write " + finalPath + ": " + writeError);
            failure = kRipFailWrite;
            break;
        }
        // Replaces an earlier file of that name only now, in one step.
        if (std::rename(temp.c_str(), finalPath.c_str()) != 0) {
            const int error = errno;
            discard();
            // When the rename fails on a stopped rip, the file is removed without a report.
            if (stopped == 0) {
                SetFailure(name + ": could not write " + finalPath + ": " + Errno(error));
                failure = kRipFailWrite;
            }
            break;
        }
        // After a StopRip the renamed file is kept, but none of the track's results are sent.
        if (stopped != 0)
            break;
        if (events_.samples) {
            const long long values = delivered / 2;
            // The level is the RMS of all values relative to 32768: a steady plus or minus 16384
            // gives 0.5.
            events_.samples(hash, delivered / 4,
                            values > 0 ? std::sqrt(squares / double(values)) / 32768.0 : 0.0);
        }
        if (events_.checksums)
            events_.checksums(sums.V1(), sums.V2());
    }

    // Released before the events, so an EndRip or failure handler can start the next rip, which
    // Accept would otherwise refuse.
    busy_ = 0;
    const bool stopped = stop_.load() != 0;
    // A stop sends neither event; a failure sends failed, and a complete rip sends endRip.
    if (failure && events_.failed && !stopped)
        events_.failed(failure);
    else if (!failure && !stopped && events_.endRip)
        events_.endRip();
    {
        std::lock_guard lock(idleMutex_);
        // Decremented only after the events return; then WaitIdle's waiters are woken.
        --live_;
    }
    idle_.notify_all();
}

} // namespace trakkon
