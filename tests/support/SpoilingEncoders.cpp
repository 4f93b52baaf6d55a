/*
 * Writes shell scripts named like the real encoders into a folder, each executable by its owner
 * only. The lame script runs /usr/bin/lame and damages its input or output by the WAV's byte size;
 * the mac script runs the encoder at the path given and flips bit 0x10 of one output byte.
 */
#include "tests/support/SpoilingEncoders.h"

#include <QFile>

namespace testsupport {

namespace {

bool WriteScript(const QString& path, const QByteArray& text) {
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size())
        return false;
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// A 3 s WAV holds 529200 sound bytes, so with its header the division by 17640 gives 30 tenths and
// the input becomes 3 s of silence; 4 s gives 40 and halves the output. The loop leaves in and out
// as the last two arguments, and a missing input runs the real lame unchanged.
bool WriteSpoilingLame(const QString& folder) {
    // The last two arguments are the input and the output; the length is
    // told in tenths of 176400-byte seconds.
    return WriteScript(
        folder + QStringLiteral("/lame"),
        "#!/bin/sh\n"
        "for a; do in=$out; out=$a; done\n"
        "[ -f \"$in\" ] || exec /usr/bin/lame \"$@\"\n"
        "tenths=$(( $(stat -c %s \"$in\") / 17640 ))\n"
        "if [ $tenths -ge 28 ] && [ $tenths -lt 35 ]; then\n"
        "  ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=stereo -t 3 -c:a pcm_s16le \\\n"
        "    \"$in.silent.wav\" && mv \"$in.silent.wav\" \"$in\" || exit 1\n"
        "fi\n"
        "/usr/bin/lame \"$@\" || exit $?\n"
        "if [ $tenths -ge 35 ]; then\n"
        "  truncate -s $(( $(stat -c %s \"$out\") / 2 )) \"$out\"\n"
        "elif [ $tenths -ge 22 ] && [ $tenths -lt 28 ]; then\n"
        "  ffmpeg -v error -y -i \"$out\" -ar 22050 -f mp3 \"$out.slow\" &&\n"
        "    mv \"$out.slow\" \"$out\" || exit 1\n"
        "fi\n"
        "exit 0\n");
}

// The byte at six tenths of the size changes: in a 1000-byte output, offset 600; "$2" is taken as
// the output path.
bool WriteByteFlippingMac(const QString& folder, const QString& realMac) {
    return WriteScript(folder + QStringLiteral("/mac"), "#!/bin/sh\n\"" +
                                                            QFile::encodeName(realMac) +
                                                            "\" \"$@\" || exit $?\n"
                                                            "python3 - \"$2\" <<'END'\n"
                                                            "import sys\n"
                                                            "with open(sys.argv[1], 'r+b') as f:\n"
                                                            "    f.seek(0, 2)\n"
                                                            "    at = f.tell() * 6 // 10\n"
                                                            "    f.seek(at)\n"
                                                            "    b = f.read(1)[0]\n"
                                                            "    f.seek(at)\n"
                                                            "    f.write(bytes([b ^ 0x10]))\n"
                                                            "END\n");
}

} // namespace testsupport
