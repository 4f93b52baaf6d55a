#pragma once
// Holds the media control's writes, each once its file is complete and before
// it is put in place, until the test lets it go: the control's write gate
// option names a FIFO that this object holds open while it lives. A test that
// cancels or interrupts a write then decides when the write may end, however
// fast the machine is.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class WriteGate {
public:
    // Set for the writes started from now on, in this process and in the
    // programs it starts.
    WriteGate();
    // Lets every write go and clears the option.
    ~WriteGate();
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;

    // Lets that many more writes go.
    void Let(int writes = 1);
    // Lets every write go, those waiting and those to come.
    void Open();

private:
    QTemporaryDir dir_;
    int fd_ = -1;
};

} // namespace testsupport
