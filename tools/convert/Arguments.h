#pragma once
// quintrel-convert's command line, read into one value: what to do, the
// format and its settings as given, the clip, where the outputs go and the
// files. Only the form is checked here; whether a format, setting or value
// exists is for the descriptors to say (FormatChoice).

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace convert {

struct Arguments {
    enum class Action { Convert, ListFormats, Help, Version };
    Action action = Action::Convert;
    QString format;
    std::vector<std::pair<QString, QString>> settings; // each --set, in order
    QString start, stop;                               // seconds as typed; empty: not given
    QString outputFolder;                              // as typed; empty: the page's
    int jobs = 0;                                      // 0: one per core
    bool check = true; // each output decoded back and checked (--no-check: not)
    QStringList files;                                 // files and folders as typed
};

// The arguments after the program's name; false with the reason in error.
bool ReadArguments(const QStringList& args, Arguments* out, QString* error);

// The most tasks converted at once that --jobs takes.
inline constexpr int kMaxJobs = 8;

} // namespace convert
