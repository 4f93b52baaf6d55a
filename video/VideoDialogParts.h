#pragma once
// Small pieces the video settings and clip dialogs are built from.

#include <QString>

class QGridLayout;
class QGroupBox;
class QWidget;

namespace videodlg {

// Gives a control its id as objectName and its name for screen readers.
void Name(QWidget* w, int id, const QString& accessible);

// The grid inside a group box. The box's bold blue caption font and colour
// are for the caption only: the controls inside keep the dialog's.
QGridLayout* GroupGrid(QGroupBox* group, const QWidget* dialog);

} // namespace videodlg
