#pragma once
// The main window's tab control: four tab headers and the four pages below
// them. Pages are created once and only shown or hidden, so each keeps its
// tasks and any running conversion while another tab is showing.

#include <QIcon>
#include <QWidget>

#include <array>

class CStyledTabCtrl;
class QTabBar;

class CPageTabCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDC = 1093;
    static constexpr int kPageCount = 4;

    explicit CPageTabCtrl(QWidget* parent = nullptr);

    void InsertItem(int index, const QString& text, const QIcon& image);
    // Creates the page windows (CD, audio, video, update), shows page 0 and
    // lays them out below the tab headers.
    void CreatePages();
    // The look of the headers and of the frame around the pages, taken by
    // the styled tab bar (SetPaintStyle answers 0 for an unknown style).
    void SetTabBackground(const QColor& c);
    int SetPaintStyle(int style);
    void SetTabLook(bool on, unsigned flags);

    int CurrentPage() const { return current_; }
    QWidget* Page(int i) const { return pages_[i]; }
    QTabBar* TabBar() const;
    CStyledTabCtrl* StyledTabs() const { return bar_; }

    // A press on the tab headers: the tab bar has already moved its selection.
    void OnTabPressed(int focusedTab);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void LayOut();

    CStyledTabCtrl* bar_;
    std::array<QWidget*, kPageCount> pages_{};
    int current_ = 0;
};
