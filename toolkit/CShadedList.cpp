#include "toolkit/CShadedList.h"

#include "toolkit/CShadedScroll.h"
#include "toolkit/CShadedSkin.h"
#include "toolkit/Look.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace toolkit;

namespace {

// Selected rows are drawn as unselected ones in the selected colours, so the
// style never lays its own highlight over them. The keyboard's place is a
// dotted frame of our own for the same reason.
class ShadedRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        QStyleOptionViewItem plain(option);
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (const auto* list = qobject_cast<const CShadedList*>(option.widget);
            list && list->PathColumns().contains(index.column()))
            plain.textElideMode = Qt::ElideLeft;
        if (selected) {
            plain.palette.setColor(QPalette::Text, CShadedList::SelectedText());
            painter->fillRect(option.rect, CShadedList::SelectedBackground());
        }
        QStyledItemDelegate::paint(painter, plain, index);
        if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
            painter->save();
            painter->setPen(QPen(selected ? CShadedList::SelectedText() : look::TaskListText(), 1,
                                 Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
};

// The square where the two bars meet: the vertical track under the corner
// piece.
class ShadedCorner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(rect(), ShadedSkin(kSkinVTrack));
        p.drawPixmap(1, 1, ShadedSkin(kSkinCorner));
    }
};

} // namespace

// ---------------------------------------------------------------------------

CShadedListHeader::CShadedListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Tahoma at 11 pixels, or the look's nearest where it is missing.
    setFont(look::DialogFont());
    setHighlightSections(false);
}

QColor CShadedListHeader::TextColour() {
    return look::TaskListText();
}

QSize CShadedListHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(kHeight);
    return s;
}

void CShadedListHeader::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const QRect all = viewport()->rect();
    p.fillRect(all, look::TaskListBackground());
    p.drawPixmap(all, ShadedSkin(kSkinHeaderStrip));
    // In display order, so each title's left edge piece lies over the
    // previous title's right edge.
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        const QRect r(sectionViewportPosition(logical), 0, sectionSize(logical), all.height());
        if (!r.adjusted(-1, 0, 0, 0).intersects(e->rect()))
            continue;
        p.save();
        paintSection(&p, r, logical);
        p.restore();
    }
}

void CShadedListHeader::paintSection(QPainter* p, const QRect& r, int logicalIndex) const {
    int firstVisual = 0;
    while (firstVisual < count() && isSectionHidden(this->logicalIndex(firstVisual)))
        ++firstVisual;
    const bool first = visualIndex(logicalIndex) == firstVisual;
    p->drawPixmap(r, ShadedSkin(kSkinHeaderStrip));
    p->drawPixmap(QRect(first ? r.left() : r.left() - 1, r.top(), 2, r.height()),
                  ShadedSkin(kSkinHeaderLeft));
    p->drawPixmap(QRect(r.right() - 1, r.top(), 2, r.height()), ShadedSkin(kSkinHeaderRight));
    const QString title =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                : QString();
    const QRect text = r.adjusted(2, 0, -2, 0);
    p->setFont(font());
    p->setPen(TextColour());
    p->drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                p->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
}

// ---------------------------------------------------------------------------

CShadedList::CShadedList(QWidget* parent) : QTreeWidget(parent) {
    setItemDelegate(new ShadedRows(this));
    KeepSelectionColours();
}

QColor CShadedList::SelectedText() {
    return QColor(229, 229, 229);
}

QColor CShadedList::SelectedBackground() {
    return QColor(115, 123, 165);
}

void CShadedList::AttachScrollBars() {
    if (vbar_)
        return;

    // The new header takes over the old one's columns as the user sees them.
    QHeaderView* old = header();
    const bool movable = old->sectionsMovable();
    const bool firstMovable = old->isFirstSectionMovable();
    const bool stretchLast = old->stretchLastSection();
    QList<int> sizes, order;
    for (int i = 0; i < old->count(); ++i) {
        sizes << old->sectionSize(i);
        order << old->logicalIndex(i);
    }
    header_ = new CShadedListHeader(this);
    setHeader(header_);
    header_->setSectionsMovable(movable);
    header_->setFirstSectionMovable(firstMovable);
    header_->setStretchLastSection(stretchLast);
    for (int i = 0; i < sizes.size() && i < header_->count(); ++i)
        header_->resizeSection(i, sizes[i]);
    for (int visual = 0; visual < order.size() && visual < header_->count(); ++visual)
        header_->moveSection(header_->visualIndex(order[visual]), visual);

    // Rows scroll a whole row at a time, columns by pixels.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    vbar_ = new CShadedVScroll;
    hbar_ = new CShadedHScroll;
    setVerticalScrollBar(vbar_);
    setHorizontalScrollBar(hbar_);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCornerWidget(new ShadedCorner);
    setFrameShape(QFrame::NoFrame);
    UpdateBars();
}

void CShadedList::UpdateBars() {
    if (vbar_)
        vbar_->UpdateThumb();
    if (hbar_)
        hbar_->UpdateThumb();
}

void CShadedList::KeepSelectionColours() {
    // Whatever else draws a selection (the row panel of some styles) draws
    // it in the same colours, focused or not.
    QPalette p = palette();
    const auto same = [&p](QPalette::ColorGroup g) {
        return p.color(g, QPalette::Highlight) == SelectedBackground() &&
               p.color(g, QPalette::HighlightedText) == SelectedText();
    };
    if (same(QPalette::Active) && same(QPalette::Inactive))
        return;
    p.setColor(QPalette::Highlight, SelectedBackground());
    p.setColor(QPalette::HighlightedText, SelectedText());
    setPalette(p);
}

void CShadedList::paintEvent(QPaintEvent* e) {
    QTreeWidget::paintEvent(e);
    UpdateBars();
}

void CShadedList::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Delete:
        if (!selectedItems().isEmpty())
            emit RemoveRequested();
        e->accept();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Opens the first selected row as a double-click does; never passed
        // on to the page or the window around it.
        if (const QList<QTreeWidgetItem*> selected = selectedItems(); !selected.isEmpty())
            emit itemDoubleClicked(selected.first(), 0);
        e->accept();
        break;
    default:
        QTreeWidget::keyPressEvent(e);
        break;
    }
    UpdateBars();
}

void CShadedList::keyReleaseEvent(QKeyEvent* e) {
    QTreeWidget::keyReleaseEvent(e);
    UpdateBars();
}

void CShadedList::wheelEvent(QWheelEvent* e) {
    QTreeWidget::wheelEvent(e);
    UpdateBars();
}

void CShadedList::changeEvent(QEvent* e) {
    QTreeWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        KeepSelectionColours();
}
