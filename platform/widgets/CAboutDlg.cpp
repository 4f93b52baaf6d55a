/*
 * Builds the About box entirely in the constructor: a selectable label holding the version,
 * licence and credits, and one OK button that accepts the dialog. Text returns exactly what the
 * label shows.
 */
#include "platform/widgets/CAboutDlg.h"

#include "platform/About.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutQuintrel"));
    setWindowTitle(tr("About Quintrel"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    // Plain text, so any markup characters in the licence or credits are shown as written.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setText(tr("Quintrel %1").arg(platform::ProgramVersion()) + QStringLiteral("\n\n") +
                   platform::LicenceText() + QStringLiteral("\n\n") + platform::CreditsText());
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The OK button gets a fixed object name so it can be found by that name.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString CAboutDlg::Text() const {
    return text_->text();
}
