/*
 * Builds the split dialog, which has a video group and an audio group, each with a read-only total
 * time and editable start and stop times, plus Preview, Tips and OK buttons. DoModal first runs
 * OnInitDialog, which asks the media control for both sources' durations and writes them into the
 * total and stop boxes. Signal connections copy each video start or stop edit into the matching
 * audio box. OnOK reads each group's numbers, checks them against that group's total, and keeps
 * the typed texts in the public result strings before accepting.
 */
#include "video/CVideoClipDlg.h"
#include "platform/widgets/DialogRunner.h"

#include "batch/Numbers.h"
#include "platform/Services.h"
#include "toolkit/Controls.h"
#include "toolkit/Icons.h"
#include "toolkit/Look.h"
#include "video/VideoDialogParts.h"
#include "wrappers/CFennick.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using videodlg::GroupGrid;
using videodlg::Name;

// One row of the form: a label naming the box, the box itself.
QLineEdit* AddTime(QWidget* parent, QGridLayout* grid, int row, int column, int id,
                   const QString& label, const QString& accessible, bool readOnly) {
    // The label becomes the box's buddy, so the & mnemonic in its text moves focus to the box.
    auto* l = new QLabel(label, parent);
    QLineEdit* e = toolkit::FramedEdit(parent);
    e->setReadOnly(readOnly);
    Name(e, id, accessible);
    l->setBuddy(e);
    grid->addWidget(l, row, column);
    grid->addWidget(e, row, column + 1);
    return e;
}

// Only marked for extraction here; OnTips translates it at show time under the same
// "CVideoClipDlg" context, so both contexts must stay equal.
const char* const kTipsText = QT_TRANSLATE_NOOP(
    "CVideoClipDlg",
    "1. If you don't want to split the video, just press 'OK' button to continue.\n\n"
    "2. If the source audio is the audio track of the source video, you'd better not modify the "
    "start time and the stop time of the audio clip, because the values will be changed by video "
    "clip settings automatically to synchronize the audio.");

} // namespace

// The object name is the dialog's IDD number, the same numeric-name scheme that Edit uses to look
// up the boxes.
CVideoClipDlg::CVideoClipDlg(CFennick& media, QWidget* parent) : QDialog(parent), media_(media) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QCoreApplication::translate("CVideoClipDlg", "Split Video"));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    auto* top = new QVBoxLayout(this);

    QGroupBox* video = toolkit::GroupBox(QCoreApplication::translate("CVideoClipDlg", "Video clip"), this);
    auto* videoGrid = GroupGrid(video, this);
    videoTotal_ =
        AddTime(this, videoGrid, 0, 0, IDC_VIDEO_TOTAL, QCoreApplication::translate("CVideoClipDlg", "Video &total time (s):"),
                QCoreApplication::translate("CVideoClipDlg", "Video total time (seconds)"), true);
    // Created early so its id is set, but it is placed in the button row further down, not in the
    // video grid.
    preview_ = toolkit::FlatIconButton(toolkit::Icon(toolkit::kIconPreview), 16,
                                       QCoreApplication::translate("CVideoClipDlg", "Preview"), this);
    Name(preview_, IDC_PREVIEW, QCoreApplication::translate("CVideoClipDlg", "Preview"));
    videoStart_ = AddTime(this, videoGrid, 1, 0, IDC_VIDEO_START, QCoreApplication::translate("CVideoClipDlg", "Video &start:"),
                          QCoreApplication::translate("CVideoClipDlg", "Video start time (seconds)"), false);
    videoStop_ = AddTime(this, videoGrid, 2, 0, IDC_VIDEO_STOP, QCoreApplication::translate("CVideoClipDlg", "Video sto&p:"),
                         QCoreApplication::translate("CVideoClipDlg", "Video stop time (seconds)"), false);
    videoGrid->setColumnStretch(1, 1);
    top->addWidget(video);

    QGroupBox* audio = toolkit::GroupBox(QCoreApplication::translate("CVideoClipDlg", "Audio clip"), this);
    auto* audioGrid = GroupGrid(audio, this);
    audioTotal_ =
        AddTime(this, audioGrid, 0, 0, IDC_AUDIO_TOTAL, QCoreApplication::translate("CVideoClipDlg", "Audio total t&ime (s):"),
                QCoreApplication::translate("CVideoClipDlg", "Audio total time (seconds)"), true);
    audioStart_ = AddTime(this, audioGrid, 1, 0, IDC_AUDIO_START, QCoreApplication::translate("CVideoClipDlg", "&Audio start:"),
                          QCoreApplication::translate("CVideoClipDlg", "Audio start time (seconds)"), false);
    audioStop_ = AddTime(this, audioGrid, 2, 0, IDC_AUDIO_STOP, QCoreApplication::translate("CVideoClipDlg", "Audio st&op:"),
                         QCoreApplication::translate("CVideoClipDlg", "Audio stop time (seconds)"), false);
    audioGrid->setColumnStretch(1, 1);
    // The boxes of both groups line up under each other.
    int labelWidth = 0;
    // Takes the widest size hint among the QLabel children made so far, which are the six time
    // labels. That width becomes the minimum of column 0 in both grids.
    for (const QLabel* l : findChildren<QLabel*>())
        labelWidth = std::max(labelWidth, l->sizeHint().width());
    videoGrid->setColumnMinimumWidth(0, labelWidth);
    audioGrid->setColumnMinimumWidth(0, labelWidth);
    top->addWidget(audio);

    auto* buttons = new QHBoxLayout;
    tips_ = toolkit::FlatIconButton(toolkit::Icon(toolkit::kIconTips), 16, QCoreApplication::translate("CVideoClipDlg", "Tips"),
                                    this);
    Name(tips_, IDC_TIPS, QCoreApplication::translate("CVideoClipDlg", "Tips"));
    ok_ = toolkit::FlatButton(QIcon(), QCoreApplication::translate("CVideoClipDlg", "OK"), 0, this);
    ok_->setDefault(true);
    Name(ok_, IDOK, QStringLiteral("OK"));
    buttons->addWidget(preview_);
    buttons->addWidget(tips_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    top->addLayout(buttons);

    // Keyboard order: the times first, the read-only totals and helpers after.
    setTabOrder(videoStart_, videoStop_);
    setTabOrder(videoStop_, audioStart_);
    setTabOrder(audioStart_, audioStop_);
    setTabOrder(audioStop_, ok_);
    setTabOrder(ok_, preview_);
    setTabOrder(preview_, tips_);
    setTabOrder(tips_, videoTotal_);
    setTabOrder(videoTotal_, audioTotal_);

    // The size is at least 220×150 dialog units, grown to the layout's size hint where that is
    // larger, and it is fixed so the user cannot resize the dialog.
    setFixedSize(look::DluSize(220, 150).expandedTo(sizeHint()));

    // Every change of a video time, typed or set, is copied to the audio time.
    connect(videoStart_, &QLineEdit::textChanged, audioStart_, &QLineEdit::setText);
    connect(videoStop_, &QLineEdit::textChanged, audioStop_, &QLineEdit::setText);
    connect(ok_, &QPushButton::clicked, this, &CVideoClipDlg::OnOK);
    connect(preview_, &QToolButton::clicked, this, &CVideoClipDlg::OnPreview);
    connect(tips_, &QToolButton::clicked, this, &CVideoClipDlg::OnTips);
}

// Finds a child by its numeric object name. Returns null when no line edit has that id.
QLineEdit* CVideoClipDlg::Edit(int id) const {
    return findChild<QLineEdit*>(QString::number(id));
}

int CVideoClipDlg::DoModal() {
    OnInitDialog();
    return platform::RunDialog(*this);
}

void CVideoClipDlg::OnInitDialog() {
    videoStart_->setText(QStringLiteral("0"));
    audioStart_->setText(QStringLiteral("0"));
    // Video first: its stop is copied to the audio stop, which the audio
    // file's own length then replaces.
    const QString videoTotal = QString::asprintf("%lf", media_.QueryDuration(videoPath));
    videoTotal_->setText(videoTotal);
    videoStop_->setText(videoTotal);
    const QString audioTotal = QString::asprintf("%lf", media_.QueryDuration(audioPath));
    audioStop_->setText(audioTotal);
    audioTotal_->setText(audioTotal);
    videoStart_->setFocus();
}

// A failed check shows an untranslated message and returns without accepting, so the dialog stays
// open for correction.
void CVideoClipDlg::OnOK() {
    const auto fail = [](const char* text) {
        platform::messages().Show(QString::fromLatin1(text), QString(), platform::Icon::None);
    };
    {
        // Example for the video checks: total 60, start 10, stop 5 passes the first four checks
        // and fails only on stop <= start. Start 60 with total 60 fails the start >= total check.
        const double total = LeadingDecimal(videoTotal_->text());
        const double start = LeadingDecimal(videoStart_->text());
        const double stop = LeadingDecimal(videoStop_->text());
        if (start < 0)
            return fail("The start time of the video clip should be zero or bigger than zero.");
        if (stop <= 0)
            return fail("The stop time of the video clip should be bigger than zero.");
        if (stop > total)
            return fail("The stop time of the video clip can't be bigger than the total time.");
        if (start >= total)
            return fail("The start time of the video clip can't be bigger than the total time.");
        if (stop <= start)
            return fail("The start time of the video clip should be smaller than the stop time.");
        // The typed texts are stored, not the parsed numbers. They are written before the audio
        // group is checked, so an audio failure leaves them set.
        videoStartText = videoStart_->text();
        videoStopText = videoStop_->text();
    }
    const double total = LeadingDecimal(audioTotal_->text());
    const double start = LeadingDecimal(audioStart_->text());
    const double stop = LeadingDecimal(audioStop_->text());
    if (start < 0)
        return fail("The start time of the audio clip should be zero or bigger than zero.");
    if (stop <= 0)
        return fail("The stop time of the audio clip should be bigger than zero.");
    if (stop > total)
        return fail("The stop time of the audio clip can't be bigger than the total time.");
    if (start >= total)
        return fail("The start time of the audio clip can't be bigger than the total time.");
    if (stop <= start)
        return fail("The start time of the audio clip should be smaller than the stop time.");
    audioStartText = audioStart_->text();
    audioStopText = audioStop_->text();
    // Reached only when both groups pass every check.
    accept();
}

// Only the video source is previewed; the shell opens it with whatever handles that file.
void CVideoClipDlg::OnPreview() {
    platform::shell().Open(videoPath);
}

void CVideoClipDlg::OnTips() {
    // The tip points 10 pixels left of the button's right edge and 5 pixels above its bottom,
    // converted to screen coordinates.
    const QPoint anchor = tips_->mapToGlobal(QPoint(tips_->width() - 10, tips_->height() - 5));
    toolkit::ShowBalloonTip(QCoreApplication::translate("CVideoClipDlg", "Splitting Video Tips:"), QCoreApplication::translate("CVideoClipDlg", kTipsText),
                            anchor, tips_);
}
