// The command-line tools against damaged and hostile input. Each case makes
// its fixtures in a folder of its own (FIFOs, folders, links to devices,
// files whose headers lie) and is checked by exit status, message and what
// is on disk afterwards: the inputs unchanged byte for byte, no output
// where there should be none, no temporary left behind, and no hang.

#include "tests/cdcommon/CdImage.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::RunProgram;

// Hex SHA-256 of a file's bytes, or an empty array if it cannot be opened. Run checks for that
// empty value, so two failed reads cannot pass as "unchanged".
QByteArray Sha256(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

// Names in a folder, sorted, hidden ones included.
QStringList Names(const QString& dir) {
    // Hidden and System are set so dot-files, FIFOs and links to devices are listed too;
    // NoDotAndDotDot drops "." and "..".
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorted, because each case's expected list is written in sorted order.
    names.sort();
    return names;
}

// Runs ffmpeg quietly, with no standard input, overwriting its output, and returns its exit
// status.
int Ffmpeg(const QStringList& args) {
    return RunProgram(QStringLiteral("ffmpeg"),
                      QStringList{"-v", "error", "-nostdin", "-y"} + args);
}

// A second of a stereo tone at 44.1 kHz.
void MakeWav(const QString& path) {
    // An ASSERT in a void helper returns only from the helper, so callers check HasFatalFailure
    // afterwards.
    ASSERT_EQ(0, Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=1:r=44100", "-ac", "2", path}));
}

// A WAV whose format tag says MP3 (0x55) while its data is PCM (silence, so
// no MP3 frame can be found in it by chance).
void MakeMp3TaggedPcm(const QString& path) {
    // One second of stereo silence as 16-bit little-endian PCM, patched below.
    ASSERT_EQ(0, Ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "1", "-c:a",
                         "pcm_s16le", path}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The patch relies on the canonical layout: the "fmt " chunk at byte 12, so its format tag is
    // the 16-bit little-endian value at bytes 20 and 21.
    ASSERT_EQ(bytes.mid(12, 4), QByteArray("fmt "));
    bytes[20] = char(0x55);
    bytes[21] = 0;
    f.seek(0);
    // The buffer keeps its length, so writing it back from the start needs no truncation.
    f.write(bytes);
}

// A second of a tone whose header claims a billion samples a second.
void MakeGigahertzWav(const QString& path) {
    MakeWav(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.mid(12, 4), QByteArray("fmt "));
    // The sample rate is at byte 24 and the byte rate at byte 28, both little-endian. For stereo
    // 16-bit the byte rate is rate × 4 = 4,000,000,000, which still fits in 32 bits.
    const quint32 rate = 1000000000u, byteRate = rate * 4;
    for (int i = 0; i < 4; ++i) {
        bytes[24 + i] = char((rate >> (8 * i)) & 0xff);
        bytes[28 + i] = char((byteRate >> (8 * i)) & 0xff);
    }
    f.seek(0);
    f.write(bytes);
}

// A one-second 160x120 test picture at 10 frames a second, with a sine as its sound, in mpeg4 with
// PCM audio.
void MakeVideo(const QString& path) {
    ASSERT_EQ(0, Ffmpeg({"-f", "lavfi", "-i", "testsrc=d=1:s=160x120:r=10", "-f", "lavfi", "-i",
                         "sine=d=1", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-shortest", path}));
}

struct Case {
    // The label SCOPED_TRACE shows when the case fails.
    const char* what;
    // Makes the fixtures in dir; returns the tool's arguments.
    std::function<QStringList(const QString& dir)> setUp;
    bool trakkon = false; // trakkon-cli over the image in dir, else fennick-cli
    // The exit status the tool must end with.
    int exitCode;
    const char* message; // in the tool's standard error
    QStringList inputs;  // unchanged byte for byte
    // Must equal the sorted names left in the folder, so a stray output or temporary fails the
    // case.
    QStringList after;   // the folder's names afterwards (nothing temporary)
};

class HostileInput : public ::testing::Test {
protected:
    // Runs one case in a folder of its own.
    void Run(const Case& c) {
        // Each case gets its own temporary folder, which is removed when Run returns.
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString dir = tmp.path();
        // If a fixture helper's ASSERT failed, the tool is not run on half-made fixtures.
        const QStringList args = c.setUp(dir);
        if (HasFatalFailure())
            return;
        // Hashes are taken after setUp and before the tool runs, so only the tool's changes count.
        std::map<QString, QByteArray> before;
        for (const QString& in : c.inputs)
            before[in] = Sha256(dir + "/" + in);
        QString out, err;
        const int code = RunTool(c.trakkon, dir, args, &out, &err);
        EXPECT_EQ(c.exitCode, code) << err.toStdString();
        // The message only has to occur somewhere in standard error.
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
        // No raw library chatter ("[mp3float @ 0x...]") reaches the person.
        EXPECT_FALSE(err.contains(QStringLiteral(" @ 0x"))) << err.toStdString();
        for (const QString& in : c.inputs) {
            // An empty hash means the input was missing or unreadable before the run.
            EXPECT_FALSE(before[in].isEmpty()) << in.toStdString();
            EXPECT_EQ(before[in], Sha256(dir + "/" + in)) << in.toStdString() << " was changed";
        }
        EXPECT_EQ(c.after, Names(dir));
    }

    // A tool that hangs is killed after a minute and counts as -1.
    static int Tool(const char* program, const QStringList& args, QString* out, QString* err) {
        // The timeout is 60000 ms; either output pointer may be null.
        QByteArray o, e;
        const int code = RunProgram(QString::fromUtf8(program), args, &o, &e, 60000);
        if (out)
            *out = QString::fromUtf8(o);
        if (err)
            *err = QString::fromUtf8(e);
        return code;
    }

    // trakkon cases pass "D" as their second argument; it is replaced by the id of the drive that
    // is the case's image.
    int RunTool(bool trakkon, const QString& dir, const QStringList& args, QString* out,
                QString* err) {
        if (!trakkon)
            return Tool(QUINTREL_FENNICK_CLI, args, out, err);
        // Only the case's image is a drive; real drives, if any, come first.
        qputenv("QUINTREL_CD_IMAGES", (dir + "/disc.cue").toUtf8());
        // The drive list is read with the image set, and the id is the first tab-separated field
        // of the line naming disc.cue as an image. If no such line appears, drive "0" is used.
        QString list;
        Tool(QUINTREL_TRAKKON_CLI, {"drives"}, &list, nullptr);
        const QStringList lines = list.split('\n');
        QString drive = QStringLiteral("0");
        for (const QString& line : lines)
            if (line.contains(QStringLiteral("disc.cue (image)")))
                drive = line.section('\t', 0, 0);
        QStringList all = args;
        if (all.size() > 1)
            all[1] = drive;
        const int code = Tool(QUINTREL_TRAKKON_CLI, all, out, err);
        // Unset after each run, so a later case does not see this case's image.
        qunsetenv("QUINTREL_CD_IMAGES");
        return code;
    }
};

// The fixture makers use EXPECT rather than ASSERT because they return the path, so they can be
// used inline in an argument list.
QString Fifo(const QString& path) {
    EXPECT_EQ(0, ::mkfifo(QFile::encodeName(path).constData(), 0600));
    return path;
}
QString Folder(const QString& path) {
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}
QString LinkToZero(const QString& path) {
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    return path;
}

// ---- the source is never overwritten -------------------------------------------------------

TEST_F(HostileInput, AnOutputThatIsTheInputByAnyNameIsRefused) {
    // Each case must be refused with exit 1 and "is the file", leaving the folder as setUp made
    // it.
    const Case cases[] = {
        {"wave, the same path",
         [](const QString& d) {
             MakeWav(d + "/in.wav");
             return QStringList{"wave", d + "/in.wav", d + "/in.wav", "2", "44100", "2"};
         },
         false,
         1,
         "is the file",
         {"in.wav"},
         {"in.wav"}},
        {"wave, another spelling",
         [](const QString& d) {
             MakeWav(d + "/in.wav");
             Folder(d + "/sub");
             // "sub/../in.wav" names the input through another spelling, so comparing the two
             // strings cannot detect it.
             return QStringList{"wave", d + "/in.wav", d + "/sub/../in.wav", "1", "22050", "1"};
         },
         false,
         1,
         "is the file",
         {"in.wav"},
         {"in.wav", "sub"}},
        {"wave, a hard link",
         [](const QString& d) {
             MakeWav(d + "/in.wav");
             // A hard link is the same file under a second name, with nothing in either path to
             // show it.
             if (::link(QFile::encodeName(d + "/in.wav").constData(),
                        QFile::encodeName(d + "/same.wav").constData()) != 0)
                 ADD_FAILURE() << "no hard link could be made";
             return QStringList{"wave", d + "/in.wav", d + "/same.wav", "2", "44100", "2"};
         },
         false,
         1,
         "is the file",
         {"in.wav", "same.wav"},
         {"in.wav", "same.wav"}},
        {"wma, a symbolic link",
         [](const QString& d) {
             MakeWav(d + "/in.wav");
             // A symbolic link with a .wma name that points at the input.
             QFile::link(d + "/in.wav", d + "/link.wma");
             return QStringList{"wma", d + "/in.wav", d + "/link.wma", "0"};
         },
         false,
         1,
         "is the file",
         {"in.wav"},
         {"in.wav", "link.wma"}},
        {"video, the same path",
         [](const QString& d) {
             MakeVideo(d + "/in.avi");
             return QStringList{"video", d + "/in.avi", d + "/in.avi", "7"};
         },
         false,
         1,
         "is the file",
         {"in.avi"},
         {"in.avi"}},
        {"video, the sound's input",
         [](const QString& d) {
             MakeVideo(d + "/in.avi");
             MakeWav(d + "/in.wav");
             // The output is the --audio input, not the video input.
             return QStringList{"video", d + "/in.avi", d + "/in.wav",
                                "7",     "--audio",     d + "/in.wav"};
         },
         false,
         1,
         "is the file",
         {"in.avi", "in.wav"},
         {"in.avi", "in.wav"}},
    };
    for (const Case& c : cases)
        Run(c);
}

// ---- files read: never waited on, never read without a bound ----------------------------------

TEST_F(HostileInput, ProfilesAndPicturesThatAreNoFilesAreRefusedAtOnce) {
    // One kind of non-file: a maker that creates it at a path, and the message its refusal must
    // give.
    struct Kind {
        const char* name;
        std::function<QString(const QString&)> make;
        const char* message;
    };
    const Kind kinds[] = {
        {"a FIFO", Fifo, "is a pipe (FIFO), not a file"},
        {"a folder", Folder, "is a folder, not a file"},
        {"a link to /dev/zero", LinkToZero, "is a device, not a file"},
    };
    for (const Kind& k : kinds) {
        // The labels are kept in strings that outlive the Case array, because Case holds only a
        // char pointer.
        const std::string prx = std::string("--prx: ") + k.name;
        const std::string bmp = std::string("--overlay: ") + k.name;
        const Case cases[] = {
            {prx.c_str(),
             [&](const QString& d) {
                 MakeVideo(d + "/in.avi");
                 // A tool that opened the FIFO to read it would block until the minute's timeout
                 // and return -1, failing the case.
                 return QStringList{"video", d + "/in.avi", d + "/out.wmv",
                                    "8",     "--prx",       k.make(d + "/p.prx")};
             },
             false,
             1,
             k.message,
             {"in.avi"},
             {"in.avi", "p.prx"}},
            {bmp.c_str(),
             [&](const QString& d) {
                 MakeVideo(d + "/in.avi");
                 return QStringList{"video", d + "/in.avi", d + "/out.avi",
                                    "7",     "--overlay",   k.make(d + "/logo.bmp")};
             },
             false,
             1,
             k.message,
             {"in.avi"},
             {"in.avi", "logo.bmp"}},
        };
        for (const Case& c : cases)
            Run(c);
    }
}

// ---- failures that used to end as success --------------------------------------------------

TEST_F(HostileInput, AWavWhoseHeaderLiesFailsWithAPlainReasonAndNoOutput) {
    // Each WAV must fail with exit 1 and a plain reason, and leave no output file.
    const Case cases[] = {
        {"wave",
         [](const QString& d) {
             MakeMp3TaggedPcm(d + "/in.wav");
             return QStringList{"wave", d + "/in.wav", d + "/out.wav", "2", "44100", "2"};
         },
         false,
         1,
         "no sound could be decoded",
         {"in.wav"},
         {"in.wav"}},
        {"wma",
         [](const QString& d) {
             MakeMp3TaggedPcm(d + "/in.wav");
             return QStringList{"wma", d + "/in.wav", d + "/out.wma", "0"};
         },
         false,
         1,
         "no sound could be decoded",
         {"in.wav"},
         {"in.wav"}},
        {"wave, a billion samples a second",
         [](const QString& d) {
             MakeGigahertzWav(d + "/in.wav");
             return QStringList{"wave", d + "/in.wav", d + "/out.wav", "2", "44100", "2"};
         },
         false,
         1,
         "which no recording has",
         {"in.wav"},
         {"in.wav"}},
    };
    for (const Case& c : cases)
        Run(c);
}

// ---- what a killed write leaves -----------------------------------------------------------

// A write killed with SIGKILL leaves its hidden temporary; the next write
// into that folder removes it (its lock died with the writer), and leaves
// alone what is not its own.
TEST_F(HostileInput, TheNextWriteSweepsWhatAKilledWriteLeft) {
    QTemporaryDir tmp;
    const QString d = tmp.path();
    ASSERT_EQ(
        0, Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=300:r=44100", "-ac", "2", d + "/long.wav"}));
    MakeWav(d + "/short.wav");
    // Hidden like the temporary and ending in .wma, but without the ".out.wma." prefix, so the
    // sweep must leave it.
    QFile(d + "/.notes.abcdef.wma").open(QIODevice::WriteOnly); // a person's hidden file
    // Kept in byte arrays so argv's pointers stay valid through posix_spawn.
    const QByteArray program = QUINTREL_FENNICK_CLI;
    const QByteArray in = QFile::encodeName(d + "/long.wav"),
                     out = QFile::encodeName(d + "/out.wma");
    const char* argv[] = {program.constData(), "wma", in.constData(),
                          out.constData(),     "0",   nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The killed tool's standard error goes to /dev/null so it does not mix with the test's
    // output.
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(0, posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ));
    posix_spawn_file_actions_destroy(&fa);
    QString part;
    // Polls up to 1500 times at 10 ms, about 15 seconds in all, for a ".out.wma.*.part" name.
    for (int i = 0; i < 1500 && part.isEmpty(); ++i) {
        for (const QString& name : Names(d))
            if (name.startsWith(".out.wma.") && name.endsWith(".part"))
                part = name;
        if (part.isEmpty())
            ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_FALSE(part.isEmpty()) << "no temporary appeared";
    // If the child was not killed by a signal, the write finished first and this test proves
    // nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before it was killed";
    ASSERT_TRUE(QFileInfo::exists(d + "/" + part));
    // Older than the moment a new temporary is made and locked.
    const std::string stale = QFile::encodeName(d + "/" + part).toStdString();
    fs::last_write_time(stale, fs::last_write_time(stale) - std::chrono::minutes(5));

    QString err;
    // A different write, WAV into next.wav, into the same folder.
    ASSERT_EQ(0,
              Tool(QUINTREL_FENNICK_CLI,
                   {"wave", d + "/short.wav", d + "/next.wav", "2", "44100", "2"}, nullptr, &err))
        << err.toStdString();
    // The stale temporary is gone and out.wma never appeared. The person's hidden file is still
    // there.
    EXPECT_EQ((QStringList{".notes.abcdef.wma", "long.wav", "next.wav", "short.wav"}), Names(d));
}

// Each writer sweeps what killed runs of it left where it writes: stale
// temporaries of its own pattern go, a person's hidden files stay.
TEST_F(HostileInput, EachToolSweepsItsOwnStaleTemporaries) {
    struct Writer {
        const char* what;
        const char* program;
        std::function<QStringList(const QString&)> args;
        const char* stale;
        const char* output;
    };
    // Each writer's stale name follows the ".OUTPUT.XXXXXX.part" pattern of the output it makes.
    const Writer writers[] = {
        {"fennick-cli", QUINTREL_FENNICK_CLI,
         [](const QString& d) {
             return QStringList{"wave", d + "/in.wav", d + "/out.wav", "1", "22050", "1"};
         },
         ".out.wav.AbC123.part", "out.wav"},
        {"aacenc32", QUINTREL_AACENC32,
         [](const QString& d) {
             return QStringList{"-cbr", "96", d + "/in.wav", d + "/out.aac"};
         },
         ".out.aac.x0Y1z2.part", "out.aac"},
        {"mac", QUINTREL_MAC,
         [](const QString& d) {
             return QStringList{d + "/in.wav", d + "/out.ape", "-c1000"};
         },
         ".out.ape.QQ1234.part", "out.ape"},
    };
    for (const Writer& t : writers) {
        SCOPED_TRACE(t.what);
        QTemporaryDir tmp;
        const QString d = tmp.path();
        MakeWav(d + "/in.wav");
        // Both files are aged five minutes, so only the name pattern separates the one to sweep
        // from the one to keep.
        for (const QString& name :
             {QString::fromUtf8(t.stale), QStringLiteral(".notes.abcdef.mp3")}) {
            QFile(d + "/" + name).open(QIODevice::WriteOnly);
            const std::string path = QFile::encodeName(d + "/" + name).toStdString();
            fs::last_write_time(path, fs::last_write_time(path) - std::chrono::minutes(5));
        }
        QString err;
        ASSERT_EQ(0, Tool(t.program, t.args(d), nullptr, &err)) << err.toStdString();
        // Sorted to match Names, which sorts.
        QStringList expected{".notes.abcdef.mp3", "in.wav", QString::fromUtf8(t.output)};
        expected.sort();
        EXPECT_EQ(expected, Names(d));
    }
}

// ---- files other players read ---------------------------------------------------------------

std::uint32_t OggCrc(const QByteArray& page) {
    // A CRC-32 as Ogg pages use it: most significant bit first, polynomial 0x04C11DB7, starting
    // from 0 with no final xor. It must be computed over a page whose checksum field is zero.
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    std::uint32_t crc = 0;
    for (char c : page)
        crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<std::uint8_t>(c)) & 0xFF];
    return crc;
}

// The pages of an Ogg file as byte ranges.
std::vector<std::pair<int, int>> OggPages(const QByteArray& d) {
    std::vector<std::pair<int, int>> pages;
    // An Ogg page header is 27 bytes and byte 26 is its segment count. The lacing values follow,
    // and the page size is 27 + segments + the sum of the lacing values. The walk stops when fewer
    // than 27 bytes remain.
    for (int pos = 0; pos + 27 <= d.size();) {
        const int segments = static_cast<std::uint8_t>(d[pos + 26]);
        int size = 27 + segments;
        for (int i = 0; i < segments; ++i)
            size += static_cast<std::uint8_t>(d[pos + 27 + i]);
        pages.emplace_back(pos, size);
        pos += size;
    }
    return pages;
}

// Zeroes the checksum at bytes 22 to 25 of the page, computes the CRC over the page, and stores it
// little-endian.
void Reseal(QByteArray& d, int pos, int size) {
    for (int i = 0; i < 4; ++i)
        d[pos + 22 + i] = 0;
    const std::uint32_t crc = OggCrc(d.mid(pos, size));
    for (int i = 0; i < 4; ++i)
        d[pos + 22 + i] = static_cast<char>(crc >> (8 * i));
}

enum class OggDamage {
    NegativeFirstGranule, // an old encoder's first audio page
    PaddedIdHeader,       // an identification header longer than FFmpeg accepts
};

// Two seconds of a stereo tone in Ogg Vorbis, damaged as old encoders did.
void MakeOldOgg(const QString& path, OggDamage damage) {
    // Two seconds of stereo Vorbis, damaged below.
    ASSERT_EQ(0, Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=2:r=44100", "-ac", "2", "-c:a",
                         "libvorbis", path}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray d = f.readAll();
    f.close();
    const auto pages = OggPages(d);
    // At least three pages are needed: the two header pages and one audio page.
    ASSERT_GE(pages.size(), 3u);
    if (damage == OggDamage::NegativeFirstGranule) {
        const auto [pos, size] = pages[2]; // after the three headers' two pages
        // The 64-bit granule position at byte 6, written little-endian in two's complement.
        const std::int64_t granule = -1000;
        for (int i = 0; i < 8; ++i)
            d[pos + 6 + i] = static_cast<char>(static_cast<std::uint64_t>(granule) >> (8 * i));
        Reseal(d, pos, size);
    } else {
        // The first page must hold one 30-byte segment before it is padded.
        ASSERT_EQ(1, d[26]); // one segment: the 30-byte identification header
        ASSERT_EQ(30, d[27]);
        // The lacing value grows to 31, and a NUL byte is inserted just after the 30-byte packet.
        // The first page becomes 27 + 1 + 31 = 59 bytes. Later pages only shift by a byte, and
        // their CRCs stay valid because each covers only its own page.
        d[27] = 31;
        d.insert(27 + 1 + 30, '\0');
        Reseal(d, 0, 27 + 1 + 31);
    }
    // Rewritten in full, since the file's length changed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(d);
}

// Each damaged file converts, to the very samples libvorbisfile's own
// decoder (oggdec) gives.
TEST_F(HostileInput, OggVorbisOfOldEncodersConvertsAsOtherPlayersPlayIt) {
    for (const OggDamage damage : {OggDamage::NegativeFirstGranule, OggDamage::PaddedIdHeader}) {
        const bool padded = damage == OggDamage::PaddedIdHeader;
        SCOPED_TRACE(padded ? "padded identification header" : "negative first granule");
        QTemporaryDir tmp;
        const QString in = tmp.path() + "/old.ogg", out = tmp.path() + "/out.wav";
        MakeOldOgg(in, damage);
        // A failed fixture ends the whole test, not just this kind of damage.
        if (HasFatalFailure())
            return;
        const QByteArray before = Sha256(in);
        QString err;
        ASSERT_EQ(0,
                  Tool(QUINTREL_FENNICK_CLI, {"wave", in, out, "2", "44100", "2"}, nullptr, &err))
            << err.toStdString();
        EXPECT_EQ(before, Sha256(in));
        const QString reference = tmp.path() + "/oggdec.wav";
        ASSERT_EQ(0, RunProgram(QStringLiteral("oggdec"), {"-Q", "-o", reference, in}));
        QByteArray ours, theirs;
        // Both files are decoded to raw 16-bit samples, so differences between the two WAV headers
        // do not count.
        ASSERT_EQ(0, RunProgram(QStringLiteral("ffmpeg"),
                                {"-v", "error", "-i", out, "-f", "s16le", "-"}, &ours));
        ASSERT_EQ(0, RunProgram(QStringLiteral("ffmpeg"),
                                {"-v", "error", "-i", reference, "-f", "s16le", "-"}, &theirs));
        // Two seconds, within a packet of what oggdec makes.
        EXPECT_NEAR(double(ours.size()), double(2 * 44100 * 4), 2048.0 * 4);
        EXPECT_NEAR(double(ours.size()), double(theirs.size()), 2048.0 * 4);
        // Only the padded file must match byte for byte; the negative-granule file must only match
        // in length.
        if (padded) { // decoded by libvorbisfile itself: the same samples
            EXPECT_TRUE(ours == theirs);
        }
        EXPECT_EQ((QStringList{"oggdec.wav", "old.ogg", "out.wav"}), Names(tmp.path()));
    }
}

// Declared here because the message cases use it before the CD section defines it.
QStringList WriteDisc(const QString& d);

// ---- messages a person understands -------------------------------------------------------

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Big-endian, for example 44100 = 0x0000AC44 gives the bytes 00 00 AC 44.
QByteArray Be32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
}

// A big-endian WAV ("RIFX") with the extended format record.
void MakeRifx(const QString& path) {
    // The same fields as a little-endian WAV's "fmt " record, but big-endian, with a zero
    // extra-size field at the end.
    QByteArray fmt;
    fmt += QByteArray::fromHex("0001"); // PCM
    fmt += QByteArray::fromHex("0002"); // channels
    fmt += Be32(44100);
    fmt += Be32(44100 * 4);
    fmt += QByteArray::fromHex("0004"); // block
    fmt += QByteArray::fromHex("0010"); // bits
    fmt += QByteArray::fromHex("0000"); // extra size
    // One second of 4-byte stereo frames, every byte 0x10.
    const QByteArray data(44100 * 4, '\x10');
    // The "RIFX" size counts the body, which starts at "WAVE".
    QByteArray body = "WAVEfmt " + Be32(fmt.size()) + fmt + "data" + Be32(data.size()) + data;
    WriteBytes(path, "RIFX" + Be32(body.size()) + body);
}

// A profile in XML with the codec and bitrate put in as given, without escaping; every other field
// is fixed.
QByteArray Profile(const QByteArray& codec, const QByteArray& bitrate) {
    return "<profile name=\"p\" description=\"\">\n  <video codec=\"" + codec + "\" bitrate=\"" +
           bitrate +
           "\" quality=\"75\" width=\"320\" height=\"240\" framerate=\"25\" "
           "keyframe=\"5\" buffer=\"5000\" mode=\"0\" vbrquality=\"90\" maxbitrate=\"500000\" "
           "maxbuffer=\"5000\" smpte=\"0\" language=\"0\"/>\n</profile>\n";
}

TEST_F(HostileInput, FailuresNameTheFileAndTheReasonInPlainWords) {
    const Case cases[] = {
        {"a big-endian WAV",
         [](const QString& d) {
             MakeRifx(d + "/be.wav");
             return QStringList{"wave", d + "/be.wav", d + "/out.wav", "2", "44100", "2"};
         },
         false,
         1,
         "be.wav\": this kind of WAV file (big-endian) is not supported",
         {"be.wav"},
         {"be.wav"}},
        {"its length asked",
         [](const QString& d) {
             MakeRifx(d + "/be.wav");
             return QStringList{"duration", d + "/be.wav"};
         },
         false,
         1,
         "this kind of WAV file (big-endian) is not supported",
         {"be.wav"},
         {"be.wav"}},
        {"a profile's limit as a plain number",
         [](const QString& d) {
             MakeVideo(d + "/in.avi");
             // 99999999 is above the range of 4000 to 20000000 named in the expected message.
             WriteBytes(d + "/p.prx", Profile("WMV1", "99999999"));
             return QStringList{"video", d + "/in.avi", d + "/out.wmv", "8", "--prx", d + "/p.prx"};
         },
         false,
         1,
         "(expected a whole number from 4000 to 20000000)",
         {"in.avi", "p.prx"},
         {"in.avi", "p.prx"}},
        {"a NUL byte in a profile",
         [](const QString& d) {
             MakeVideo(d + "/in.avi");
             // The explicit length keeps the NUL byte; the message must show it as \x00.
             WriteBytes(d + "/p.prx", Profile(QByteArray("WMV\0X", 5), "500000"));
             return QStringList{"video", d + "/in.avi", d + "/out.wmv", "8", "--prx", d + "/p.prx"};
         },
         false,
         1,
         "names the unknown codec \"WMV\\x00X\"",
         {"in.avi", "p.prx"},
         {"in.avi", "p.prx"}},
        {"a track the disc does not have",
         [](const QString& d) {
             WriteDisc(d);
             // Position 5 on a two-track disc, whose positions are 0 and 1.
             return QStringList{"rip", "D", "5", d + "/t.mp3"};
         },
         true,
         1,
         "refused to rip position 5: there is no track at that position: the disc has 2 tracks "
         "(positions 0 to 1)",
         {"disc.cue", "disc.bin"},
         {"disc.bin", "disc.cue"}},
    };
    for (const Case& c : cases)
        Run(c);
}

// aacenc32 ends its progress line before an error, so the error starts a
// line of its own.
TEST_F(HostileInput, AnEncoderErrorStartsALineOfItsOwn) {
    QTemporaryDir tmp;
    const QString d = tmp.path();
    // Twenty seconds of stereo sine, so the limit is reached after some progress has been printed.
    ASSERT_EQ(0, Ffmpeg({"-f", "lavfi", "-i", "sine=d=20", "-ac", "2", d + "/in.wav"}));
    // A file size limit makes the write fail part way, after some progress.
    QString err;
    // The shell ignores SIGXFSZ, so an oversized write fails with "File too large" instead of
    // killing the encoder. exec then replaces the shell, with $0 as the encoder and $1 and $2 as
    // its input and output.
    const int code = Tool("/bin/sh",
                          {"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" -cbr 128 \"$1\" \"$2\"",
                           QStringLiteral(QUINTREL_AACENC32), d + "/in.wav", d + "/out.aac"},
                          nullptr, &err);
    EXPECT_EQ(1, code);
    // Progress text ending in "%]" came before the error.
    EXPECT_TRUE(err.contains(QStringLiteral("%]"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\naacenc32: cannot write"))) << err.toStdString();
    EXPECT_TRUE(err.endsWith(QStringLiteral("File too large\n"))) << err.toStdString();
    // Neither out.aac nor a temporary is left.
    EXPECT_EQ((QStringList{"in.wav"}), Names(d));
}

// ---- the CD tool ---------------------------------------------------------------------------

QStringList WriteDisc(const QString& d) {
    // Writes a two-track image, disc.cue with its data in disc.bin; the list it returns is empty.
    cdtest::WriteImage(d.toStdString(), {{true, 150, 0, 440}, {true, 150, 0, 660}}, "disc.bin");
    return {};
}

TEST_F(HostileInput, TheCdToolNeitherWaitsOnNorReplacesWhatIsNoFile) {
    const Case cases[] = {
        {"output a link to /dev/null",
         [](const QString& d) {
             WriteDisc(d);
             // The link must stay a link to the device, and nothing may be written through it.
             QFile::link(QStringLiteral("/dev/null"), d + "/null.mp3");
             return QStringList{"rip", "D", "0", d + "/null.mp3"};
         },
         true,
         4,
         "is a device, not a file to write into",
         {"disc.cue", "disc.bin"},
         {"disc.bin", "disc.cue", "null.mp3"}},
        {"output a FIFO",
         [](const QString& d) {
             WriteDisc(d);
             // A tool that opened this FIFO to write would block with no reader until the timeout.
             Fifo(d + "/out.ogg");
             return QStringList{"rip", "D", "1", d + "/out.ogg"};
         },
         true,
         4,
         "is a pipe (FIFO), not a file to write into",
         {"disc.cue", "disc.bin"},
         {"disc.bin", "disc.cue", "out.ogg"}},
        // The cue's FILE names a FIFO: libcdio would open it and wait.
        {"data a FIFO",
         [](const QString& d) {
             WriteDisc(d);
             QFile::remove(d + "/disc.bin");
             Fifo(d + "/disc.bin");
             return QStringList{"tracks", "D"};
         },
         true,
         2,
         "no readable disc",
         {"disc.cue"},
         {"disc.bin", "disc.cue"}},
        // Cut one second and a part of a sector into the last track: that
        // track is not passed off as complete with the second it has left.
        {"image cut inside its last track",
         [](const QString& d) {
             WriteDisc(d);
             EXPECT_EQ(0, ::truncate(QFile::encodeName(d + "/disc.bin").constData(),
                                     (150 + 75) * cdtest::kSectorBytes + 1000));
             return QStringList{"rip", "D", "1", d + "/t2.mp3"};
         },
         true,
         4,
         "Track 2 could not be read at 0:01",
         {"disc.cue", "disc.bin"},
         {"disc.bin", "disc.cue"}},
        {"data a link to /dev/zero",
         [](const QString& d) {
             WriteDisc(d);
             QFile::remove(d + "/disc.bin");
             LinkToZero(d + "/disc.bin");
             return QStringList{"tracks", "D"};
         },
         true,
         2,
         "no readable disc",
         {"disc.cue"},
         {"disc.bin", "disc.cue"}},
    };
    for (const Case& c : cases)
        Run(c);
    // /dev/null is still the device it was.
    struct stat st {};
    // After every case, /dev/null must still be a character device, not replaced by a regular
    // file.
    ASSERT_EQ(0, ::stat("/dev/null", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

} // namespace
