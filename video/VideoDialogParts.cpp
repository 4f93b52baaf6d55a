/*
 * Name tags a control with its numeric id and screen-reader name; GroupGrid fills a group box with
 * a body widget and returns the grid laid out on it.
 */
#include "video/VideoDialogParts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace videodlg {

void Name(QWidget* w, int id, const QString& accessible) {
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
}

QGridLayout* GroupGrid(QGroupBox* group, const QWidget* dialog) {
    auto* body = new QWidget(group);
    // Set every attribute the box changes, so that none is inherited from it.
    QFont font = dialog->font();
    font.setBold(false);
    body->setFont(font);
    QPalette palette = dialog->palette();
    // Setting each colour explicitly marks that role as set on body, so Qt does not take it from
    // the group box.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::Window})
            palette.setColor(g, r, dialog->palette().color(g, r));
    body->setPalette(palette);
    auto* frame = new QVBoxLayout(group);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(body);
    return new QGridLayout(body);
}

} // namespace videodlg
