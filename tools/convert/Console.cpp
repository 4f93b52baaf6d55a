#include "tools/convert/Console.h"

#include "platform/FileName.h"

#include <algorithm>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace convert {

namespace {

void WriteErr(const QByteArray& bytes) {
    // Standard error is unbuffered: a short write is only a full terminal's
    // hiccup, and there is nowhere else to say so.
    if (std::fwrite(bytes.constData(), 1, bytes.size(), stderr) != size_t(bytes.size()))
        std::clearerr(stderr);
}

int TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

Console::Console() : live_(::isatty(STDERR_FILENO) == 1) {}

Console::~Console() {
    Erase();
}

bool Console::Result(const QString& path) {
    Erase();
    const QByteArray line = platform::FileNameBytes(path) + '\n';
    const bool ok = std::fwrite(line.constData(), 1, line.size(), stdout) == size_t(line.size()) &&
                    std::fflush(stdout) == 0;
    Draw();
    return ok;
}

void Console::Note(const QString& line) {
    Erase();
    WriteErr(platform::FileNameBytes(line) + '\n');
    Draw();
}

void Console::TaskStarted(int index, int count, const QString& name) {
    if (!live_)
        return;
    Erase();
    lines_.push_back({index, count, name, 0});
    Draw();
}

void Console::TaskMoved(int index, int percent) {
    if (!live_)
        return;
    for (Line& l : lines_) {
        if (l.index != index || l.percent == percent)
            continue;
        l.percent = percent;
        Erase();
        Draw();
        return;
    }
}

void Console::TaskEnded(int index) {
    if (!live_)
        return;
    Erase();
    std::erase_if(lines_, [index](const Line& l) { return l.index == index; });
    Draw();
}

void Console::Erase() {
    if (!live_ || drawn_ == 0)
        return;
    // Back to the first live line, then clear to the end of the screen.
    WriteErr(QByteArray("\x1b[") + QByteArray::number(drawn_) + "A\r\x1b[J");
    drawn_ = 0;
}

void Console::Draw() {
    if (!live_)
        return;
    // A line longer than the terminal would wrap and spoil the redraw.
    const int columns = TerminalColumns() - 1;
    QByteArray text;
    for (const Line& l : lines_) {
        const QString head = QStringLiteral("[%1/%2] ").arg(l.index + 1).arg(l.count);
        const QString tail =
            l.percent < 0 ? QStringLiteral("  ...") : QStringLiteral("  %1%").arg(l.percent, 3);
        QString name = l.name;
        const int room = std::max(1, columns - static_cast<int>(head.size() + tail.size()));
        if (name.size() > room) {
            // The name's end tells the files apart; a pair of surrogates
            // stays whole.
            QString end = name.right(std::max(1, room - 3));
            if (end.front().isLowSurrogate())
                end.remove(0, 1);
            name = QStringLiteral("...") + end;
        }
        text += platform::FileNameBytes(head + name + tail) + '\n';
    }
    WriteErr(text);
    drawn_ = static_cast<int>(lines_.size());
}

} // namespace convert
