#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Holds each run of an encoder program, once the program has done its work
// and before it ends, until the test lets it go, so that a cancel is sure to
// find it running. The real program, found on the path, runs through a script
// of the same name in Folder(), which the test makes the InstallDir (encoder programs are looked up
// there first).
class EncoderGate {
public:
    explicit EncoderGate(const QString& program);
    ~EncoderGate(); // lets every run go
    EncoderGate(const EncoderGate&) = delete;
    EncoderGate& operator=(const EncoderGate&) = delete;

    QString Folder() const { return dir_.path(); }
    // Runs that have done their work: waiting, or let go.
    int Arrived() const;
    // Lets that many more runs go.
    void Let(int runs = 1);

private:
    QTemporaryDir dir_;
    int fd_ = -1;
};

} // namespace testsupport
