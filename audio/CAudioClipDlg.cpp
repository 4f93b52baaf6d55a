/*
 * Shows the split dialog for one source file, asking the media control for the file's duration to
 * fill the total, start and stop fields, and on OK checks the times before accepting. sourcePath
 * must be set before DoModal, because OnInitDialog queries that path. After acceptance, startText
 * and stopText hold the start and stop fields' raw text for the caller to read. Preview opens the
 * source through the platform shell, and Tips shows a balloon next to its own button.
 */
#include "audio/CAudioClipDlg.h"
#include "platform/widgets/DialogRunner.h"

#include "batch/Numbers.h"
#include "platform/Services.h"
#include "toolkit/Controls.h"
#include "toolkit/Icons.h"
#include "toolkit/Look.h"
#include "wrappers/CFennick.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// Gives a widget its numeric control id as object name, so it can be found by id with findChild,
// and a readable name for accessibility tools.
void Name(QWidget* w, int id, const QString& accessible) {
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
}

} // namespace

CAudioClipDlg::CAudioClipDlg(CFennick& media, QWidget* parent) : QDialog(parent), media_(media) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QCoreApplication::translate("CAudioClipDlg", "Split Audio"));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    total_ = toolkit::FramedEdit(this);
    // Read-only: it shows the duration for reference, and OnOK reads it back as the upper bound
    // for both times.
    total_->setReadOnly(true);
    Name(total_, IDC_TOTAL, QCoreApplication::translate("CAudioClipDlg", "Total time (seconds)"));
    start_ = toolkit::FramedEdit(this);
    Name(start_, IDC_START, QCoreApplication::translate("CAudioClipDlg", "Start time (seconds)"));
    stop_ = toolkit::FramedEdit(this);
    Name(stop_, IDC_STOP, QCoreApplication::translate("CAudioClipDlg", "Stop time (seconds)"));
    preview_ = toolkit::FlatIconButton(toolkit::Icon(toolkit::kIconPreview), 16,
                                       QCoreApplication::translate("CAudioClipDlg", "Preview"), this);
    Name(preview_, IDC_PREVIEW, QCoreApplication::translate("CAudioClipDlg", "Preview"));
    tips_ = toolkit::FlatIconButton(toolkit::Icon(toolkit::kIconTips), 16, QCoreApplication::translate("CAudioClipDlg", "Tips"),
                                    this);
    Name(tips_, IDC_TIPS, QCoreApplication::translate("CAudioClipDlg", "Tips"));
    ok_ = toolkit::FlatButton(QIcon(), QStringLiteral("OK"), 0, this);
    // Default button, so Enter in any field runs OnOK.
    ok_->setDefault(true);
    Name(ok_, IDOK, QStringLiteral("OK"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QCoreApplication::translate("CAudioClipDlg", "Total time (seconds):"), this), 0, 0);
    grid->addWidget(total_, 0, 1);
    grid->addWidget(preview_, 0, 2);
    grid->addWidget(new QLabel(QCoreApplication::translate("CAudioClipDlg", "Start time (seconds):"), this), 1, 0);
    grid->addWidget(start_, 1, 1);
    grid->addWidget(tips_, 1, 2);
    grid->addWidget(new QLabel(QCoreApplication::translate("CAudioClipDlg", "Stop time (seconds):"), this), 2, 0);
    grid->addWidget(stop_, 2, 1);
    // OK spans columns 1 and 2 of the last row, right-aligned so it ends under the icon column.
    grid->addWidget(ok_, 3, 1, 1, 2, Qt::AlignRight);
    // At least 200×80 dialog units, grown to the layout's size hint when the contents need more,
    // and then fixed.
    setFixedSize(look::DluSize(200, 80).expandedTo(sizeHint()));

    connect(ok_, &QPushButton::clicked, this, &CAudioClipDlg::OnOK);
    connect(preview_, &QToolButton::clicked, this, &CAudioClipDlg::OnPreview);
    connect(tips_, &QToolButton::clicked, this, &CAudioClipDlg::OnTips);
}

int CAudioClipDlg::DoModal() {
    // Fills the fields before the event loop starts, so the dialog opens with values; the return
    // value is RunDialog's result.
    OnInitDialog();
    return platform::RunDialog(*this);
}

void CAudioClipDlg::OnInitDialog() {
    start_->setText(QStringLiteral("0"));
    // %lf prints six decimals, so a 12.5 s file shows "12.500000". Stop starts equal to total, so
    // pressing OK at once keeps the whole file.
    const QString total = QString::asprintf("%lf", media_.QueryDuration(sourcePath));
    total_->setText(total);
    stop_->setText(total);
}

void CAudioClipDlg::OnOK() {
    const double total = LeadingDecimal(total_->text());
    const double start = LeadingDecimal(start_->text());
    const double stop = LeadingDecimal(stop_->text());
    QString problem;
    // Checks run in order and only the first failure is reported. With total 120, start 10 and
    // stop 130, the third check fails. With start 120 and stop 120, the stop checks pass and total
    // <= start fails.
    if (start < 0)
        problem =
            QCoreApplication::translate("CAudioClipDlg", "The start time of the audio clip should be zero or bigger than zero.");
    else if (stop <= 0)
        problem = QCoreApplication::translate("CAudioClipDlg", "The stop time of the audio clip should be bigger than zero.");
    else if (total < stop)
        problem =
            QCoreApplication::translate("CAudioClipDlg", "The stop time of the audio clip can't be bigger than the total time.");
    else if (total <= start)
        problem =
            QCoreApplication::translate("CAudioClipDlg", "The start time of the audio clip can't be bigger than the total time.");
    else if (stop <= start)
        problem = QStringLiteral(
            "The start time of the audio clip should be smaller than the stop time.");
    // On a failure the dialog stays open and startText and stopText keep their previous values.
    if (!problem.isEmpty()) {
        platform::messages().Show(problem, QString(), platform::Icon::None);
        return;
    }
    // The raw field text is handed back, not the parsed numbers.
    startText = start_->text();
    stopText = stop_->text();
    accept();
}

void CAudioClipDlg::OnPreview() {
    platform::shell().Open(sourcePath);
}

void CAudioClipDlg::OnTips() {
    // Anchors the balloon 10 px in from the button's right edge and 5 px above its bottom, in
    // screen coordinates.
    const QPoint anchor = tips_->mapToGlobal(QPoint(tips_->width() - 10, tips_->height() - 5));
    toolkit::ShowBalloonTip(QCoreApplication::translate("CAudioClipDlg", "Splitting Audio Tips:"),
                            QCoreApplication::translate("CAudioClipDlg", "If you don't want to split the audio, just press 'OK' "
                                           "button to continue."),
                            anchor, tips_);
}
