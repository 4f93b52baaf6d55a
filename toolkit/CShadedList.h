#pragma once
// The task list of the audio and video pages: a report list in dark colours
// with a skinned column header and skinned scroll bars of its own. Selected
// rows show light grey text on a grey-blue band, never the style's own
// highlight, whether or not the list has the focus; while it has the focus,
// a dotted frame marks the current row's cell where the keyboard acts.
//
// Keys: the arrows move the selection as in any list; Delete asks for the
// selected rows to be removed (RemoveRequested, which the task page ties to
// its Remove button); Enter opens the first selected row as a double-click
// does (itemDoubleClicked). Rows are read by assistive technology as the
// stock list's are.

#include <QHeaderView>
#include <QTreeWidget>

class CShadedVScroll;
class CShadedHScroll;

// The column header: one skinned strip, each title between its edge pieces,
// centred in a small Tahoma and cut with an ellipsis when too long.
class CShadedListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CShadedListHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static constexpr int kHeight = 16;
    static QColor TextColour();

protected:
    void paintEvent(QPaintEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class CShadedList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CShadedList(QWidget* parent = nullptr);

    // Puts the skinned header and the two skinned bars in place of the
    // stock ones; the header keeps its columns, widths and order. Once only.
    void AttachScrollBars();

    CShadedListHeader* ShadedHeader() const { return header_; }
    CShadedVScroll* VScroll() const { return vbar_; }
    CShadedHScroll* HScroll() const { return hbar_; }

    static QColor SelectedText();
    static QColor SelectedBackground();

    // The columns that show paths: cut on the left where they do not fit,
    // so that the file's name stays in view.
    void SetPathColumns(const QList<int>& columns) { pathColumns_ = columns; }
    const QList<int>& PathColumns() const { return pathColumns_; }

signals:
    // Delete was pressed with rows selected.
    void RemoveRequested();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void UpdateBars();
    void KeepSelectionColours();

    CShadedListHeader* header_ = nullptr;
    CShadedVScroll* vbar_ = nullptr;
    CShadedHScroll* hbar_ = nullptr;
    QList<int> pathColumns_;
};
