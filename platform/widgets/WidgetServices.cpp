/*
 * Widget-backed versions of the message, chooser, shell and control-window services, plus the hook
 * that every modal dialog of the program goes through. InstallWidgetServices hands function-local
 * statics to Install, so the service objects live until the program exits. In headless mode,
 * message boxes and "open" print to standard error and return a fixed answer instead of waiting
 * for a person. RunDialog sends each dialog to the runner stored by InstallDialogRunner, or to
 * exec() when none is stored; PressDefaultButton is such a runner, one that never shows a window.
 */
#include "platform/widgets/WidgetServices.h"
#include "platform/widgets/DialogRunner.h"

#include "platform/Services.h"
#include "platform/widgets/CFolderChooser.h"
#include "platform/widgets/CKSFileDialog.h"
#include "platform/widgets/ControlDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <utility>

namespace platform {

namespace {

// The owner of a message box is the topmost modal widget, so a box raised from a dialog stacks
// above that dialog; otherwise it is the active window, which is null when none of the program's
// windows is active.
QWidget* MainOwner() {
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

class RealMessages final : public Messages {
public:
    int Show(const QString& text, const QString& caption, Icon icon, Buttons buttons) override {
        const QString title = caption.isEmpty() ? ApplicationTitle() : caption;
        if (Headless()) {
            std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
            // Without a person, the affirmative button is taken: Ok and OkCancel answer IDOK,
            // while YesNo and YesNoCancel answer IDYES.
            return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? IDOK : IDYES;
        }
        QMessageBox box(MainOwner());
        box.setWindowTitle(title);
        box.setText(text);
        switch (icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::None:
            break;
        }
        switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        return Answer(box.exec());
    }

    int ShowCountdown(const QString& text, const QString& caption, Icon icon,
                      int seconds) override {
        const QString title = caption.isEmpty() ? ApplicationTitle() : caption;
        if (Headless()) {
            std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
            return IDOK;
        }
        QMessageBox box(MainOwner());
        box.setWindowTitle(title);
        box.setText(text);
        // Only Warning keeps its own icon; every other icon, None included, is shown as
        // Information.
        box.setIcon(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // Cancel is the default, so pressing Enter stops the countdown instead of going ahead.
        box.setDefaultButton(QMessageBox::Cancel);
        int left = seconds;
        const auto count = [&] {
            box.setInformativeText(
                QCoreApplication::translate("platform", "Going ahead in %1 seconds.").arg(left));
        };
        count();
        QTimer tick;
        tick.setInterval(1000);
        // The countdown runs once a second. For example, with seconds 3 the text reads 3, then 2,
        // then 1, and the third tick brings left to 0 and closes the box as Ok. With seconds 0 or
        // less, the first tick closes it after one second.
        QObject::connect(&tick, &QTimer::timeout, &box, [&] {
            if (--left <= 0)
                box.done(QMessageBox::Ok);
            else
                count();
        });
        tick.start();
        return Answer(box.exec());
    }

private:
    // QMessageBox::exec returns the standard button that was pressed. Anything other than Ok, Yes
    // or No, Cancel included, maps to IDCANCEL.
    static int Answer(int button) {
        switch (button) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
        }
    }
};

class RealChoosers final : public Choosers {
public:
    int RunFolderChooser(CFolderChooser& chooser) override { return chooser.exec(); }
    int RunFileDialog(CKSFileDialog& dialog) override { return dialog.RunSystemDialog(); }
};

class RealShell final : public Shell {
public:
    bool Open(const QString& target) override {
        if (Headless()) {
            std::fprintf(stderr, "[open] %s\n", qPrintable(target));
            return true;
        }
        // A path beginning with "/" becomes a local file URL. Anything else is read by
        // fromUserInput, which takes it as a user would type it.
        const QUrl url = target.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(target)
                                                             : QUrl::fromUserInput(target);
        return QDesktopServices::openUrl(url);
    }
};

// Only a QApplication, not a bare QCoreApplication, can create dialogs.
bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

class RealControlWindows final : public ControlWindows {
public:
    bool ShowPropertyPage(const std::string& caption,
                          std::vector<automation::PropertySetting>& settings) override {
        // False means nothing was shown. True means the page was shown, whether it was accepted or
        // cancelled.
        if (!HasWidgets() || settings.empty())
            return false;
        CPropertyPageDlg dlg(QString::fromStdString(caption), settings,
                             QApplication::activeWindow());
        // Values are copied back only on Accepted, index by index, which relies on Values() giving
        // one value per setting in the same order.
        if (RunDialog(dlg) == QDialog::Accepted) {
            const std::vector<int> values = dlg.Values();
            for (std::size_t i = 0; i < settings.size(); ++i)
                settings[i].value = values[i];
        }
        return true;
    }
    void ShowAboutBox(const std::string& caption, const std::string& text) override {
        if (!HasWidgets())
            return;
        CControlAboutDlg dlg(QString::fromStdString(caption), QString::fromStdString(text),
                             QApplication::activeWindow());
        RunDialog(dlg);
    }
};

// The runner is a function-local static, so it exists at its first use. It starts empty, which
// means exec().
DialogRunner& InstalledRunner() {
    static DialogRunner runner;
    return runner;
}

} // namespace

void InstallWidgetServices() {
    static RealMessages messages;
    static RealChoosers choosers;
    static RealShell shell;
    static RealControlWindows controlWindows;
    Install(&messages);
    Install(&choosers);
    Install(&shell);
    Install(&controlWindows);
}

int RunDialog(QDialog& dialog) {
    if (InstalledRunner())
        return InstalledRunner()(dialog);
    return dialog.exec();
}

int PressDefaultButton(QDialog& dialog) {
    QPushButton* button = nullptr;
    // A default button always wins, even over an earlier pick. A button named "1", the dialogs'
    // IDOK, is taken only while nothing has been picked yet.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isDefault() || (!button && b->objectName() == QLatin1String("1")))
            button = b;
    // With no button found, or with a disabled one, nothing is clicked and the result falls
    // through to Rejected below.
    if (button && button->isEnabled())
        button->click();
    // Still open (its OK refused, say with a message): counts as cancelled,
    // so nothing waits for a person.
    if (dialog.isVisible() || dialog.result() != QDialog::Accepted) {
        dialog.hide();
        return QDialog::Rejected;
    }
    return QDialog::Accepted;
}

DialogRunner InstallDialogRunner(DialogRunner runner) {
    // std::exchange hands back the runner being replaced, so a test can later reinstall it.
    // Passing an empty runner restores exec().
    return std::exchange(InstalledRunner(), std::move(runner));
}

} // namespace platform
