// The shaded task list: its skinned header and scroll bars read back by
// pixels against the skin bitmaps at the positions the bars' geometry gives,
// the bars driven by real mouse events, the selection colours, the keys the
// task pages rely on and what assistive technology reads.

#include "toolkit/CShadedList.h"
#include "toolkit/CShadedScroll.h"
#include "toolkit/CShadedSkin.h"
#include "toolkit/Controls.h"
#include "toolkit/Look.h"
#include "toolkit/MenuResources.h"
#include "toolkit/TaskPage.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace toolkit;

namespace {

QImage Grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
std::string Name(const QColor& c) {
    return c.name().toStdString();
}
QColor SkinAt(int id, int x, int y) {
    return ShadedSkin(id).toImage().pixelColor(x, y);
}
#define EXPECT_COLOUR(img, x, y, colour)                                                           \
    EXPECT_EQ(Name((img).pixelColor(x, y)), Name(colour)) << "at " << (x) << "," << (y)

// A shown task list of the audio page's columns (470 pixels wide in all)
// holding rows rows.
std::unique_ptr<CShadedList> MakeList(int rows, QSize size) {
    QTreeWidget* made =
        TaskList({QStringLiteral("Source Audio"), QStringLiteral("From"), QStringLiteral("To")},
                 {370, 50, 50}, nullptr);
    std::unique_ptr<CShadedList> list(qobject_cast<CShadedList*>(made));
    EXPECT_TRUE(list);
    for (int i = 0; i < rows; ++i)
        AppendRow(list.get(),
                  {QStringLiteral("/music/track %1.flac").arg(i), QStringLiteral("FLAC"),
                   QStringLiteral("MP3")},
                  i);
    list->resize(size);
    list->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->doItemsLayout();
    QApplication::processEvents();
    return list;
}

int TopRow(CShadedList* list) {
    return list->indexAt(QPoint(2, 2)).row();
}

// The vertical bar's arrow and thumb positions along its height h.
int ThumbTopFor(int h, int value, int limit) {
    return 36 + (h - 87) * value / limit;
}

} // namespace

// Both bars are 12 pixels thick and stand where the stock bars stood; the
// thumb goes where the scroll position puts it, also after the wheel; the
// pieces are the skin's pixels at their places.
TEST(ShadedList, BarsAndThumbsFollowTheScrollPosition) {
    auto list = MakeList(60, QSize(300, 220));
    CShadedVScroll* v = list->VScroll();
    CShadedHScroll* hbar = list->HScroll();
    ASSERT_TRUE(v && hbar);
    EXPECT_EQ(list->verticalScrollBar(), v);
    EXPECT_EQ(list->horizontalScrollBar(), hbar);
    EXPECT_EQ(v->width(), 12);
    EXPECT_EQ(hbar->height(), 12);
    EXPECT_EQ(v->mapTo(list.get(), QPoint(0, 0)), QPoint(300 - 12, 0));
    EXPECT_EQ(hbar->mapTo(list.get(), QPoint(0, 0)), QPoint(0, 220 - 12));
    const int h = v->height();
    const int limit = v->maximum();
    ASSERT_GT(limit, 10);

    for (int value : {0, 1, limit / 3, limit - 1, limit}) {
        SCOPED_TRACE(value);
        v->setValue(value);
        EXPECT_EQ(TopRow(list.get()), value);
        const int top = ThumbTopFor(h, value, limit);
        EXPECT_EQ(v->ThumbPos(), top);
        const QImage img = Grab(v);
        for (int y : {0, 5, 10})
            EXPECT_COLOUR(img, 6, y, SkinAt(kSkinTopCap, 6, y));
        for (int y : {1, 13, 24})
            EXPECT_COLOUR(img, 6, top + y, SkinAt(kSkinVThumb, 6, y));
        EXPECT_COLOUR(img, 6, 20, SkinAt(kSkinUpArrow, 6, 9));
        EXPECT_COLOUR(img, 6, h - 26 + 9, SkinAt(kSkinDownArrow, 6, 9));
        // The track shows above and below the thumb where there is room.
        if (top - 3 > 37) {
            EXPECT_COLOUR(img, 6, top - 3, SkinAt(kSkinVTrack, 6, 0));
        }
        if (top + 29 < h - 26) {
            EXPECT_COLOUR(img, 6, top + 29, SkinAt(kSkinVTrack, 6, 0));
        }
    }
    EXPECT_EQ(v->ThumbPos(), h - 51); // at the end: one pixel over the down arrow at most
    EXPECT_LE(v->ThumbRect().bottom(), v->MoreArrow().top());

    // The wheel scrolls the list and the thumb comes along.
    v->setValue(0);
    QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    ASSERT_GT(v->value(), 0);
    EXPECT_EQ(TopRow(list.get()), v->value());
    EXPECT_EQ(v->ThumbPos(), ThumbTopFor(h, v->value(), limit));

    // Horizontally, pixels: 470 wide content in 288 pixels of view.
    const int w = hbar->width();
    const int hlimit = hbar->maximum();
    EXPECT_EQ(hlimit, 470 - (300 - 12));
    for (int value : {0, hlimit / 2, hlimit}) {
        SCOPED_TRACE(value);
        hbar->setValue(value);
        const int left = 25 + (w - 76) * value / hlimit;
        EXPECT_EQ(hbar->ThumbPos(), left);
        const QImage img = Grab(hbar);
        for (int x : {1, 13, 24})
            EXPECT_COLOUR(img, left + x, 6, SkinAt(kSkinHThumb, x, 6));
        EXPECT_COLOUR(img, 9, 6, SkinAt(kSkinLeftArrow, 9, 6));
        EXPECT_COLOUR(img, w - 26 + 9, 6, SkinAt(kSkinRightArrow, 9, 6));
    }
    EXPECT_EQ(list->header()->sectionViewportPosition(0), -hlimit);
    // The corner square between them.
    const QImage whole = Grab(list.get());
    EXPECT_COLOUR(whole, 300 - 12 + 1 + 5, 220 - 12 + 1 + 5, SkinAt(kSkinCorner, 5, 5));
}

// One line per arrow click, a page per click on the track on either side
// of the thumb, and the horizontal bar alike.
TEST(ShadedList, ArrowClicksMoveALineAndTrackClicksAPage) {
    auto list = MakeList(60, QSize(300, 220));
    CShadedVScroll* v = list->VScroll();
    const int h = v->height();
    const int page = v->pageStep();
    ASSERT_GT(page, 2);

    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, h - 13)); // down arrow
    EXPECT_EQ(TopRow(list.get()), 1);
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, h - 13));
    EXPECT_EQ(TopRow(list.get()), 2);
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, 20)); // up arrow
    EXPECT_EQ(TopRow(list.get()), 1);
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, 5)); // the cap above: a page up
    EXPECT_EQ(TopRow(list.get()), 0);

    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, h - 40)); // track below the thumb
    EXPECT_EQ(TopRow(list.get()), page);
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, h - 40));
    EXPECT_EQ(TopRow(list.get()), 2 * page);
    const int thumb = v->ThumbPos();
    EXPECT_EQ(thumb, ThumbTopFor(h, 2 * page, v->maximum()));
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, thumb - 2)); // above it
    EXPECT_EQ(TopRow(list.get()), page);
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, v->ThumbPos() + 13)); // on it: nothing
    EXPECT_EQ(TopRow(list.get()), page);

    CShadedHScroll* hbar = list->HScroll();
    const int w = hbar->width();
    QTest::mouseClick(hbar, Qt::LeftButton, {}, QPoint(w - 13, 6));
    EXPECT_EQ(hbar->value(), hbar->singleStep());
    QTest::mouseClick(hbar, Qt::LeftButton, {}, QPoint(13, 6));
    EXPECT_EQ(hbar->value(), 0);
    QTest::mouseClick(hbar, Qt::LeftButton, {}, QPoint(w - 30, 6));
    EXPECT_EQ(hbar->value(), std::min(hbar->pageStep(), hbar->maximum()));
}

// Held down, an arrow waits a quarter of a second, then scrolls a line
// every 50 ms, and once more when let go.
TEST(ShadedList, HeldArrowRepeatsAfterTheDelay) {
    auto list = MakeList(200, QSize(300, 220));
    CShadedVScroll* v = list->VScroll();
    const QPoint down(6, v->height() - 13);
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(v, Qt::LeftButton, {}, down);
    QTest::qWait(150);
    if (clock.elapsed() < 240) { // unless the machine stalled the test itself
        EXPECT_EQ(v->value(), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(v->value() >= 4, 5000);
    const int before = v->value();
    QTest::mouseRelease(v, Qt::LeftButton, {}, down);
    EXPECT_EQ(v->value(), before + 1);
    QTest::qWait(150); // the repeat stopped with the release
    EXPECT_EQ(v->value(), before + 1);
    EXPECT_EQ(TopRow(list.get()), before + 1);
}

// Dragging the thumb scrolls with it; dragged past the end, the list shows
// its last rows and the thumb stays inside the track.
TEST(ShadedList, DraggingTheThumbToTheEndShowsTheLastRows) {
    auto list = MakeList(60, QSize(300, 220));
    CShadedVScroll* v = list->VScroll();
    const int h = v->height();
    const int limit = v->maximum();
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(6, 36 + 13));
    const int middle = (36 + h - 51) / 2;
    QTest::mouseMove(v, QPoint(6, middle + 13));
    EXPECT_EQ(v->ThumbPos(), middle);
    EXPECT_EQ(v->value(), (middle - 36) * limit / (h - 87));
    QTest::mouseMove(v, QPoint(6, h + 40));
    EXPECT_EQ(v->ThumbPos(), h - 51);
    EXPECT_EQ(v->value(), limit);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(6, h + 40));
    EXPECT_EQ(v->value(), limit); // no page on letting go
    EXPECT_EQ(v->ThumbPos(), h - 51);
    QTreeWidgetItem* last = list->topLevelItem(59);
    const QRect lastRect = list->visualItemRect(last);
    EXPECT_GE(lastRect.top(), 0);
    EXPECT_LT(lastRect.bottom(), list->viewport()->height());
    // Back to the top past the start.
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(6, h - 51 + 13));
    QTest::mouseMove(v, QPoint(6, -30));
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(6, -30));
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(v->ThumbPos(), 36);

    CShadedHScroll* hbar = list->HScroll();
    const int w = hbar->width();
    QTest::mousePress(hbar, Qt::LeftButton, {}, QPoint(25 + 13, 6));
    QTest::mouseMove(hbar, QPoint(w + 40, 6));
    QTest::mouseRelease(hbar, Qt::LeftButton, {}, QPoint(w + 40, 6));
    EXPECT_EQ(hbar->value(), hbar->maximum());
    EXPECT_EQ(hbar->ThumbPos(), w - 51);
}

// A list that fits shows no thumbs; the arrows still answer.
TEST(ShadedList, NoThumbWhenEverythingFits) {
    auto list = MakeList(3, QSize(600, 220));
    CShadedVScroll* v = list->VScroll();
    CShadedHScroll* hbar = list->HScroll();
    EXPECT_FALSE(v->HasThumb());
    EXPECT_FALSE(hbar->HasThumb());
    const QImage vi = Grab(v);
    for (int y = 37; y < v->height() - 26; y += 3)
        EXPECT_COLOUR(vi, 6, y, SkinAt(kSkinVTrack, 6, 0));
    const QImage hi = Grab(hbar);
    for (int x = 26; x < hbar->width() - 26; x += 7)
        EXPECT_COLOUR(hi, x, 6, SkinAt(kSkinHTrack, 0, 6));
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, v->height() - 13));
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(6, 60));
    EXPECT_EQ(TopRow(list.get()), 0);
    // Rows added beyond the view bring the thumb.
    for (int i = 0; i < 40; ++i)
        AppendRow(list.get(), {QStringLiteral("/more/%1.wav").arg(i)}, 3 + i);
    QApplication::processEvents();
    EXPECT_TRUE(v->HasThumb());
    EXPECT_COLOUR(Grab(v), 6, 36 + 13, SkinAt(kSkinVThumb, 6, 13));
}

// Selected rows: light grey text on the grey-blue band, focused or not; the
// style's own highlight never shows, even when the palette is set anew.
TEST(ShadedList, SelectedRowsUseTheirOwnColours) {
    auto list = MakeList(4, QSize(600, 200));
    const QColor styleHighlight = QApplication::palette().color(QPalette::Highlight);
    list->selectionModel()->setCurrentIndex(list->model()->index(2, 0),
                                            QItemSelectionModel::NoUpdate);
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    QPalette p = list->palette();
    p.setColor(QPalette::Highlight, Qt::red); // as a page might set it unaware
    list->setPalette(p);

    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        if (focused) {
            list->activateWindow();
            list->setFocus();
        } else {
            list->clearFocus();
        }
        QApplication::processEvents();
        const QImage img = Grab(list->viewport());
        for (int row = 0; row < 4; ++row) {
            const QRect r = list->visualItemRect(list->topLevelItem(row));
            const bool selected = row == 1 || row == 3;
            // Beyond each column's text: the band, in every column.
            for (int x : {300, 400, 460})
                EXPECT_COLOUR(img, x, r.center().y(),
                              selected ? CShadedList::SelectedBackground() : QColor(76, 85, 118));
            bool text = false;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = 0; x < 470; ++x) {
                    const QColor c = img.pixelColor(x, y);
                    ASSERT_NE(Name(c), Name(styleHighlight)) << x << "," << y;
                    ASSERT_NE(Name(c), Name(QColor(Qt::red))) << x << "," << y;
                    text = text ||
                           c == (selected ? CShadedList::SelectedText() : QColor(222, 222, 222));
                }
            EXPECT_TRUE(text) << "row " << row;
            // The current row's cell is framed while the list has the focus.
            int dots = 0;
            for (int x = 0; x < 30; ++x)
                dots += img.pixelColor(x, r.top()) == QColor(222, 222, 222);
            EXPECT_EQ(dots > 5, focused && row == 2) << dots;
        }
    }
}

// The header: the strip, the first title's left edge piece, each title's
// right edge, the next title's left piece one pixel over it, in the order
// shown; titles in the header's light text.
TEST(ShadedList, HeaderDrawsItsPiecesInDisplayOrder) {
    auto list = MakeList(2, QSize(600, 200));
    CShadedListHeader* header = list->ShadedHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(list->header(), header);
    EXPECT_EQ(header->height(), CShadedListHeader::kHeight);
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_EQ(header->sectionSize(0), 370);
    EXPECT_EQ(header->sectionSize(2), 50);

    // The strip stretched over the header's height, as drawn on its own.
    QImage strip(1, CShadedListHeader::kHeight, QImage::Format_RGB32);
    {
        QPainter sp(&strip);
        sp.drawPixmap(strip.rect(), ShadedSkin(kSkinHeaderStrip));
    }
    const auto edges = [&](const QImage& img, int left, int width, bool first) {
        const int y = 8;
        EXPECT_COLOUR(img, first ? left : left - 1, y, SkinAt(kSkinHeaderLeft, 0, 0));
        EXPECT_COLOUR(img, first ? left + 1 : left, y, SkinAt(kSkinHeaderLeft, 1, 0));
        EXPECT_COLOUR(img, left + width - 2, y, SkinAt(kSkinHeaderRight, 0, 0));
    };
    QImage img = Grab(header);
    edges(img, 0, 370, true);
    edges(img, 370, 50, false);
    edges(img, 420, 50, false);
    EXPECT_COLOUR(img, 469, 8, SkinAt(kSkinHeaderRight, 1, 0));
    for (int y : {0, 3, 8, 15})
        EXPECT_COLOUR(img, 520, y, strip.pixelColor(0, y));
    const auto hasText = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixelColor(x, y).red() > 170) // the light titles on the dark strip
                    return true;
        return false;
    };
    EXPECT_TRUE(hasText(QRect(372, 0, 46, 16))); // "From", centred
    EXPECT_FALSE(hasText(QRect(372, 0, 8, 16))); // not at its left
    EXPECT_FALSE(hasText(QRect(2, 0, 100, 16))); // "Source Audio" centred in 370
    EXPECT_TRUE(hasText(QRect(140, 0, 90, 16)));

    // "To" moved first: its left piece at 0, the others follow it.
    header->moveSection(2, 0);
    img = Grab(header);
    edges(img, 0, 50, true);
    edges(img, 50, 370, false);
    edges(img, 420, 50, false);
}

// The keys the pages rely on: arrows move the selection, Delete does what
// Remove does (nothing while Remove is disabled).
TEST(ShadedList, KeysMoveTheSelectionAndRemove) {
    QWidget page;
    TaskPageSetup setup;
    setup.headers = {QStringLiteral("Source"), QStringLiteral("From")};
    setup.columnWidths = {200, 50};
    setup.menuId = 9200;
    setup.addFileId = 1;
    setup.addFolderId = 2;
    toolkit::RegisterMenuResource(
        9200, AddMenuTemplate(QStringLiteral("file"), 1, QStringLiteral("folder"), 2));
    const TaskPageControls c = BuildTaskPage(&page, setup);
    QList<int> removed;
    QObject::connect(c.remove, &QPushButton::clicked,
                     [&] { RemoveSelectedRows(c.list, [&](int slot) { removed << slot; }); });
    for (int i = 0; i < 5; ++i)
        AppendRow(c.list, {QStringLiteral("/in/%1.wav").arg(i), QStringLiteral("WAV")}, 10 + i);
    page.resize(500, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    c.list->setFocus();
    c.list->setCurrentItem(c.list->topLevelItem(0));

    QTest::keyClick(c.list, Qt::Key_Down);
    QTest::keyClick(c.list, Qt::Key_Down);
    EXPECT_EQ(FirstSelectedSlot(c.list), 12);
    EXPECT_EQ(c.list->selectedItems().size(), 1);
    QTest::keyClick(c.list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(c.list->selectedItems().size(), 2);

    SetIdle(c, false); // a run: Remove is disabled
    QTest::keyClick(c.list, Qt::Key_Delete);
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(c.list->topLevelItemCount(), 5);
    SetIdle(c, true);
    QTest::keyClick(c.list, Qt::Key_Delete);
    EXPECT_EQ(removed, (QList<int>{12, 13}));
    EXPECT_EQ(c.list->topLevelItemCount(), 3);
    // Nothing selected: nothing removed.
    c.list->clearSelection();
    QTest::keyClick(c.list, Qt::Key_Delete);
    EXPECT_EQ(removed.size(), 2);
}

// Assistive technology reads the rows and cells, and each bar as a scroll
// bar with the list's position as its value.
TEST(ShadedList, RowsAndBarsAreReadByAssistiveTechnology) {
    auto list = MakeList(30, QSize(300, 220));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list.get());
    ASSERT_TRUE(a && a->tableInterface());
    EXPECT_EQ(a->tableInterface()->rowCount(), 30);
    EXPECT_EQ(a->tableInterface()->columnCount(), 3);
    QAccessibleInterface* cell = a->tableInterface()->cellAt(4, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("/music/track 4.flac"));
    EXPECT_EQ(a->tableInterface()->cellAt(4, 2)->text(QAccessible::Name), QStringLiteral("MP3"));

    CShadedVScroll* v = list->VScroll();
    v->setValue(7);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(v);
    ASSERT_TRUE(bar && bar->valueInterface());
    EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 7);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), v->maximum());
}

// A page's list is as wide as its own columns. A run brings the status
// column after them into view: the path column gives up its room down to a
// name's width (and shows the name's end), and what still does not fit is
// scrolled sideways, as little as it takes.
TEST(ShadedList, TheStatusColumnIsBroughtIntoView) {
    const auto make = [] {
        QTreeWidget* made = TaskList({QStringLiteral("Source Audio"), QStringLiteral("From"),
                                      QStringLiteral("To"), QStringLiteral("Status")},
                                     {370, 50, 50, 160}, nullptr);
        std::unique_ptr<CShadedList> list(qobject_cast<CShadedList*>(made));
        AppendRow(list.get(),
                  {QStringLiteral("/music/a.flac"), QStringLiteral("FLAC"), QStringLiteral("MP3")},
                  0);
        list->SetPathColumns({0});
        return list;
    };
    const auto inView = [](QTreeWidget* list) {
        const int x = list->header()->sectionViewportPosition(3);
        return x >= 0 && x + list->header()->sectionSize(3) <= list->viewport()->width();
    };
    for (const int width : {520, 300}) {
        SCOPED_TRACE(width);
        auto list = make();
        list->resize(width, 200);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        QApplication::processEvents();
        ASSERT_FALSE(inView(list.get())); // the status column starts past the right edge
        RevealStatusColumn(list.get());
        QApplication::processEvents();
        EXPECT_TRUE(inView(list.get()));
        EXPECT_GE(list->header()->sectionSize(0), look::ScaledPixels(120));
        if (width == 520) { // room enough once the path column is narrower
            EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
            EXPECT_EQ(list->header()->length(), list->viewport()->width());
        } else { // scrolled no further than needed
            EXPECT_EQ(list->header()->sectionSize(0), look::ScaledPixels(120));
            EXPECT_EQ(list->header()->sectionViewportPosition(3) + 160, list->viewport()->width());
        }
    }
}
