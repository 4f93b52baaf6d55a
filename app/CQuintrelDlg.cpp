#include "app/CQuintrelDlg.h"

#include "app/CPageTabCtrl.h"
#include "app/Resources.h"
#include "toolkit/Controls.h"
#include "toolkit/Look.h"

#include "audio/CAudioPage.h"
#include "cdpage/CCDPage.h"
#include "platform/Services.h"
#include "video/CVideoPage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>

const char* const CQuintrelDlg::kTabTexts[4] = {"CD to MP3/OGG", "Audio Converter",
                                                "Video Converter", "Update"};
const char* const CQuintrelDlg::kOpeningText = "International advanced conversion engines!";
const char* const CQuintrelDlg::kSlogans[3] = {"Support many kinds of CPU instruction sets!",
                                               "Powerful, all-in-one, multimedia converter!",
                                               "Excellent image and sound quality!"};

CQuintrelDlg::CQuintrelDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Quintrel"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    banner_ = toolkit::GradientCaption(this);
    banner_->setObjectName(QString::number(IDC_BANNER));
    banner_->setGeometry(QRect(QPoint(0, 0), look::DluSize(333, 22)));
    tabs_ = new CPageTabCtrl(this);
    tabs_->setGeometry(QRect(QPoint(look::DluX(2), look::DluY(22)), look::DluSize(330, 234)));
    setFixedSize(look::DluSize(333, 258));

    OnInitDialog();
}

void CQuintrelDlg::OnInitDialog() {
    const QIcon icon = resources::AppIcon();
    setWindowIcon(icon);

    // Tab images come from one strip; without it the tabs show text only.
    const QList<QIcon> images = resources::TabImages();
    for (int i = 0; i < CPageTabCtrl::kPageCount; ++i)
        tabs_->InsertItem(i, QString::fromLatin1(kTabTexts[i]),
                          i < images.size() ? images[i] : QIcon());
    tabs_->CreatePages();

    tabs_->SetTabBackground(look::TabBackground());
    tabs_->SetPaintStyle(look::kTabPaintStyle);
    tabs_->SetTabLook(true, look::kTabLook);
    tabs_->update();

    bannerFont_ = look::BannerFont();
    banner_->SetColours(look::BannerStartColour(), look::BannerEndColour());
    banner_->SetTextColour(look::BannerTextColour());
    banner_->SetCentred(true);
    banner_->SetCaptionFont(&bannerFont_);
    SetCaption(QString::fromLatin1(kOpeningText));

    sloganTimer_.setInterval(kSloganPeriodMs);
    connect(&sloganTimer_, &QTimer::timeout, this, [this] { OnTimer(kSloganTimer); });
    sloganTimer_.start();
}

void CQuintrelDlg::SetCaption(const QString& text) {
    banner_->SetCaption(text);
    banner_->setAccessibleName(text);
}

void CQuintrelDlg::OnTimer(int id) {
    if (id != kSloganTimer)
        return;
    banner_->SetCaptionFont(&bannerFont_);
    SetCaption(QString::fromLatin1(kSlogans[sloganCounter_]));
    banner_->SetCentred(true);
    if (++sloganCounter_ > 2)
        sloganCounter_ = 0;
}

bool CQuintrelDlg::ShowPageByTabText(const QString& text) {
    QTabBar* bar = tabs_->TabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) == text) {
            bar->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void CQuintrelDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool CQuintrelDlg::IsBusy() const {
    for (int i = 0; i < CPageTabCtrl::kPageCount; ++i) {
        QWidget* page = tabs_->Page(i);
        if (auto* audio = qobject_cast<CAudioPage*>(page); audio && audio->IsRunning())
            return true;
        if (auto* video = qobject_cast<CVideoPage*>(page); video && video->IsRunning())
            return true;
        if (auto* cd = qobject_cast<CCDPage*>(page); cd && cd->IsRunning())
            return true;
    }
    return false;
}

void CQuintrelDlg::reject() {
    if (IsBusy()) {
        if (platform::messages().Show(QStringLiteral("A conversion is running. Stop it and quit?"),
                                      QString(), platform::Icon::Question,
                                      platform::Buttons::YesNo) != platform::IDYES)
            return;
        for (int i = 0; i < CPageTabCtrl::kPageCount; ++i) {
            QWidget* page = tabs_->Page(i);
            if (auto* audio = qobject_cast<CAudioPage*>(page))
                audio->StopForQuit();
            else if (auto* video = qobject_cast<CVideoPage*>(page))
                video->StopForQuit();
            else if (auto* cd = qobject_cast<CCDPage*>(page))
                cd->StopForQuit();
        }
    }
    QDialog::reject();
}
