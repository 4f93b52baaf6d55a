/*
 * Builds the MP3 and Ogg settings dialogs in code and holds the shared RipOptions instance. Each
 * constructor makes its lists with MakeList, places them with LayOut and wires the buttons, then
 * loads each list's position from the settings. The lists deal only in positions, and OnOK writes
 * those positions back along with a sample rate parsed from its list's text. OnDefault only moves
 * the lists, so pressing Cancel after Default still writes nothing.
 */
#include "cdpage/RipOptionsDlg.h"

#include "toolkit/Controls.h"
#include "toolkit/Look.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// A function-local static gives one instance for the whole program. It is made on the first call
// and initialised only once even if calls race, so every caller reads and edits the same settings.
RipOptions& TheRipOptions() {
    static RipOptions options;
    return options;
}

namespace {

// The object name is the id as a decimal string, so IDC_BITRATE gives "1123", and the accessible
// name is the label. Entries keep their order, so a chosen entry's position is exactly what gets
// stored.
QComboBox* MakeList(QWidget* parent, int id, const QString& label, const QStringList& entries) {
    auto* box = toolkit::FlatCombo(parent);
    box->setObjectName(QString::number(id));
    box->setAccessibleName(label);
    box->addItems(entries);
    return box;
}

// Buttons are named the same way as MakeList's lists: the id as object name and the shown text as
// accessible name.
QPushButton* MakeButton(QWidget* parent, int id, const QString& text) {
    auto* b = toolkit::FlatButton(QIcon(), text, 0, parent);
    b->setObjectName(QString::number(id));
    b->setAccessibleName(text);
    return b;
}

// OK, Cancel and Default in a row under the lists.
void LayOut(QDialog* dlg, QFormLayout* form, QPushButton* ok, QPushButton* cancel,
            QPushButton* def) {
    auto* buttons = new QHBoxLayout;
    // Default sits alone on the left, and the stretch pushes OK and Cancel to the right edge.
    buttons->addWidget(def);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Passing the dialog as parent installs this layout on it, and the form and button row are
    // stacked inside it.
    auto* v = new QVBoxLayout(dlg);
    v->addLayout(form);
    v->addLayout(buttons);
    // Pressing Enter anywhere in the dialog triggers OK.
    ok->setDefault(true);
}

// Reads the current entry's text as a whole number, so "44100" gives 44100. Text that is not a
// whole number gives 0, as QString::toInt does.
int Number(const QComboBox* box) {
    return box->currentText().trimmed().toInt();
}

} // namespace

CMp3OptionsDlg::CMp3OptionsDlg(RipOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QCoreApplication::translate("RipOptionsDlg", "MP3 Settings"));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);
    // Leading spaces pad these labels to one width. Number is never applied to this list; only its
    // position is stored.
    bitrate_ = MakeList(this, IDC_BITRATE, QStringLiteral("Bitrate"),
                        {"  8 bps", " 16 bps", " 24 bps", " 32 bps", " 40 bps", " 48 bps",
                         " 56 bps", " 64 bps", " 80 bps", " 96 bps", "112 bps", "128 bps",
                         "144 bps", "160 bps", "192 bps", "224 bps", "256 bps", "320 bps"});
    channels_ = MakeList(this, IDC_CHANNELS, QStringLiteral("Channels"),
                         {"Stereo", "Joint Stereo", "Dual Channel", "Mono"});
    quality_ = MakeList(this, IDC_QUALITY, QStringLiteral("Quality"),
                        {"Normal", "Low", "High", "Voice", "R3Mix", "Very High", "Standard",
                         "Fast Standard", "Extreme", "Fast Extreme", "Insane"});
    vbrMode_ = MakeList(this, IDC_VBR_MODE, QCoreApplication::translate("RipOptionsDlg", "VBR mode"),
                        {"Disabled", "VBR Default", "VBR Old", "VBR New", "VBR MTRH"});
    vbrQuality_ = MakeList(this, IDC_VBR_QUALITY, QCoreApplication::translate("RipOptionsDlg", "VBR quality"),
                           {"VBR 5", "VBR 6", "VBR 7", "VBR 8", "VBR 9"});
    sampleRate_ =
        MakeList(this, IDC_SAMPLE_RATE, QCoreApplication::translate("RipOptionsDlg", "Sample rate"),
                 {"8000", "11025", "12000", "16000", "22050", "24000", "32000", "44100", "48000"});
    // Quality and VBR quality get no form row and stay hidden, but their positions are still
    // loaded from the settings and written back by OnOK.
    quality_->hide();
    vbrQuality_->hide();

    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "Bitrate:"), bitrate_);
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "Channels:"), channels_);
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "VBR mode:"), vbrMode_);
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "Sample rate:"), sampleRate_);
    auto* ok = MakeButton(this, 1, QCoreApplication::translate("RipOptionsDlg", "OK"));
    auto* cancel = MakeButton(this, 2, QCoreApplication::translate("RipOptionsDlg", "Cancel"));
    auto* def = MakeButton(this, IDC_DEFAULT, QCoreApplication::translate("RipOptionsDlg", "Default"));
    LayOut(this, form, ok, cancel, def);
    connect(ok, &QPushButton::clicked, this, &CMp3OptionsDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CMp3OptionsDlg::OnCancel);
    connect(def, &QPushButton::clicked, this, &CMp3OptionsDlg::OnDefault);
    // activated fires only when the user picks an entry, not on setCurrentIndex. That is why the
    // constructor and OnDefault call OnVbrModeChanged themselves after moving the lists.
    connect(vbrMode_, &QComboBox::activated, this, &CMp3OptionsDlg::OnVbrModeChanged);

    // Stored positions are used as they are; each must lie within its list's entries to select
    // one.
    bitrate_->setCurrentIndex(options_.mp3Bitrate);
    channels_->setCurrentIndex(options_.mp3Channels);
    quality_->setCurrentIndex(options_.mp3Quality);
    vbrMode_->setCurrentIndex(options_.mp3VbrMode);
    vbrQuality_->setCurrentIndex(options_.mp3VbrQuality);
    sampleRate_->setCurrentIndex(options_.mp3SampleRatePos);
    OnVbrModeChanged();
}

// The bitrate list applies to constant bitrate only.
void CMp3OptionsDlg::OnVbrModeChanged() {
    // Position 0 is "Disabled", so the bitrate list is enabled only while VBR is off.
    bitrate_->setEnabled(vbrMode_->currentIndex() == 0);
}

void CMp3OptionsDlg::OnDefault() {
    // Position 11 is "128 bps" and sample-rate position 7 is "44100". The hidden lists go back to
    // their first entries as well.
    bitrate_->setCurrentIndex(11);
    channels_->setCurrentIndex(0);
    quality_->setCurrentIndex(0);
    vbrMode_->setCurrentIndex(0);
    vbrQuality_->setCurrentIndex(0);
    sampleRate_->setCurrentIndex(7);
    // This call is needed because setCurrentIndex emits no activated: with VBR reset to position
    // 0, the bitrate list must be enabled again.
    OnVbrModeChanged();
}

void CMp3OptionsDlg::OnOK() {
    // Positions go to the settings unchanged. The sample rate is stored twice: as the position
    // that restores the list next time, and as the number parsed from its text.
    options_.mp3Channels = channels_->currentIndex();
    options_.mp3Bitrate = bitrate_->currentIndex();
    options_.mp3Quality = quality_->currentIndex();
    options_.mp3VbrMode = vbrMode_->currentIndex();
    options_.mp3VbrQuality = vbrQuality_->currentIndex();
    options_.mp3SampleRatePos = sampleRate_->currentIndex();
    options_.mp3SampleRate = Number(sampleRate_);
    // accept closes the dialog with the Accepted result, and only after every field has been
    // written.
    accept();
}

void CMp3OptionsDlg::OnCancel() {
    // reject closes with the Rejected result; options_ is written nowhere but OnOK.
    reject();
}

COggOptionsDlg::COggOptionsDlg(RipOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QCoreApplication::translate("RipOptionsDlg", "OGG Settings"));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);
    // One rate list serves minimum, nominal and maximum, so the three stored positions index the
    // same entries.
    const QStringList rates = {" 32 bps", " 40 bps", " 48 bps", " 64 bps", " 80 bps", " 96 bps",
                               "128 bps", "160 bps", "196 bps", "256 bps", "350 bps"};
    min_ = MakeList(this, IDC_MIN, QCoreApplication::translate("RipOptionsDlg", "Minimum bitrate"), rates);
    nom_ = MakeList(this, IDC_NOM, QCoreApplication::translate("RipOptionsDlg", "Nominal bitrate"), rates);
    max_ = MakeList(this, IDC_MAX, QCoreApplication::translate("RipOptionsDlg", "Maximum bitrate"), rates);
    channels_ = MakeList(this, IDC_CHANNELS, QStringLiteral("Channels"), {"Stereo", "Mono"});
    sampleRate_ = MakeList(this, IDC_SAMPLE_RATE, QCoreApplication::translate("RipOptionsDlg", "Sample rate"),
                           {"6000", "8000", "11025", "12000", "16000", "22050", "24000", "32000",
                            "44100", "48000", "96000"});
    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "Minimum bitrate:"), min_);
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "Nominal bitrate:"), nom_);
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "Maximum bitrate:"), max_);
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "Channels:"), channels_);
    form->addRow(QCoreApplication::translate("RipOptionsDlg", "Sample rate:"), sampleRate_);
    auto* ok = MakeButton(this, 1, QCoreApplication::translate("RipOptionsDlg", "OK"));
    auto* cancel = MakeButton(this, 2, QCoreApplication::translate("RipOptionsDlg", "Cancel"));
    auto* def = MakeButton(this, IDC_DEFAULT, QCoreApplication::translate("RipOptionsDlg", "Default"));
    LayOut(this, form, ok, cancel, def);
    connect(ok, &QPushButton::clicked, this, &COggOptionsDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &COggOptionsDlg::OnCancel);
    connect(def, &QPushButton::clicked, this, &COggOptionsDlg::OnDefault);

    min_->setCurrentIndex(options_.oggMin);
    nom_->setCurrentIndex(options_.oggNom);
    max_->setCurrentIndex(options_.oggMax);
    channels_->setCurrentIndex(options_.oggChannels);
    sampleRate_->setCurrentIndex(options_.oggSampleRatePos);
}

void COggOptionsDlg::OnDefault() {
    // Positions 4, 7 and 10 are " 80 bps", "160 bps" and "350 bps". Sample-rate position 8 is
    // "44100".
    min_->setCurrentIndex(4);
    nom_->setCurrentIndex(7);
    max_->setCurrentIndex(10);
    channels_->setCurrentIndex(0);
    sampleRate_->setCurrentIndex(8);
}

// Works like the MP3 OnOK: positions are stored as chosen, and the sample rate is also parsed from
// its text, so position 8 stores 44100.
void COggOptionsDlg::OnOK() {
    options_.oggChannels = channels_->currentIndex();
    options_.oggMin = min_->currentIndex();
    options_.oggNom = nom_->currentIndex();
    options_.oggMax = max_->currentIndex();
    options_.oggSampleRatePos = sampleRate_->currentIndex();
    options_.oggSampleRate = Number(sampleRate_);
    accept();
}

void COggOptionsDlg::OnCancel() {
    reject();
}
