#pragma once
// The edit boxes of the pages and settings dialogs: blue text, read-only or
// not, in a thin dark-blue frame laid one pixel outside the text area, over
// the box's own border. Keys, selection and signals are QLineEdit's.

#include <QLineEdit>

class CFramedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CFramedEdit(QWidget* parent = nullptr);

    static QColor TextColour() { return QColor(0, 0, 255); }
    static QColor FrameColour() { return QColor(10, 30, 106); }
    // The area inside the box's own border.
    QRect ClientRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void Colour();
};
