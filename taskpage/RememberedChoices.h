#pragma once
// The last choices of a settings dialog's lists, remembered between starts:
// stored when the dialog is accepted, put back when it next opens, each as
// if the user chose it (the dialog's rules run). A list whose entries
// changed since (another count) keeps its default.

#include <QString>

class QDialog;

namespace taskpage {

// firstId: the list restored first (the format), since the others depend on it.
void RestoreChoices(QDialog& dialog, const QString& group, int firstId);
void StoreChoices(const QDialog& dialog, const QString& group);

} // namespace taskpage
