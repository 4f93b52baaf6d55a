#pragma once
// Encoder programs that do their work and then spoil it, exiting 0 as
// though all went well: a stand-in for a buggy encoder, a flaky disk or a
// quota reached at the last write. Each is a script that runs the real
// program; a run found in a folder before the real one (the InstallDir, or
// first on PATH) takes its place.

#include <QString>

namespace testsupport {

// A "lame" in folder that spoils its output by the length of the WAV it is
// given (44.1 kHz, 16-bit stereo, as the runs write it):
//   3.5 s or more: the second half of the file lost (its header still
//     claims the whole length);
//   2.8 to 3.4 s: silence encoded in place of the sound;
//   2.2 to 2.7 s: the sound at 22050 Hz in place of the rate asked;
//   shorter: the real encoder's file as it made it.
bool WriteSpoilingLame(const QString& folder);

// A "mac" in folder that runs the real encoder at realMac and then flips one
// byte of its output, six tenths of the way in.
bool WriteByteFlippingMac(const QString& folder, const QString& realMac);

} // namespace testsupport
