#pragma once
// The system services that pages and dialogs use: message boxes, folder and
// file choosers, the shell's "open", system shut-down, outside processes and
// the windows a hosted control asks for.
//
// These are interfaces only, and this part needs no widgets: without an
// installed service, messages go to standard error with their default answer,
// choosers choose nothing, nothing is opened or shown and the machine is not
// powered off. The program installs the real ones at start-up
// (InstallWidgetServices, InstallSessionServices); tests install recorders.

#include "platform/automation/Dispatch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class CFolderChooser;
class CKSFileDialog;

namespace platform {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
// Answers carry the values that callers compare against.
enum Answer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class Messages {
public:
    virtual ~Messages() = default;
    // Shows a modal box owned by the main window; returns the button pressed.
    // An empty caption means the application title.
    virtual int Show(const QString& text, const QString& caption, Icon icon,
                     Buttons buttons = Buttons::Ok) = 0;
    // An OK/Cancel box that answers OK by itself after seconds, counting
    // down where the person can see it. Unless a service shows a count, it
    // is an ordinary OK/Cancel box.
    virtual int ShowCountdown(const QString& text, const QString& caption, Icon icon, int seconds) {
        (void)seconds;
        return Show(text, caption, icon, Buttons::OkCancel);
    }
};

class Choosers {
public:
    virtual ~Choosers() = default;
    // Runs the folder chooser's browser; returns 1 when a folder was accepted.
    virtual int RunFolderChooser(CFolderChooser& chooser) = 0;
    // Runs the system file dialog for a CKSFileDialog; 1 OK, 2 cancel.
    virtual int RunFileDialog(CKSFileDialog& dialog) = 0;
};

// The windows a hosted control asks its site for.
class ControlWindows {
public:
    virtual ~ControlWindows() = default;
    // A property page of whole-number settings; true when one was shown (the
    // settings then hold what it was closed with).
    virtual bool ShowPropertyPage(const std::string& caption,
                                  std::vector<automation::PropertySetting>& settings) = 0;
    virtual void ShowAboutBox(const std::string& caption, const std::string& text) = 0;
};

class Shell {
public:
    virtual ~Shell() = default;
    // The shell's "open" verb on a folder, file or web address.
    virtual bool Open(const QString& target) = 0;
};

// Held while work runs that sleep would spoil; released when destroyed.
class Inhibition {
public:
    virtual ~Inhibition() = default;
};

class System {
public:
    virtual ~System() = default;
    // Powers the machine off (applications are not forced to close).
    virtual bool PowerOff() = 0;
    // Keeps the machine from sleeping (what: "sleep:idle" and the like) until
    // the result is destroyed; null when the system cannot be asked.
    virtual std::unique_ptr<Inhibition> Inhibit(const QString& what, const QString& who,
                                                const QString& why) {
        (void)what, (void)who, (void)why;
        return nullptr;
    }
    // A desktop notification (a batch or a rip has ended); shown by the
    // desktop's notification service, nothing where there is none.
    virtual void Notify(const QString& summary, const QString& body) { (void)summary, (void)body; }
    // Progress on the program's dock or task-bar entry, 0 to 1, where the
    // desktop offers the launcher-entry interface; visible false takes it off.
    virtual void ShowProgress(double fraction, bool visible) { (void)fraction, (void)visible; }
};

// One outside program run without a window.
class Process {
public:
    virtual ~Process() = default;
    virtual bool IsRunning() const = 0;
    // Valid once the process has ended; crashed or failed-to-start count as failed.
    virtual bool Succeeded() const = 0;
    virtual QString ErrorText() const = 0;
    virtual void Kill() = 0;
    // Asks the program to end (SIGTERM), so it can remove what it was
    // writing, and kills it when it has not ended after graceMs. Returns
    // once it has ended.
    virtual void Terminate(int graceMs) {
        (void)graceMs;
        Kill();
    }
};

// The argument vector exec() takes for program and args, in the file-name
// encoding; valid while this object lives.
class ProcessArgv {
public:
    ProcessArgv(const QString& program, const QStringList& args);
    char* const* Get() { return pointers_.data(); }

private:
    std::vector<QByteArray> bytes_;
    std::vector<char*> pointers_;
};

class Processes {
public:
    virtual ~Processes() = default;
    // Starts program with args; onFinished runs on the UI thread when it ends
    // (also when it fails to start). Never blocks.
    virtual std::unique_ptr<Process> Start(const QString& program, const QStringList& args,
                                           std::function<void()> onFinished) = 0;
    // As Start, and the program's error output reaches onErrorLine on the UI
    // thread one line at a time (a line ends at a newline or a carriage
    // return, as progress displays use; empty lines are dropped and a line is
    // cut at kMaxErrorLine bytes). Services that cannot read it start the
    // program as Start does.
    static constexpr int kMaxErrorLine = 4096;
    virtual std::unique_ptr<Process>
    StartWatched(const QString& program, const QStringList& args, std::function<void()> onFinished,
                 std::function<void(const QByteArray&)> onErrorLine) {
        (void)onErrorLine;
        return Start(program, args, std::move(onFinished));
    }
};

// The services in use. Each accessor returns the installed service or the
// fallback described above (processes are always real). Install swaps one in
// and returns the previous one; nullptr goes back to the fallback.
Messages& messages();
Choosers& choosers();
Shell& shell();
System& system();
Processes& processes();
ControlWindows& controlWindows();

Messages* Install(Messages* s);
Choosers* Install(Choosers* s);
Shell* Install(Shell* s);
System* Install(System* s);
Processes* Install(Processes* s);
ControlWindows* Install(ControlWindows* s);

// The title boxes without their own caption carry.
QString ApplicationTitle();

// When QUINTREL_HEADLESS is set, message boxes are written to standard error
// and answered with their default button, so the program can run unattended.
bool Headless();

} // namespace platform
