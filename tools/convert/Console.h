#pragma once
// Everything quintrel-convert prints. Standard output carries results only:
// one line per written file, its path. Standard error carries notes,
// failures and, while it is a terminal, the progress: one line per running
// task with a percent that moves, redrawn in place below what was printed.
// Paths are written as the bytes they are.

#include <QString>

#include <vector>

namespace convert {

class Console {
public:
    Console();
    ~Console();

    // A written file's path, on standard output; false when it could not be
    // written there (a closed pipe).
    bool Result(const QString& path);
    // A line on standard error.
    void Note(const QString& line);

    bool ShowsProgress() const { return live_; }
    void TaskStarted(int index, int count, const QString& name);
    // percent 0..100, or -1 while the task gives no measure.
    void TaskMoved(int index, int percent);
    void TaskEnded(int index);

private:
    struct Line {
        int index;
        int count;
        QString name;
        int percent;
    };
    void Erase();
    void Draw();

    bool live_ = false; // standard error is a terminal
    std::vector<Line> lines_;
    int drawn_ = 0; // live lines on the screen
};

} // namespace convert
