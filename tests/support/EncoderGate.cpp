#include "tests/support/EncoderGate.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

EncoderGate::EncoderGate(const QString& program) {
    const QString real = QStandardPaths::findExecutable(program);
    EXPECT_FALSE(real.isEmpty()) << program.toStdString() << " is not installed";
    const QString gate = dir_.filePath(QStringLiteral("gate"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    // Held open here for reading and writing: the script's open never waits,
    // and each line written lets one run go. Not inherited by the programs.
    fd_ = ::open(QFile::encodeName(gate).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    QFile script(dir_.filePath(program));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    const auto quoted = [](const QString& path) { return "'" + path.toUtf8() + "'"; };
    script.write("#!/bin/sh\n" + quoted(real) + " \"$@\"\nstatus=$?\necho >> " +
                 quoted(dir_.filePath(QStringLiteral("arrived"))) + "\nread -r _ < " +
                 quoted(gate) + "\nexit $status\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

EncoderGate::~EncoderGate() {
    if (fd_ >= 0)
        ::close(fd_); // a run still waiting reads the end of the FIFO and goes
}

int EncoderGate::Arrived() const {
    return static_cast<int>(QFileInfo(dir_.filePath(QStringLiteral("arrived"))).size());
}

void EncoderGate::Let(int runs) {
    for (int i = 0; i < runs && fd_ >= 0; ++i)
        EXPECT_EQ(::write(fd_, "\n", 1), 1);
}

} // namespace testsupport
