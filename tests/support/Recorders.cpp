/*
 * Each recorder installs itself as the platform service when made, keeping what Install returned,
 * and installs that again when destroyed, so nested recorders are undone in reverse order of
 * making.
 */
#include "tests/support/Recorders.h"

#include "platform/widgets/CFolderChooser.h"
#include "platform/widgets/CKSFileDialog.h"

namespace testing_support {

MessageRecorder::MessageRecorder() : previous_(platform::Install(this)) {}
MessageRecorder::~MessageRecorder() {
    platform::Install(previous_);
}

int MessageRecorder::Show(const QString& text, const QString& caption, platform::Icon icon,
                          platform::Buttons buttons) {
    shown.push_back({text, caption, icon, buttons});
    // Queued answers are used first, one per box, oldest first; once they run out, Ok and OkCancel
    // boxes get IDOK and every other button set IDYES.
    if (!answers_.empty()) {
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return buttons == platform::Buttons::Ok || buttons == platform::Buttons::OkCancel
               ? platform::IDOK
               : platform::IDYES;
}

ChooserRecorder::ChooserRecorder() : previous_(platform::Install(this)) {}
ChooserRecorder::~ChooserRecorder() {
    platform::Install(previous_);
}

// With no handler set, the folder chooser returns 0 and the file dialog 2; either way the run is
// counted first.
int ChooserRecorder::RunFolderChooser(CFolderChooser& chooser) {
    ++folderRuns;
    return onFolder ? onFolder(chooser) : 0;
}

int ChooserRecorder::RunFileDialog(CKSFileDialog& dialog) {
    ++fileRuns;
    return onFile ? onFile(dialog) : 2;
}

ShellRecorder::ShellRecorder() : previous_(platform::Install(this)) {}
ShellRecorder::~ShellRecorder() {
    platform::Install(previous_);
}

SystemRecorder::SystemRecorder() : previous_(platform::Install(this)) {}
SystemRecorder::~SystemRecorder() {
    platform::Install(previous_);
}

} // namespace testing_support
