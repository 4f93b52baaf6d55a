#pragma once
// The program's About box: name, version, licence and credits, and OK.

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    QString Text() const;

private:
    QLabel* text_;
};
