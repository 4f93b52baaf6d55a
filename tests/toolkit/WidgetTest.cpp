// The program's own widgets, rendered offscreen and read back by pixels at
// the positions their geometry gives, driven by real input events, and read
// through the accessibility interface as assistive technology would.

#include "toolkit/BCMenu.h"
#include "toolkit/CFlatButton.h"
#include "toolkit/CFlatCombo.h"
#include "toolkit/CFramedEdit.h"
#include "toolkit/CSegmentBar.h"
#include "toolkit/CStyledTabCtrl.h"
#include "toolkit/Controls.h"
#include "toolkit/Icons.h"
#include "toolkit/MenuResources.h"
#include "toolkit/TaskPage.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QColor At(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}
// Renders through QWidget::grab, which works whether or not the widget is shown. It converts to
// RGB32 so every compared pixel is opaque and alpha cannot make two equal-looking colours differ.
QImage Grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// Colours are compared as "#rrggbb" strings so a failing expectation prints both colours readably;
// QColor::name() in its default form leaves alpha out.
std::string Name(const QColor& c) {
    return c.name().toStdString();
}
// Wraps the comparison so each failure also reports the pixel position that was checked.
#define EXPECT_COLOUR(img, x, y, colour)                                                           \
    EXPECT_EQ(Name(At(img, x, y)), Name(colour)) << "at " << (x) << "," << (y)

// Runs check once a modal loop (a menu) has started, then whatever ends it.
void WhenOpen(std::function<void()> check) {
    // The zero-delay timer only queues check. The call that opens the menu afterwards blocks in
    // the menu's own event loop, and that loop runs it. So WhenOpen must come before that call,
    // and check must close the menu, by choosing or by Escape, or the opening call never returns.
    QTimer::singleShot(0, std::move(check));
}

// Colours the segment bar is expected to draw: a plain segment's inside, every segment's border,
// and the highlight used both for lit progress and for the busy marker.
const QColor kSegFill(160, 190, 220), kSegBorder(50, 90, 135), kHiFill(255, 255, 0);

} // namespace

// 220 pixels, 20 segments, gap 1: each segment 10 wide, one every 11.
TEST(SegmentBar, ProgressFillsWholeSegmentsThenPartOfTheNext) {
    // full is the count of wholly lit segments and partial the lit pixels of the next one; low
    // moves the range so only the share matters. With 37 of 0..100 the share is 7.4 of 20
    // segments: 7 lit and 0.4 × 10 = 4 pixels of the 8th. 137 of 100..200 is the same 37 %, and 55
    // gives exactly 11 with no partial pixels.
    struct Case {
        int value, full, partial, low = 0;
    };
    for (const Case& c :
         {Case{37, 7, 4}, Case{100, 20, 0}, Case{0, 0, 0}, Case{55, 11, 0}, Case{137, 7, 4, 100}}) {
        SCOPED_TRACE(c.value);
        QProgressBar* bar = toolkit::SegmentBar(nullptr);
        bar->setRange(c.low, c.low + 100);
        bar->resize(220, 16);
        bar->setValue(c.value);
        const QImage img = Grab(bar);
        // Segment i spans x = 11i to 11i + 9, with its border in the first and last columns and
        // the top row, leaving 8 interior columns; 11i + 10 is the gap.
        for (int i = 0; i < 20; ++i) {
            const int x = i * 11;
            EXPECT_COLOUR(img, x, 8, kSegBorder);
            EXPECT_COLOUR(img, x + 9, 8, kSegBorder);
            EXPECT_COLOUR(img, x + 5, 0, kSegBorder);
            const QColor inside = i < c.full ? kHiFill : kSegFill;
            // For 37 the 8th segment starts at x = 77: interior pixels 78 to 81 are lit and 82
            // onwards are plain.
            if (i == c.full && c.partial > 0) {
                EXPECT_COLOUR(img, x + 1, 8, kHiFill);
                EXPECT_COLOUR(img, x + c.partial, 8, kHiFill);
                EXPECT_COLOUR(img, x + c.partial + 1, 8, kSegFill);
                EXPECT_COLOUR(img, x + 1, 0, kSegBorder); // inside the border
            } else {
                EXPECT_COLOUR(img, x + 1, 8, inside);
                EXPECT_COLOUR(img, x + 8, 8, inside);
            }
            // The last segment has no gap check; for the others the gap column must not be painted
            // in the border colour.
            if (i < 19) {
                EXPECT_NE(Name(At(img, x + 10, 8)), Name(kSegBorder)) << "gap after " << i;
            }
        }
        // Assistive technology reads the raw value and maximum, not the pixel share, so these
        // match c.value and c.low + 100 whatever the range offset.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
        ASSERT_TRUE(a && a->valueInterface());
        EXPECT_EQ(a->role(), QAccessible::ProgressBar);
        EXPECT_EQ(a->valueInterface()->currentValue().toInt(), c.value);
        EXPECT_EQ(a->valueInterface()->maximumValue().toInt(), c.low + 100);
        delete bar;
    }
}

// A batch bar of five tasks: one done and 60 % of the next is 1.6 of 5, so
// 6 segments lit and 4 pixels of the 7th; the next task's start drops the
// share; a busy (unmeasured) report leaves the bar as it is.
TEST(SegmentBar, BatchBarAddsTheCurrentTasksShare) {
    // value counts finished tasks out of five, and percent is the running task's share, with -1
    // for a busy report; 20 segments over 5 tasks makes 4 per task. {0, 100} is one whole task, 4
    // segments. {1, -1} adds nothing for the busy report, 4 segments. {5, 50} lights no more than
    // all 20 for the share past the last task.
    struct Case {
        int value, percent, full, partial;
    };
    for (const Case& c :
         {Case{1, 60, 6, 4}, Case{1, -1, 4, 0}, Case{0, 100, 4, 0}, Case{5, 50, 20, 0}}) {
        SCOPED_TRACE(testing::Message() << c.value << " and " << c.percent << "%");
        QProgressBar* bar = toolkit::SegmentBar(nullptr);
        bar->setRange(0, 5);
        bar->resize(220, 16);
        bar->setValue(c.value);
        // The share changes only what is drawn, as the value check below shows.
        toolkit::ShowCurrentTaskShare(bar, c.percent);
        QImage img = Grab(bar);
        for (int i = 0; i < 20; ++i) {
            const int x = i * 11;
            const bool partial = i == c.full && c.partial > 0;
            EXPECT_COLOUR(img, x + 1, 8, i < c.full || partial ? kHiFill : kSegFill) << i;
            if (partial) {
                EXPECT_COLOUR(img, x + c.partial + 1, 8, kSegFill);
            }
        }
        EXPECT_EQ(bar->value(), c.value); // what assistive technology reads
        // The next task's start: whole tasks only.
        if (c.value < 5) {
            bar->setValue(c.value + 1);
            img = Grab(bar);
            EXPECT_COLOUR(img, (c.value + 1) * 4 * 11 + 1, 8, kSegFill);
            EXPECT_COLOUR(img, (c.value + 1) * 4 * 11 - 3, 8, kHiFill);
        }
        delete bar;
    }
}

// Busy mode moves a single lit segment. Reset puts it at 0, and 40 steps give 41 positions: up to
// 19, back down to 0 without repeating an end, then 1 and 2.
TEST(SegmentBar, BusyBouncesOneSegmentPerStep) {
    CSegmentBar bar(20);
    bar.resize(220, 16);
    bar.SetMode(CSegmentBar::kBusy);
    bar.Reset();
    QList<int> seen{bar.Position()};
    for (int i = 0; i < 40; ++i) {
        bar.Step();
        seen << bar.Position();
    }
    QList<int> expected;
    for (int i = 0; i <= 19; ++i)
        expected << i;
    for (int i = 18; i >= 0; --i)
        expected << i;
    expected << 1 << 2;
    EXPECT_EQ(seen, expected);
    // The highlight is the one segment at the position.
    const QImage img = Grab(&bar);
    // Sampled at each segment's centre column 11i + 5; the last step left the position at 2.
    for (int i = 0; i < 20; ++i)
        EXPECT_COLOUR(img, i * 11 + 5, 8, i == 2 ? kHiFill : kSegFill);
}

TEST(SegmentBar, EmptyRangeAnimatesUntilARangeComesBack) {
    QProgressBar* bar = toolkit::SegmentBar(nullptr);
    // SegmentBar builds a CSegmentBar, cast here to reach its mode, timer and position.
    auto* seg = static_cast<CSegmentBar*>(bar);
    bar->resize(220, 16);
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    bar->setRange(0, 0); // how a run says a stage cannot be measured
    // QTRY_COMPARE keeps processing events until the mode matches or its timeout passes, so a
    // switch made from an event is also seen.
    QTRY_COMPARE(seg->Mode(), int(CSegmentBar::kBusy));
    EXPECT_TRUE(seg->IsRunning());
    EXPECT_EQ(seg->Animation().interval(), 100);

    // Stop at once followed by start leaves one animation: one step per tick
    // of the 100 ms timer, however late the ticks come.
    QElapsedTimer clock;
    // The clock starts before the restart so the elapsed time covers every counted tick. ticks
    // counts each timeout after Reset sets the position to 0. Position equal to ticks means each
    // timeout advanced it by exactly one, which a second timer or a doubled connection left by
    // Stop and Start would break.
    clock.start();
    seg->Stop();
    seg->Start();
    seg->Reset();
    int ticks = 0;
    const auto counter =
        QObject::connect(&seg->Animation(), &QTimer::timeout, [&ticks] { ++ticks; });
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 30000);
    EXPECT_EQ(seg->Position(), ticks);
    // Never faster than the period (a coarse timer may fire 5 % early).
    EXPECT_GE(clock.elapsed(), ticks * 90);
    QObject::disconnect(counter);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(a->role(), QAccessible::ProgressBar);

    // A real range returns the bar to progress mode and stops its timer. 40 of 100 is 8 of 20
    // segments, so the 8th (index 7) is lit and the 9th is plain.
    bar->setRange(0, 100);
    bar->setValue(40);
    QTRY_COMPARE(seg->Mode(), int(CSegmentBar::kProgress));
    EXPECT_FALSE(seg->IsRunning());
    EXPECT_COLOUR(Grab(bar), 7 * 11 + 5, 8, kHiFill);
    EXPECT_COLOUR(Grab(bar), 8 * 11 + 5, 8, kSegFill);
    delete bar;
}

// The segment width is measured when the bar is attached at first paint, as pitch minus gap: 220 /
// 20 = 11, less 1, is 10. A later resize leaves it unchanged until RecomputeGeometry, which gives
// 420 / 20 − 1 = 20.
TEST(SegmentBar, ResizingKeepsTheSegmentWidthUntilRecomputed) {
    CSegmentBar bar(20);
    bar.SetMode(CSegmentBar::kProgress);
    bar.resize(220, 16);
    Grab(&bar); // attached at its first paint
    EXPECT_DOUBLE_EQ(bar.SegmentWidth(), 10.0);
    bar.resize(420, 16);
    Grab(&bar);
    EXPECT_DOUBLE_EQ(bar.SegmentWidth(), 10.0);
    bar.RecomputeGeometry();
    EXPECT_DOUBLE_EQ(bar.SegmentWidth(), 20.0);
}

namespace {
// Two flat buttons side by side in a shown window.
struct Buttons {
    // The window owns both buttons, so they go when the fixture does; the fixed 80 × 26 size makes
    // the pixel positions below exact.
    QWidget window;
    CFlatButton* a;
    CFlatButton* b;
    Buttons() {
        auto* row = new QHBoxLayout(&window);
        // FlatButton builds a CFlatButton, cast here to reach IsHot.
        a = static_cast<CFlatButton*>(
            toolkit::FlatButton(QIcon(), QStringLiteral("OK"), 0, &window));
        b = static_cast<CFlatButton*>(
            toolkit::FlatButton(QIcon(), QStringLiteral("Cancel"), 0, &window));
        for (auto* w : {a, b}) {
            w->setFixedSize(80, 26);
            row->addWidget(w);
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};
} // namespace

TEST(FlatButton, PlainHotAndPressedLooks) {
    Buttons f;
    QImage img = Grab(f.a);
    // Unlit: a grey frame at opposite corners and the face colour inside, with nothing drawn where
    // the corner marks go.
    EXPECT_COLOUR(img, 0, 0, QColor(200, 200, 200));
    EXPECT_COLOUR(img, 79, 25, QColor(200, 200, 200));
    EXPECT_COLOUR(img, 3, 12, QColor(214, 222, 247));
    EXPECT_COLOUR(img, 2, 2, QColor(214, 222, 247)); // no corner marks

    // The pointer over the first button lights it, then moving on to the
    // second un-lights the first.
    QTest::mouseMove(f.a, QPoint(40, 13));
    // Hover state follows events, so QTRY_VERIFY polls until the button reports hot.
    QTRY_VERIFY(f.a->IsHot());
    img = Grab(f.a);
    EXPECT_COLOUR(img, 0, 0, QColor(49, 105, 198));
    EXPECT_COLOUR(img, 79, 25, QColor(49, 105, 198));
    EXPECT_COLOUR(img, 3, 12, QColor(198, 211, 239));
    // Corner marks: 4 across and 3 down, 2 pixels in.
    for (QPoint p : {QPoint(2, 2), QPoint(5, 2), QPoint(2, 4), QPoint(77, 2), QPoint(74, 2),
                     QPoint(2, 23), QPoint(2, 21), QPoint(77, 23), QPoint(74, 23), QPoint(77, 21)})
        EXPECT_COLOUR(img, p.x(), p.y(), Qt::black);
    // The pixel just past each mark's end must not be black, for example (6, 2) after the top-left
    // mark's columns 2 to 5.
    for (QPoint p : {QPoint(6, 2), QPoint(2, 5), QPoint(73, 23), QPoint(77, 20)})
        EXPECT_NE(Name(At(img, p.x(), p.y())), Name(Qt::black)) << p.x() << "," << p.y();

    // Pressing darkens the frame and keeps the corner marks.
    QTest::mousePress(f.a, Qt::LeftButton, {}, QPoint(40, 13));
    img = Grab(f.a);
    EXPECT_COLOUR(img, 0, 0, QColor(140, 134, 123));
    EXPECT_COLOUR(img, 2, 2, Qt::black);
    // The spy is made after the press, so it counts only the click that the release completes
    // inside the button.
    QSignalSpy clicked(f.a, &QAbstractButton::clicked);
    QTest::mouseRelease(f.a, Qt::LeftButton, {}, QPoint(40, 13));
    EXPECT_EQ(clicked.count(), 1);

    // Moving onto b must clear a's hot state, returning a's frame to plain grey.
    QTest::mouseMove(f.b, QPoint(40, 13));
    QTRY_VERIFY(f.b->IsHot());
    EXPECT_FALSE(f.a->IsHot());
    EXPECT_COLOUR(Grab(f.a), 0, 0, QColor(200, 200, 200));

    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(f.b);
    EXPECT_EQ(acc->role(), QAccessible::PushButton);
    EXPECT_EQ(acc->text(QAccessible::Name), QStringLiteral("Cancel"));
    // The press goes through b's accessible action interface, the way assistive technology would
    // trigger it.
    acc->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 1); // the spy is on the other button
}

TEST(FlatButton, FocusIsShownOnlyAfterTheKeyboardMovedIt) {
    Buttons f;
    // The focus rectangle is drawn in the button-text colour.
    const QColor cue = f.a->palette().color(QPalette::ButtonText);
    // A mouse click gives focus but must not show the rectangle.
    QTest::mouseClick(f.a, Qt::LeftButton);
    ASSERT_TRUE(f.a->hasFocus());
    // y = 40 is below the 26-pixel button, so the hot look cannot add pixels in the cue colour.
    QTest::mouseMove(f.a, QPoint(40, 40)); // away, so the button is not hot
    // A dotted rectangle 4 pixels in: count its dots along the top and left.
    auto dots = [&](CFlatButton* b) {
        const QImage img = Grab(b);
        int n = 0;
        for (int x = 4; x <= 75; ++x)
            n += At(img, x, 4) == cue;
        for (int y = 4; y <= 21; ++y)
            n += At(img, 4, y) == cue;
        return n;
    };
    EXPECT_EQ(dots(f.a), 0);
    // Tab moves focus from a to b, which now shows the rectangle.
    QTest::keyClick(f.a, Qt::Key_Tab);
    ASSERT_TRUE(f.b->hasFocus());
    EXPECT_GT(dots(f.b), 25);
    // Space clicks the focused button.
    QSignalSpy clicked(f.b, &QAbstractButton::clicked);
    QTest::keyClick(f.b, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    // Disabled, it passes the focus on.
    f.b->setEnabled(false);
    EXPECT_FALSE(f.b->hasFocus());
}

TEST(FlatButton, IconAloneIsCentredAndBesideTextAtTheMargin) {
    // A solid red icon makes every drawn icon pixel recognisable.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QToolButton* alone = toolkit::FlatIconButton(QIcon(red), 16, QStringLiteral("Browse"), nullptr);
    // A 16-pixel icon centred in 30 pixels starts at (30 − 16) / 2 = 7 and ends at 22, so (6, 15)
    // just left of it is not red.
    alone->resize(30, 30);
    QImage img = Grab(alone);
    EXPECT_COLOUR(img, 7, 7, Qt::red);
    EXPECT_COLOUR(img, 22, 22, Qt::red);
    EXPECT_NE(Name(At(img, 6, 15)), Name(QColor(Qt::red)));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(alone)->role(), QAccessible::PushButton);
    delete alone;

    // With text, the icon sits at the left: x = 4 is its first column and x = 3 is still margin.
    QPushButton* beside = toolkit::FlatButton(QIcon(red), QStringLiteral("Start"), 16, nullptr);
    beside->resize(90, 30);
    img = Grab(beside);
    // One pixel of plain frame, then the 3-pixel margin.
    EXPECT_COLOUR(img, 4, 7, Qt::red);
    EXPECT_NE(Name(At(img, 3, 7)), Name(QColor(Qt::red)));
    delete beside;
}

namespace {
// A window holding a BCMenu with two items and a flat menu button, 80 × 30 at (10, 10), that drops
// that menu; the ampersands make f and o the items' mnemonics.
struct MenuButton {
    QWidget window;
    BCMenu* menu;
    QAction* file;
    QAction* folder;
    CFlatToolButton* button;
    MenuButton() {
        menu = new BCMenu(&window);
        file = menu->addAction(QStringLiteral("Add &file"));
        folder = menu->addAction(QStringLiteral("Add f&older"));
        button = toolkit::FlatMenuButton(QIcon(), QStringLiteral("Add"), 24, menu, &window);
        button->setGeometry(10, 10, 80, 30);
        window.resize(200, 100);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};
} // namespace

TEST(FlatMenuButton, MenuIsDrawnFlatUnderTheButtonAndEscapeChoosesNothing) {
    MenuButton f;
    // chosen records any triggered action, so it must stay empty when Escape closes the menu.
    QSignalSpy chosen(f.menu, &QMenu::triggered);
    bool checked = false;
    WhenOpen([&] {
        checked = true;
        EXPECT_TRUE(f.menu->isVisible());
        EXPECT_TRUE(f.button->IsMenuOpen());
        // The menu opens at the button's bottom-left corner; 30 is the button's height.
        EXPECT_EQ(f.menu->pos(), f.button->mapToGlobal(QPoint(0, 30)));
        // Pressed while open (inside the plain frame: the pointer is not over it).
        EXPECT_COLOUR(Grab(f.button), 1, 1, QColor(140, 134, 123));
        const QImage img = Grab(f.menu);
        const QPalette pal = f.menu->palette();
        for (QAction* item : {f.file, f.folder}) {
            // Each item row has a band 23 pixels wide (columns 0 to 22) and then the menu
            // background; the row is at least the image height plus the margin tall.
            const QRect r = f.menu->actionGeometry(item);
            EXPECT_GE(r.height(), BCMenu::kImageHeight + BCMenu::kMargin);
            const int y = r.top() + 2;
            EXPECT_COLOUR(img, r.left(), y, BCMenu::Band(pal));
            EXPECT_COLOUR(img, r.left() + 22, y, BCMenu::Band(pal));
            EXPECT_COLOUR(img, r.left() + 23, y, BCMenu::Background(pal));
            // The label's first inked column is at 31 (an "A" may start with
            // a pixel of light anti-aliasing).
            int first = -1;
            // Scans the columns right of the band, each from top to bottom, for the first pixel
            // that differs from the background; that column is where the label starts.
            for (int x = r.left() + 23; x < r.right() && first < 0; ++x)
                for (int yy = r.top(); yy <= r.bottom(); ++yy)
                    if (At(img, x, yy) != BCMenu::Background(pal)) {
                        first = x - r.left();
                        break;
                    }
            EXPECT_GE(first, 31);
            EXPECT_LE(first, 32);
        }
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.menu);
        EXPECT_EQ(a->role(), QAccessible::PopupMenu);
        EXPECT_EQ(a->childCount(), 2);
        // Escape ends the menu's loop so the click below can return.
        QTest::keyClick(f.menu, Qt::Key_Escape);
    });
    // The click opens the menu and returns only once the queued check has closed it.
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(40, 15));
    // checked proves the check ran while the menu was open rather than never running.
    EXPECT_TRUE(checked);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_FALSE(f.menu->isVisible());
    EXPECT_FALSE(f.button->IsMenuOpen());
    EXPECT_FALSE(f.button->isDown());
    // Once the menu is closed, the pressed colour is gone from the frame.
    EXPECT_NE(Name(At(Grab(f.button), 1, 1)), Name(QColor(140, 134, 123)));
}

TEST(FlatMenuButton, SpaceOpensAndAMnemonicInEitherCaseChooses) {
    // key and mods are pressed while the menu is open; chosen is the text of the action that
    // should trigger, or null when the key is no mnemonic.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* chosen;
    };
    for (const Case& c :
         {Case{Qt::Key_F, {}, "Add &file"}, Case{Qt::Key_O, Qt::ShiftModifier, "Add f&older"},
          Case{Qt::Key_X, {}, nullptr}}) {
        SCOPED_TRACE(c.key);
        MenuButton f;
        QSignalSpy chosen(f.menu, &QMenu::triggered);
        // Space acts on the focused button, so focus must be there first.
        f.button->setFocus();
        bool stillOpen = false;
        WhenOpen([&] {
            QTest::keyClick(f.menu, c.key, c.mods);
            stillOpen = f.menu->isVisible();
            if (stillOpen) // a letter that is no mnemonic leaves the menu open
                QTest::keyClick(f.menu, Qt::Key_Escape);
        });
        // Space opens the menu; the call returns when the queued check has closed it.
        QTest::keyClick(f.button, Qt::Key_Space);
        EXPECT_EQ(stillOpen, c.chosen == nullptr);
        ASSERT_EQ(chosen.count(), c.chosen ? 1 : 0);
        if (c.chosen) {
            // The triggered signal carries the action as its first argument.
            EXPECT_EQ(chosen[0][0].value<QAction*>()->text(), QString::fromLatin1(c.chosen));
        }
    }
}

TEST(FlatMenuButton, AccessiblePressOpensTheMenuAndItsItemsCanBeChosen) {
    MenuButton f;
    QSignalSpy folder(f.folder, &QAction::triggered);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(f.button);
    EXPECT_EQ(button->role(), QAccessible::PushButton);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Add"));
    // The accessible press animates a click: the menu opens a moment later.
    QTimer poll;
    bool chosen = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // chosen stops the poll from acting a second time while the menu is still closing.
        if (!f.menu->isVisible() || chosen)
            return;
        chosen = true;
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(f.menu);
        ASSERT_EQ(menu->childCount(), 2);
        // child(1) is the second item, "Add f&older"; its accessible name carries no ampersand.
        QAccessibleInterface* item = menu->child(1);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Add folder"));
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Closing the menu here, if the press left it open, ends the menu's loop.
        if (f.menu->isVisible())
            f.menu->close();
    });
    poll.start(10);
    // The accessible press starts the animated click; QTRY_VERIFY then keeps events flowing so the
    // poll runs.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(chosen);
    QTRY_COMPARE(folder.count(), 1);
    EXPECT_FALSE(f.menu->isVisible());
}

namespace {
// Expected combo colours: a light frame and light lit face, a dark hot frame, and the plain face.
const QColor kLight(198, 211, 239), kDark(10, 30, 106), kFace(236, 233, 216);
}

// A menu resource with a nested pop-up, a separator and item states is
// read into BCMenus; the nested level goes with its parent.
TEST(MenuResource, NestedPopupsSeparatorsAndStatesAreReadAndDestroyedTogether) {
    using namespace toolkit;
    // Registers under 9001 a template with two pop-ups at the top level. File holds Open, a
    // separator, the nested Recent pop-up and a checked Tick, in that order, which fixes the
    // indices checked below.
    RegisterMenuResource(
        9001, WriteMenuTemplate(
                  {MenuPopup(QStringLiteral("File"),
                             {MenuItem(QStringLiteral("&Open\tCtrl+O"), 100), MenuSeparator(),
                              MenuPopup(QStringLiteral("Recent"),
                                        {MenuItem(QStringLiteral("one"), 201),
                                         MenuItem(QStringLiteral("two"), 202, kMenuGrayed)}),
                              MenuItem(QStringLiteral("Tick"), 101, kMenuChecked)}),
                   MenuPopup(QStringLiteral("Help"), {MenuItem(QStringLiteral("About"), 300)})}));
    BCMenu bar;
    ASSERT_TRUE(bar.LoadMenu(9001));
    EXPECT_TRUE(bar.IsLoaded());
    ASSERT_EQ(bar.actions().size(), 2);
    // GetSubMenu(i) gives the BCMenu of the pop-up at position i of its parent's actions.
    BCMenu* file = bar.GetSubMenu(0);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->actions().size(), 4);
    EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("&Open\tCtrl+O"));
    // Each item's command id is kept as its action's data.
    EXPECT_EQ(file->actions()[0]->data().toInt(), 100);
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    EXPECT_TRUE(file->actions()[3]->isChecked());
    BCMenu* recent = file->GetSubMenu(2);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_TRUE(recent->actions()[0]->isEnabled());
    // A grayed item loads as a disabled action.
    EXPECT_FALSE(recent->actions()[1]->isEnabled());
    ASSERT_TRUE(bar.GetSubMenu(1));
    EXPECT_EQ(bar.GetSubMenu(1)->actions()[0]->data().toInt(), 300);
    EXPECT_TRUE(BCMenu::IsMenu(recent));

    // A QPointer turns null when its object is deleted, so these show that DestroyMenu deleted
    // both nested levels.
    const QPointer<BCMenu> watchFile(file), watchRecent(recent);
    bar.DestroyMenu();
    EXPECT_TRUE(bar.actions().isEmpty());
    EXPECT_FALSE(bar.IsLoaded());
    EXPECT_TRUE(watchFile.isNull());
    EXPECT_TRUE(watchRecent.isNull());
    EXPECT_FALSE(BCMenu::IsMenu(recent)); // compared as an address only
    EXPECT_TRUE(BCMenu::IsMenu(&bar));
    // An id that was never registered makes LoadMenu fail.
    EXPECT_FALSE(bar.LoadMenu(9999)); // no such resource
}

// Damaged templates are refused whole, never read past their end.
TEST(MenuResource, DamagedTemplatesLeaveTheMenuEmpty) {
    using namespace toolkit;
    // Every damaged case is cut from or patched into this good template, so each refusal can only
    // come from the damage.
    const QByteArray good =
        WriteMenuTemplate({MenuPopup(QStringLiteral("Add"), {MenuItem(QStringLiteral("a"), 1),
                                                             MenuItem(QStringLiteral("b"), 2)})});
    QByteArray noEnd = good; // the last item no longer ends its levels
    noEnd[noEnd.size() - 8] = 0;
    QByteArray badVersion = good;
    badVersion[0] = 1;
    QByteArray hugeHeader = good;
    hugeHeader[2] = char(0xff);
    hugeHeader[3] = char(0xff);
    // Built from a zeroed 4-byte header and forty copies of one 6-byte record.
    QByteArray deep = QByteArray(4, 0);
    for (int i = 0; i < 40; ++i)
        deep += QByteArray("\x10\0x\0\0\0", 6);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", good.left(4)},
        {"cut inside a text", good.left(good.size() - 3)},
        {"cut before the last item", good.left(good.size() - 8)},
        {"last item not marked", noEnd},
        {"unknown version", badVersion},
        {"header past the end", hugeHeader},
        {"pop-ups nested without end", deep},
    };
    // Each menu starts with a left-over submenu. An empty menu after the failed load shows that a
    // refused template also clears what was there, and does not merely add nothing.
    for (const auto& c : cases) {
        BCMenu menu;
        menu.AddSubMenu(QStringLiteral("left over"));
        EXPECT_FALSE(menu.LoadMenuTemplate(c.bytes)) << c.name;
        EXPECT_TRUE(menu.actions().isEmpty()) << c.name;
        EXPECT_FALSE(menu.IsLoaded()) << c.name;
    }
    BCMenu menu;
    // A fresh menu reads the undamaged template: one pop-up with two items.
    EXPECT_TRUE(menu.LoadMenuTemplate(good));
    ASSERT_TRUE(menu.GetSubMenu(0));
    EXPECT_EQ(menu.GetSubMenu(0)->actions().size(), 2);
}

TEST(FlatCombo, FramesArrowAndHotWhileThePointerIsOver) {
    QWidget window;
    window.resize(300, 100);
    // FlatCombo builds a CFlatCombo, cast here to reach its hover state and button rectangle.
    auto* box = static_cast<CFlatCombo*>(toolkit::FlatCombo(&window));
    box->addItems({QStringLiteral("Do nothing"), QStringLiteral("Shut down")});
    box->setGeometry(20, 20, 200, 26);
    // The pointer is parked away from the combo before it shows, so the combo starts in the normal
    // state.
    QCursor::setPos(window.mapToGlobal(QPoint(280, 90)));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Hover is detected by a 10 ms timer watching the pointer, which runs once the combo is shown.
    EXPECT_TRUE(box->HoverWatch().isActive());
    EXPECT_EQ(box->HoverWatch().interval(), 10);
    QTRY_COMPARE(box->CurrentState(), CFlatCombo::State::Normal);

    const QRect button = box->ButtonRect();
    // face is the drop button inset by 2 pixels, and cx is its centre column.
    const QRect face = button.adjusted(2, 2, -2, -2);
    const int cx = face.left() + face.width() / 2;
    // Checks one look. At y = 13, mid-height, x = 0 is the light outer frame, x = 1 is white, and
    // x = 2 is dark only when hot. The button's left column is dark when hot and the face colour
    // otherwise. A disabled arrow takes the colour of the face under it.
    auto look = [&](bool lit, bool enabled) {
        const QImage img = Grab(box);
        EXPECT_COLOUR(img, 0, 13, kLight);
        EXPECT_COLOUR(img, 1, 13, Qt::white);
        EXPECT_COLOUR(img, 2, 13, lit ? kDark : QColor(Qt::white));
        EXPECT_COLOUR(img, 199, 13, kLight);
        EXPECT_COLOUR(img, button.left(), 13, lit ? kDark : kFace);
        EXPECT_COLOUR(img, button.left() + 1, 13, kFace);
        EXPECT_COLOUR(img, face.left(), face.top(), enabled && lit ? kLight : kFace);
        // The arrow: base 3 either side of the centre 7 rows down, point at 10.
        const QColor arrow = enabled ? QColor(Qt::black) : (lit ? kLight : kFace);
        EXPECT_COLOUR(img, cx - 3, face.top() + 7, arrow);
        EXPECT_COLOUR(img, cx + 3, face.top() + 7, arrow);
        EXPECT_COLOUR(img, cx, face.top() + 10, arrow);
        EXPECT_COLOUR(img, cx - 4, face.top() + 7, enabled && lit ? kLight : kFace);
        EXPECT_COLOUR(img, cx - 1, face.top() + 10, enabled && lit ? kLight : kFace);
    };
    look(false, true);

    // Hot at the watch's first look after the pointer came, however late
    // that look is.
    int looks = 0, hotAt = -1;
    // looks counts every timeout of the watch, and hotAt records which one first finds the combo
    // hot.
    const auto counter = QObject::connect(&box->HoverWatch(), &QTimer::timeout, [&] {
        ++looks;
        if (box->IsHot() && hotAt < 0)
            hotAt = looks;
    });
    QCursor::setPos(box->mapToGlobal(QPoint(50, 13)));
    const int movedAt = looks;
    QTRY_VERIFY_WITH_TIMEOUT(box->IsHot(), 30000);
    QObject::disconnect(counter);
    // movedAt + 1 is the first timeout after the pointer moved, so the combo must turn hot at that
    // first look, however long the look took to come.
    EXPECT_EQ(hotAt, movedAt + 1);
    EXPECT_EQ(box->CurrentState(), CFlatCombo::State::Hot);
    look(true, true);

    QCursor::setPos(window.mapToGlobal(QPoint(280, 90)));
    QTRY_COMPARE(box->CurrentState(), CFlatCombo::State::Normal);
    look(false, true);

    // Disabled keeps the unlit frame and hides the arrow in the face colour.
    box->setEnabled(false);
    look(false, false);

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    // The accessible value is the current item's text.
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Do nothing"));
}

TEST(FlatCombo, OpenListShowsTheOpenLookAndKeysStillChoose) {
    QWidget window;
    auto* box = static_cast<CFlatCombo*>(toolkit::FlatCombo(&window));
    box->addItems({QStringLiteral("Do nothing"), QStringLiteral("Shut down")});
    box->setGeometry(0, 0, 200, 26);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    // Down with the list closed moves to the next item, index 1.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 1);
    // Opening the list gives the Open state and a white arrow point at face.top + 10.
    box->showPopup();
    EXPECT_EQ(box->CurrentState(), CFlatCombo::State::Open);
    const QRect face = box->ButtonRect().adjusted(2, 2, -2, -2);
    EXPECT_COLOUR(Grab(box), face.left() + face.width() / 2, face.top() + 10, Qt::white);
    box->hidePopup();
    // Closing the list leaves the Open state.
    EXPECT_NE(box->CurrentState(), CFlatCombo::State::Open);
}

TEST(FramedEdit, FrameOnePixelOutsideTheTextAreaAndBlueTextReadOnlyOrNot) {
    // Read-only and editable edits must look the same: the frame and the blue text both ways.
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        QLineEdit* edit = toolkit::FramedEdit(nullptr);
        edit->setReadOnly(readOnly);
        edit->setText(QStringLiteral("MMMM"));
        edit->resize(120, 24);
        const QImage img = Grab(edit);
        // ClientRect is the text area. The frame sits one pixel outside each of its sides, and the
        // text area's own edge pixel is not frame.
        const QRect client = static_cast<CFramedEdit*>(edit)->ClientRect();
        const QColor frame(10, 30, 106);
        EXPECT_COLOUR(img, client.left() - 1, 12, frame);
        EXPECT_COLOUR(img, client.right() + 1, 12, frame);
        EXPECT_COLOUR(img, 60, client.top() - 1, frame);
        EXPECT_COLOUR(img, 60, client.bottom() + 1, frame);
        EXPECT_NE(Name(At(img, client.left(), 12)), Name(frame));
        // Counts strongly blue pixels in the text area: blue above 150, red and green below 90.
        // "MMMM" drawn in blue gives more than 10.
        int blue = 0;
        for (int y = client.top(); y <= client.bottom(); ++y)
            for (int x = client.left(); x <= client.right(); ++x)
                if (const QColor c = At(img, x, y);
                    c.blue() > 150 && c.red() < 90 && c.green() < 90)
                    ++blue;
        EXPECT_GT(blue, 10) << "no blue text";
        EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 255));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
        EXPECT_EQ(a->role(), QAccessible::EditableText);
        EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("MMMM"));
        delete edit;
    }
}

TEST(StyledTabs, MainWindowLookGivesWhiteTabsGreyLabelsAndSeparators) {
    CStyledTabCtrl* bar = toolkit::StyledTabBar(nullptr);
    for (const char* t : {"First", "Second", "Third"})
        bar->addTab(QString::fromLatin1(t));
    bar->SetTabBackground(Qt::white);
    // SetPaintStyle(2) returns 1 and sets 2; SetPaintStyle(3) returns 0 and leaves the style at 2.
    EXPECT_EQ(bar->SetPaintStyle(2), 1);
    EXPECT_EQ(bar->SetPaintStyle(3), 0);
    EXPECT_EQ(bar->PaintStyle(), 2);
    // SetTabLook is static and affects every tab bar, so it is put back before the bar is deleted.
    CStyledTabCtrl::SetTabLook(true, 0x0F);
    bar->resize(bar->sizeHint());

    EXPECT_EQ(bar->TabColour(false), QColor(255, 255, 255));
    EXPECT_EQ(bar->TabTextColour(false), QColor(127, 127, 127));
    const QImage img = Grab(bar);
    const QRect second = bar->tabRect(1);
    const int mid = second.top() + second.height() / 2;
    // Separators: just left of an unselected tab and along its right edge.
    EXPECT_COLOUR(img, second.left() - 1, mid, QColor(191, 191, 191));
    EXPECT_COLOUR(img, second.right(), mid, QColor(191, 191, 191));
    // The face fades from white at the top towards 70 % of white.
    EXPECT_COLOUR(img, second.left() + 1, second.top() + 2, Qt::white);
    // 70 % of 255 is 178.5, so the bottom of the fade must lie from 178 up to below 200.
    const QColor low = At(img, second.left() + 1, second.bottom());
    EXPECT_LT(low.red(), 200);
    EXPECT_GE(low.red(), 178);
    // The label's darkest ink is the unselected text colour.
    int darkest = 255;
    // Only neutral grey pixels count, so coloured anti-aliasing cannot lower the minimum; a
    // darkest value of 127 means the label ink is TabTextColour(false).
    for (int y = second.top() + 2; y < second.bottom(); ++y)
        for (int x = second.left() + 3; x < second.right() - 1; ++x) {
            const QColor c = At(img, x, y);
            if (c.red() == c.green() && c.green() == c.blue())
                darkest = std::min(darkest, c.red());
        }
    EXPECT_EQ(darkest, 127);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::PageTabList);
    // Restores the default tab look so later tests start from it.
    CStyledTabCtrl::SetTabLook(false, 0);
    delete bar;
}

// The add menu resource a test page's frame loads.
static void KeepAddMenu(const toolkit::TaskPageSetup& setup) {
    // Registers under setup.menuId a two-item template with the file and folder ids. It must run
    // before BuildTaskPage, which loads that id.
    toolkit::RegisterMenuResource(
        setup.menuId, toolkit::AddMenuTemplate(QStringLiteral("Add a &file"), setup.addFileId,
                                               QStringLiteral("Add a f&older"), setup.addFolderId));
}

TEST(TaskPageFrame, AddButtonDropsItsFlatMenuAndBarsAreSegmented) {
    QWidget page;
    toolkit::TaskPageSetup setup;
    setup.menuId = 223;
    setup.addFileId = 32801;
    setup.addFolderId = 32802;
    KeepAddMenu(setup);
    setup.headers = {QStringLiteral("Source")};
    setup.columnWidths = {200};
    // BuildTaskPage lays the controls onto page and returns pointers to them.
    const toolkit::TaskPageControls c = toolkit::BuildTaskPage(&page, setup);
    page.resize(500, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // qobject_cast gives null for the wrong class, so each check confirms that a control is the
    // toolkit type.
    EXPECT_TRUE(qobject_cast<BCMenu*>(c.addMenu));
    EXPECT_TRUE(qobject_cast<CSegmentBar*>(c.taskBar));
    EXPECT_TRUE(qobject_cast<CFlatCombo*>(c.after));
    EXPECT_TRUE(qobject_cast<CFramedEdit*>(c.output));
    QSignalSpy folder(c.addFolder, &QAction::triggered);
    c.add->setFocus();
    // O is the mnemonic of "Add a f&older", so the key triggers addFolder and closes the menu,
    // which lets the Space press below return.
    WhenOpen([&] {
        EXPECT_TRUE(c.addMenu->isVisible());
        QTest::keyClick(c.addMenu, Qt::Key_O);
    });
    QTest::keyClick(c.add, Qt::Key_Space);
    EXPECT_EQ(folder.count(), 1);
    EXPECT_FALSE(c.addMenu->isVisible());
}

// Every icon is drawn at the size asked for: something is drawn at 16 and
// 24 pixels, and at twice the pixel ratio it is a drawing of its own, not
// the 1x picture enlarged.
TEST(Icons, EachIdIsDrawnAtBothSizesAndSharplyAtTwiceThePixelRatio) {
    QList<QIcon> icons;
    // The icon ids and the tab images together must give 18 + kTabImageCount icons.
    for (int id : toolkit::IconIds())
        icons << toolkit::Icon(id);
    for (int i = 0; i < toolkit::kTabImageCount; ++i)
        icons << toolkit::TabImage(i);
    ASSERT_EQ(icons.size(), 18 + toolkit::kTabImageCount);
    for (int id : {157, 158, 159, 160, 175, 176, 177, 185, 186, 220, 221, 224})
        EXPECT_TRUE(toolkit::IconIds().contains(id)) << id;
    // An unknown id, and an index one past the last tab image, both give null icons.
    EXPECT_TRUE(toolkit::Icon(12345).isNull());
    EXPECT_TRUE(toolkit::TabImage(toolkit::kTabImageCount).isNull());
    for (int n = 0; n < icons.size(); ++n) {
        SCOPED_TRACE(n);
        for (int size : {16, 24}) {
            const QImage one = icons[n].pixmap(QSize(size, size), 1.0).toImage();
            ASSERT_EQ(one.size(), QSize(size, size));
            int opaque = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    opaque += qAlpha(one.pixel(x, y)) > 128;
            // More than an eighth of the pixels must be mostly opaque: over 32 at 16 pixels and
            // over 72 at 24.
            EXPECT_GT(opaque, size * size / 8) << "next to nothing drawn at " << size;
            const QPixmap twice = icons[n].pixmap(QSize(size, size), 2.0);
            // At ratio 2 the pixmap has twice the pixels on each side but keeps its
            // device-independent size.
            EXPECT_EQ(twice.size(), QSize(2 * size, 2 * size));
            EXPECT_EQ(twice.deviceIndependentSize(), QSizeF(size, size));
            // Both images go to the same premultiplied format, so they differ only if the 2x
            // drawing is not a plain 2 × enlargement.
            const QImage enlarged =
                one.scaled(2 * size, 2 * size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_NE(twice.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      enlarged);
            // Disabled is the style's greyed rendering of the same drawing.
            EXPECT_NE(icons[n].pixmap(QSize(size, size), 1.0, QIcon::Disabled).toImage(), one);
        }
    }
    // The pictures differ from one another (the two Start and the two Cancel
    // buttons share theirs).
    QSet<QByteArray> seen;
    // Compares the raw bytes of each 24-pixel picture; identical bytes for two ids would mean a
    // shared picture.
    for (int id : toolkit::IconIds()) {
        if (id == toolkit::kIconCdStart || id == toolkit::kIconCdCancel)
            continue;
        const QImage img = toolkit::Icon(id).pixmap(24, 24).toImage();
        EXPECT_FALSE(seen.contains(
            QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes())))
            << id;
        seen.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
}

// The frame's buttons carry the icons of their ids, and a grabbed button
// shows the icon's colours.
TEST(TaskPageFrame, ButtonsShowTheIconsOfTheirIds) {
    QWidget page;
    toolkit::TaskPageSetup setup;
    // addIconId picks the Add button's icon; the Add menu is registered as in the other frame
    // test.
    setup.menuId = 223;
    setup.addIconId = toolkit::kIconAddAudio;
    KeepAddMenu(setup);
    setup.headers = {QStringLiteral("Source")};
    setup.columnWidths = {200};
    const toolkit::TaskPageControls c = toolkit::BuildTaskPage(&page, setup);
    page.resize(500, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Each button with the icon id it must carry and the icon size in pixels.
    struct Case {
        QAbstractButton* button;
        int id, size;
    } cases[] = {{c.add, 185, 24},
                 {c.remove, 186, 24},
                 {c.start, 175, 24},
                 {c.cancel, 177, 24},
                 {c.browse, 159, 16}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        EXPECT_EQ(k.button->iconSize(), QSize(k.size, k.size));
        // The icon is compared in the mode the button would draw it, disabled when the button is.
        const QIcon::Mode mode = k.button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QImage expected = toolkit::Icon(k.id).pixmap(k.size, mode).toImage();
        EXPECT_EQ(k.button->icon().pixmap(k.size, mode).toImage(), expected);
        // The icon's most saturated colour is on the button as drawn.
        QColor vivid;
        // vivid becomes the fully opaque pixel of highest HSV saturation in the expected icon.
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QColor p = expected.pixelColor(x, y);
                if (p.alpha() == 255 && p.hsvSaturation() > vivid.hsvSaturation())
                    vivid = p;
            }
        // An exact RGB match of that colour anywhere in the grabbed button shows the icon's own
        // pixels were drawn.
        const QImage shown = Grab(k.button);
        bool found = false;
        for (int y = 0; y < shown.height() && !found; ++y)
            for (int x = 0; x < shown.width() && !found; ++x)
                found = shown.pixelColor(x, y).rgb() == vivid.rgb();
        EXPECT_TRUE(found) << vivid.name().toStdString();
    }
}
