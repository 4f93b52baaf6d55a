/*
 * Two small dialogs that are built entirely in their constructors. CPropertyPageDlg shows one
 * slider and spin box pair per setting, and Values reads the results back in the order of the
 * settings. CControlAboutDlg shows an icon, a text and OK. Their widgets get numeric object names
 * from the IDC_ and ID constants, so they can be found by those ids.
 */
#include "platform/widgets/ControlDialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace platform {

CPropertyPageDlg::CPropertyPageDlg(const QString& caption,
                                   const std::vector<automation::PropertySetting>& settings,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* form = new QFormLayout;
    // Ids run on from IDC_FIRST_SETTING, so the third setting's spin box is named
    // IDC_FIRST_SETTING+2 and its slider has "-slider" added to that name.
    int id = IDC_FIRST_SETTING;
    for (const automation::PropertySetting& s : settings) {
        const QString label = QString::fromStdString(s.label);
        auto* field = new QSpinBox(this);
        field->setObjectName(QString::number(id));
        field->setAccessibleName(label);
        // The range is set before the value, so a value outside [minimum, maximum] is clamped into
        // it.
        field->setRange(s.minimum, s.maximum);
        field->setValue(s.value);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString::number(id) + QStringLiteral("-slider"));
        slider->setAccessibleName(label);
        slider->setRange(s.minimum, s.maximum);
        slider->setValue(s.value);
        // The two widgets follow each other; there is no loop, because setValue with an unchanged
        // value emits nothing.
        connect(slider, &QSlider::valueChanged, field, &QSpinBox::setValue);
        connect(field, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        auto* row = new QHBoxLayout;
        row->addWidget(slider, 1);
        row->addWidget(field);
        form->addRow(label + QLatin1Char(':'), row);
        // Kept in the order of the settings, so Values()[i] and Field(i) belong to settings[i].
        fields_.push_back(field);
        ++id;
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(QCoreApplication::translate("ControlDialogs", "Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QString::number(IDOK));
    cancel->setObjectName(QString::number(IDCANCEL));
    ok->setAccessibleName(QStringLiteral("OK"));
    cancel->setAccessibleName(QCoreApplication::translate("ControlDialogs", "Cancel"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CPropertyPageDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CPropertyPageDlg::OnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

std::vector<int> CPropertyPageDlg::Values() const {
    std::vector<int> values;
    for (const QSpinBox* f : fields_)
        values.push_back(f->value());
    return values;
}

// An index outside the settings gives nullptr.
QSpinBox* CPropertyPageDlg::Field(int index) const {
    return index >= 0 && index < static_cast<int>(fields_.size()) ? fields_[index] : nullptr;
}

CControlAboutDlg::CControlAboutDlg(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* icon = new QLabel(this);
    // The icon is the style's standard drive icon at 32 by 32 pixels.
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::number(IDC_TEXT));
    label->setAccessibleName(text);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(IDOK));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CControlAboutDlg::OnOK);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace platform
