/*
 * A file dialog that keeps the settings for the system dialog and its result. DoModal clears the
 * old path, disables the given window, lets the chooser service run it and then restores focus.
 * RunSystemDialog shows QFileDialog and stores the chosen paths through SetPathNames. A filter
 * string of description/pattern pairs is turned into Qt name filters.
 */
#include "platform/widgets/CKSFileDialog.h"

#include "platform/Services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QScreen>
#include <QWidget>

CKSFileDialog::CKSFileDialog(bool openFileDialog, const QString& defExt, const QString& fileName,
                             const QString& filter, QWidget* parent)
    : open_(openFileDialog), defExt_(defExt), fileName_(fileName), filter_(filter),
      parent_(parent) {}

QStringList CKSFileDialog::NameFilters() const {
    QStringList out;
    const QStringList parts = filter_.split(QLatin1Char('|'));
    // For example, "Wave|*.wav;*.wave|All|*.*||" gives "Wave (*.wav *.wave)" and "All (*.*)", and
    // the loop stops at the empty description after them.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The filter string is data; its descriptions are shown in the
        // user's language (the dialogs mark theirs for translation).
        const QString description =
            QCoreApplication::translate("CKSFileDialog", parts[i].toUtf8().constData());
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return out;
}

QString CKSFileDialog::SelectedNameFilter() const {
    const QStringList filters = NameFilters();
    // The filter index is one-based; 0 or any index past the end selects no filter.
    const int i = filterIndex_ - 1;
    return i >= 0 && i < filters.size() ? filters[i] : QString();
}

int CKSFileDialog::DoModal() {
    // Cleared first, so a cancelled run leaves no path from an earlier one.
    SetPathName(QString());
    QPointer<QWidget> focus = QApplication::focusWidget();
    QPointer<QWidget> disabled;
    // Only a window that is enabled is disabled, so only one this call disabled is enabled again;
    // the QPointers skip widgets deleted while the dialog was open.
    if (disable_ && disable_->isEnabled()) {
        disable_->setEnabled(false);
        disabled = disable_;
    }
    const int result = platform::choosers().RunFileDialog(*this);
    if (disabled)
        disabled->setEnabled(true);
    if (focus)
        focus->setFocus();
    // A confirmation that left no path still counts as cancelled, so the result is 2.
    return result == 1 && !path_.isEmpty() ? 1 : 2;
}

int CKSFileDialog::RunSystemDialog() {
    // No parent: the window to disable is disabled for the dialog's life,
    // and a child of a disabled window would be disabled with it.
    QFileDialog dialog(nullptr, title_);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Save allows any name; open requires existing files, more than one only with multiple
    // selection.
    dialog.setFileMode(!open_      ? QFileDialog::AnyFile
                       : multiple_ ? QFileDialog::ExistingFiles
                                   : QFileDialog::ExistingFile);
    if (!defExt_.isEmpty())
        dialog.setDefaultSuffix(defExt_);
    const QStringList filters = NameFilters();
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(SelectedNameFilter());
    }
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);
    // Centred on the screen, whatever window is underneath.
    dialog.resize(640, 440);
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect r = dialog.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        dialog.move(r.topLeft());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 2;
    // In single-selection mode only the first file is kept.
    SetPathNames(multiple_ ? dialog.selectedFiles() : dialog.selectedFiles().mid(0, 1));
    return 1;
}
