#include "tests/support/WriteGate.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {
constexpr const char* kVariable = "QUINTREL_WRITE_GATE";
}

WriteGate::WriteGate() {
    const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral("gate")));
    EXPECT_EQ(::mkfifo(path.constData(), 0600), 0);
    // Read and write: the open does not wait for a reader, and the FIFO keeps
    // what is written until a write takes it. Not inherited, so that a program
    // started meanwhile is never taken for one who holds the gate.
    fd_ = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    ::setenv(kVariable, path.constData(), 1);
}

WriteGate::~WriteGate() {
    Open();
    ::unsetenv(kVariable);
}

void WriteGate::Let(int writes) {
    for (int i = 0; i < writes && fd_ >= 0; ++i)
        EXPECT_EQ(::write(fd_, "", 1), 1);
}

void WriteGate::Open() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace testsupport
