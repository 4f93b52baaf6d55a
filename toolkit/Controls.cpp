#include "Controls.h"

#include "BCMenu.h"
#include "CFlatButton.h"
#include "CFlatCombo.h"
#include "CFramedEdit.h"
#include "CSegmentBar.h"
#include "CShadedList.h"
#include "CStyledTabCtrl.h"
#include "Look.h"
#include "Services.h"

#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

namespace toolkit {

namespace {

// Only a group box's caption is bold: the controls put inside it keep the
// font of the window around it.
class PlainChildren : public QObject {
public:
    explicit PlainChildren(QWidget* box) : QObject(box), box_(box) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::ChildAdded) {
            auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            if (child && box_->parentWidget())
                child->setFont(box_->parentWidget()->font());
        }
        return false;
    }

private:
    QWidget* box_;
};

} // namespace

QGroupBox* GroupBox(const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    QPalette p = g->palette();
    p.setColor(QPalette::WindowText, look::GroupCaptionColour());
    p.setColor(QPalette::Text, look::GroupCaptionColour());
    p.setColor(QPalette::Window, look::PageColour());
    g->setPalette(p);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    g->installEventFilter(new PlainChildren(g));
    return g;
}

QTreeWidget* TaskList(const QStringList& headers, const QList<int>& columnWidths, QWidget* parent) {
    auto* list = new CShadedList(parent);
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsMovable(true);
    list->header()->setStretchLastSection(false);
    for (int i = 0; i < columnWidths.size(); ++i)
        list->setColumnWidth(i, columnWidths[i]);
    QPalette p = list->palette();
    p.setColor(QPalette::Base, look::TaskListBackground());
    p.setColor(QPalette::Text, look::TaskListText());
    list->setPalette(p);
    list->setFont(look::TaskListFont());
    list->AttachScrollBars();
    return list;
}

QProgressBar* SegmentBar(QWidget* parent) {
    auto* bar = new CSegmentBar(10, 0, parent);
    bar->SetMode(CSegmentBar::kProgress);
    bar->SetSegmentCount(20);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

QPushButton* FlatButton(const QIcon& icon, const QString& text, int iconSize, QWidget* parent) {
    auto* b = new CFlatButton(text, parent);
    b->setIcon(icon);
    if (iconSize > 0)
        b->setIconSize(QSize(iconSize, iconSize));
    return b;
}

QToolButton* FlatIconButton(const QIcon& icon, int iconSize, const QString& tip, QWidget* parent) {
    auto* b = new CFlatToolButton(parent);
    b->setIcon(icon);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolTip(tip);
    return b;
}

CFlatToolButton* FlatMenuButton(const QIcon& icon, const QString& text, int iconSize, BCMenu* menu,
                                QWidget* parent) {
    auto* b = new CFlatToolButton(parent);
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->SetDropMenu(menu);
    return b;
}

QComboBox* FlatCombo(QWidget* parent) {
    return new CFlatCombo(parent);
}

QLineEdit* FramedEdit(QWidget* parent) {
    return new CFramedEdit(parent);
}

QPushButton* SkinnedButton(const QString& text, QWidget* parent) {
    return new QPushButton(text, parent);
}

QLabel* LinkLabel(const QString& text, const QString& address, bool linkOn, QWidget* parent) {
    auto* l = new QLabel(parent);
    if (linkOn) {
        l->setTextFormat(Qt::RichText);
        l->setText(
            QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                .arg(address.toHtmlEscaped(), look::LinkColour().name(), text.toHtmlEscaped()));
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        l->setToolTip(address);
        QObject::connect(l, &QLabel::linkActivated, l,
                         [](const QString& link) { platform::shell().Open(link); });
    } else {
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
    }
    return l;
}

QLabel* GradientCaption(QWidget* parent) {
    auto* banner = new QLabel(parent);
    banner->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 %2, stop:1 %3); }")
            .arg(look::BannerTextColour().name(), look::BannerStartColour().name(),
                 look::BannerEndColour().name()));
    return banner;
}

CStyledTabCtrl* StyledTabBar(QWidget* parent) {
    auto* bar = new CStyledTabCtrl(parent);
    bar->setDrawBase(true);
    bar->setExpanding(false);
    return bar;
}

void ShowBalloonTip(const QString& title, const QString& content, const QPoint& anchor,
                    QWidget* owner) {
    QToolTip::showText(
        anchor,
        QStringLiteral("<b>%1</b><br>%2")
            .arg(title.toHtmlEscaped(),
                 content.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))),
        owner);
}

} // namespace toolkit
