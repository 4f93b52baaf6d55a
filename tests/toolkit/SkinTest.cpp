// The skinned buttons and group boxes, the link label, the gradient caption
// and the balloon tips: painted offscreen and read back by pixels, driven by
// real input events.

#include "tests/support/Recorders.h"
#include "toolkit/CBalloonTip.h"
#include "toolkit/CGradientCaption.h"
#include "toolkit/CLinkLabel.h"
#include "toolkit/CXPButton.h"
#include "toolkit/CXPGroupBox.h"
#include "toolkit/Controls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Renders the widget and converts it to RGB32, so every pixel is opaque and pixelColor compares
// only red, green and blue, whatever format the grab returns.
QImage Grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// Colours are compared as "#rrggbb" strings, which drops alpha and makes a failed check print
// readable values.
std::string Name(const QColor& c) {
    return c.name().toStdString();
}
// A macro rather than a function, so a failure reports the caller's place and adds the pixel's
// coordinates.
#define EXPECT_COLOUR(img, x, y, colour)                                                           \
    EXPECT_EQ(Name((img).pixelColor(x, y)), Name(colour)) << "at " << (x) << "," << (y)

// Shade i of the button's 64: grey falls by i/3 at rest and i/4 while hot;
// blue by i/5 unless emphasised (focus, pressed or default), then by i/4 at
// rest and i/3 while hot.
QColor Shade(int i, bool hot, bool emphasised) {
    // Example: shade 59 at rest and not emphasised gives grey 255 - 19 = 236 and blue 255 - 11 =
    // 244, the bottom row's (236, 236, 244) checked below.
    const int grey = 255 - (hot ? i / 4 : i / 3);
    // The blue falloff is picked in order: not emphasised gives i/5 whether hot or not; otherwise
    // hot gives i/3 and rest gives i/4.
    const int blue = 255 - (!emphasised ? i / 5 : hot ? i / 3 : i / 4);
    return QColor(grey, grey, blue);
}

// Two skinned buttons in a shown window, 150 by 20 each.
struct XPButtons {
    QWidget window;
    QPushButton* a;
    QPushButton* b;
    // The first button has no caption and the second has one, so face and edge checks run on a and
    // caption checks run on b.
    XPButtons() {
        window.resize(400, 60);
        auto* row = new QHBoxLayout(&window);
        a = toolkit::SkinnedButton(QString(), &window);
        b = toolkit::SkinnedButton(QStringLiteral("Contact Support"), &window);
        for (auto* w : {a, b}) {
            // The 150 by 20 size is what the edge table and the 16-row gradient checks assume.
            w->setFixedSize(150, 20);
            row->addWidget(w);
        }
        // Shown and exposed before any grab, so hover and focus events reach the buttons.
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The static_cast holds only if SkinnedButton made a CXPButton; the first test asserts the
    // class name for that reason.
    CXPButton* A() const { return static_cast<CXPButton*>(a); }
};

// A pixel inside an edge band and the colour it takes while hot and while focused.
struct Edge {
    int x, y;
    QColor hot, focus;
};
// Left and right edges 3 pixels wide, top and bottom 2, inside the gradient
// that starts 2 pixels in; 150 by 20 puts the inner area at 2..147, 2..17.
const Edge kEdges[] = {
    {2, 10, {250, 196, 88}, {153, 198, 252}},    {4, 10, {250, 196, 88}, {153, 198, 252}},
    {75, 2, {252, 210, 121}, {162, 201, 255}},   {75, 3, {252, 210, 121}, {162, 201, 255}},
    {146, 10, {251, 202, 106}, {162, 189, 252}}, {144, 10, {251, 202, 106}, {162, 189, 252}},
    {75, 17, {229, 151, 0}, {162, 201, 255}},    {75, 16, {229, 151, 0}, {162, 201, 255}},
};

} // namespace

TEST(XPButton, TwentyPixelsHighRunsThroughTheShadesTopToBottom) {
    XPButtons f;
    // This guards every later A() cast and shows the factory gave the skinned class, not a stock
    // QPushButton.
    ASSERT_STREQ(f.a->metaObject()->className(), "CXPButton");
    f.b->setFocus(); // a stays plain
    f.b->setDefault(false);
    const QImage img = Grab(f.a);
    // A black rounded outline on the whole button, white inside it.
    EXPECT_COLOUR(img, 75, 0, Qt::black);
    EXPECT_COLOUR(img, 0, 10, Qt::black);
    EXPECT_COLOUR(img, 149, 10, Qt::black);
    EXPECT_COLOUR(img, 75, 19, Qt::black);
    EXPECT_COLOUR(img, 75, 1, Qt::white);
    // 16 inner rows: row y takes shade 63·y/16, from shade 0 down to 59.
    for (int y = 0; y < 16; ++y) {
        SCOPED_TRACE(y);
        // Columns 10 and 140 stay clear of the 3-pixel side edges. Example: y = 8 gives shade
        // 63·8/16 = 31, so grey 245 and blue 249.
        EXPECT_COLOUR(img, 10, 2 + y, Shade(63 * y / 16, false, false));
        EXPECT_COLOUR(img, 140, 2 + y, Shade(63 * y / 16, false, false));
    }
    EXPECT_COLOUR(img, 10, 2, QColor(255, 255, 255));
    EXPECT_COLOUR(img, 10, 17, QColor(236, 236, 244));

    // However tall, no row goes past the last shade, and the bottom row is
    // the darkest.
    for (int h : {1, 2, 63, 64, 65, 1000}) {
        SCOPED_TRACE(h);
        // Starting at -1 lets the first index, which is at least 0, pass the non-decreasing check.
        int last = -1;
        for (int y = 0; y < h; ++y) {
            const int i = CXPButton::GradientIndex(y, h);
            ASSERT_GE(i, last);
            ASSERT_LE(i, 63);
            last = i;
        }
        // 63·(h-1)/h is below 63 for every height, so shade 63 itself is never drawn: h = 1 gives
        // 0, h = 2 gives 31, h = 64 gives 62 and h = 1000 gives 62.
        EXPECT_EQ(last, 63 * (h - 1) / h);
    }
}

TEST(XPButton, HotOrangeEdgesWinOverFocusBlueAndLeavingDropsThem) {
    XPButtons f;
    // The spy shows the skinning leaves the button's click signal working.
    QSignalSpy clicked(f.a, &QAbstractButton::clicked);
    // Neither hot nor focused: the gradient reaches the inner edges.
    f.b->setFocus();
    QImage img = Grab(f.a);
    // Row y inside the button is gradient row y - 2. Example: the edge pixel at (75, 17) expects
    // shade 59, the same as the plain face there.
    for (const Edge& e : kEdges)
        EXPECT_COLOUR(img, e.x, e.y, Shade(63 * (e.y - 2) / 16, false, false));

    // Focused: blue edges, the face emphasised.
    f.a->setFocus();
    img = Grab(f.a);
    for (const Edge& e : kEdges)
        EXPECT_COLOUR(img, e.x, e.y, e.focus);
    // The face keeps its gradient but turns emphasised: shade 31 gives grey 245 and blue 255 - 7 =
    // 248.
    EXPECT_COLOUR(img, 10, 10, Shade(63 * 8 / 16, false, true));

    // The pointer over the focused button: orange edges, the hot face.
    QTest::mouseMove(f.a, QPoint(75, 10));
    QTRY_VERIFY(f.A()->IsHot());
    img = Grab(f.a);
    for (const Edge& e : kEdges)
        EXPECT_COLOUR(img, e.x, e.y, e.hot);
    // Hot and emphasised at shade 31: grey 255 - 7 = 248, blue 255 - 10 = 245, so the blue tint
    // turns slightly yellow.
    EXPECT_COLOUR(img, 10, 10, Shade(63 * 8 / 16, true, true));
    // Corners of the inner area stay free of edges.
    EXPECT_COLOUR(img, 2, 2, Shade(0, true, true));

    // Away again: blue while it keeps the focus, plain once it loses it.
    QTest::mouseMove(f.b, QPoint(75, 10));
    QTRY_VERIFY(!f.A()->IsHot());
    img = Grab(f.a);
    for (const Edge& e : kEdges)
        EXPECT_COLOUR(img, e.x, e.y, e.focus);
    f.b->setFocus();
    img = Grab(f.a);
    // With neither hover nor focus, the left edge pixel shows plain shade 31 again, so no orange
    // or blue is left behind.
    EXPECT_COLOUR(img, 2, 10, Shade(63 * 8 / 16, false, false));

    // Still an ordinary push button.
    QTest::mouseClick(f.a, Qt::LeftButton, {}, QPoint(75, 10));
    EXPECT_EQ(clicked.count(), 1);
    // The accessible name comes from the button's caption.
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(f.b);
    EXPECT_EQ(acc->role(), QAccessible::PushButton);
    EXPECT_EQ(acc->text(QAccessible::Name), QStringLiteral("Contact Support"));
}

TEST(XPButton, CaptionIsDrawnRightOfCentreAndEmbossedWhenDisabled) {
    XPButtons f;
    f.a->setFocus();
    const QColor text = f.b->palette().color(QPalette::Active, QPalette::ButtonText);
    // The columns of the button that hold caption pixels.
    auto columns = [&](const QImage& img, const QColor& c) {
        int first = -1, last = -1;
        for (int x = 5; x < 145; ++x)
            for (int y = 4; y < 16; ++y)
                if (img.pixelColor(x, y) == c) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return std::pair{first, last};
    };
    const QFontMetrics fm(f.b->font());
    const int width = fm.horizontalAdvance(f.b->text());
    // The centred start within the 146-pixel inner area that begins at x 2. Example: a 90-pixel
    // caption gives 2 + 28 = 30, so its ink is expected near column 46.
    const int centred = 2 + (146 - width) / 2;
    auto [first, last] = columns(Grab(f.b), text);
    ASSERT_GE(first, 0);
    // The caption's ink starts 16 pixels right of the centred position; two pixels of slack allow
    // for the glyph's bearing.
    EXPECT_NEAR(first, centred + 16, 2);
    EXPECT_LE(last, centred + 16 + width);

    f.b->setEnabled(false);
    const QImage img = Grab(f.b);
    // A disabled caption is looked for in the palette's Light colour, which is the embossed copy.
    auto [light, lightEnd] = columns(img, f.b->palette().color(QPalette::Light));
    ASSERT_GE(light, 0);
    // The light copy sits one pixel right of the centred start rather than 16.
    EXPECT_NEAR(light, centred + 1, 2);
}

TEST(XPGroupBox, CaptionInterruptsTheFrameLineAndNoTextDrawsFromTheTop) {
    QWidget page;
    page.resize(420, 200);
    auto* boxes = new QHBoxLayout(&page);
    auto* captioned = new CXPGroupBox(QString(), &page);
    auto* bare = new CXPGroupBox(QString(), &page);
    // Three distinct colours let each pixel be put down to the frame, the blanks behind the
    // caption or the title text.
    const QColor frame(200, 0, 0), background(255, 255, 0), title(0, 0, 169);
    for (CXPGroupBox* b : {captioned, bare}) {
        b->setFixedSize(200, 80);
        boxes->addWidget(b);
        // The setters return the box, so the calls can be chained.
        b->SetFrameColor(frame).SetTitleColor(title).SetTitleBold(true);
        b->SetTitleBackground(background);
    }
    captioned->SetTitle(QStringLiteral("Options"));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // The title is padded with one blank on each side, and those blanks are what break the frame
    // line.
    EXPECT_EQ(captioned->CaptionText(), QStringLiteral(" Options "));
    EXPECT_TRUE(captioned->TitleFont().bold());
    const QFontMetrics fm(captioned->TitleFont());
    const QRect caption = captioned->CaptionRect();
    // The caption box starts at (11, 1) and is as large as the padded text measured in the title
    // font.
    EXPECT_EQ(caption,
              QRect(11, 1, fm.horizontalAdvance(QStringLiteral(" Options ")), fm.height()));
    // The frame's top line runs through the caption's vertical middle. Example: a 16-pixel font
    // height gives row 9.
    const int line = 1 + fm.height() / 2;
    QImage img = Grab(captioned);
    EXPECT_COLOUR(img, 8, line, frame);
    EXPECT_COLOUR(img, caption.left() + 1, line, background);  // the leading blank
    EXPECT_COLOUR(img, caption.right() - 1, line, background); // the trailing blank
    // Two pixels past the caption's right edge, the line resumes in the frame colour.
    EXPECT_COLOUR(img, caption.right() + 2, line, frame);
    EXPECT_COLOUR(img, 190, line, frame);
    // The left and right sides and the bottom of the 200 by 80 box are frame coloured.
    EXPECT_COLOUR(img, 1, 50, frame);
    EXPECT_COLOUR(img, 198, 50, frame);
    EXPECT_COLOUR(img, 100, 78, frame);
    int titlePixels = 0;
    // More than 10 title-coloured pixels inside the caption box show that the text itself was
    // drawn, not only its background.
    for (int x = caption.left(); x <= caption.right(); ++x)
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            titlePixels += img.pixelColor(x, y) == title;
    EXPECT_GT(titlePixels, 10);
    // The accessible name is the bare title, without the padding blanks.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(captioned)->text(QAccessible::Name),
              QStringLiteral("Options"));

    // No text at all: the frame starts at the top and nothing interrupts it.
    EXPECT_TRUE(bare->CaptionText().isEmpty());
    img = Grab(bare);
    // Across the whole top edge, the first row is frame coloured, and the caption's middle row
    // never shows the title background.
    for (int x = 8; x <= 191; ++x) {
        SCOPED_TRACE(x);
        EXPECT_COLOUR(img, x, 1, frame);
        ASSERT_NE(img.pixelColor(x, line), background);
    }

    // The window style: a band behind the caption, the body below it.
    const QColor band(0, 160, 0), body(240, 240, 240);
    // SetBoxStyle returns the box too, so the fills are chained onto it.
    captioned->SetBoxStyle(CXPGroupBox::kWindow).SetFills(band, body);
    // In the window style the caption moves to (3, 3).
    EXPECT_EQ(captioned->CaptionRect().topLeft(), QPoint(3, 3));
    img = Grab(captioned);
    EXPECT_COLOUR(img, 195, 1 + fm.height() / 2, band);
    // The body starts four pixels below the caption height, and its top edge is drawn in the frame
    // colour.
    EXPECT_COLOUR(img, 1, 1 + fm.height() + 4, frame); // the body's top-left corner
    EXPECT_COLOUR(img, 100, 1 + fm.height() + 4, frame);
    EXPECT_COLOUR(img, 100, 60, body);
}

TEST(XPGroupBox, TheFactoryGivesTheDialogsSetUp) {
    QWidget dialog;
    // The factory is asked for a QGroupBox and is expected to hand back a CXPGroupBox with the
    // dialog colours already set.
    QGroupBox* g = toolkit::GroupBox(QStringLiteral("MP3"), &dialog);
    auto* box = qobject_cast<CXPGroupBox*>(g);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->TitleColor(), QColor(0, 0, 169));
    EXPECT_EQ(box->TitleBackground(), QColor(214, 222, 247));
    EXPECT_TRUE(box->TitleFont().bold());
    EXPECT_EQ(box->CaptionText(), QStringLiteral(" MP3 "));
    EXPECT_EQ(box->BoxStyle(), CXPGroupBox::kFrame);
}

TEST(XPGroupBox, ControlsInsideKeepTheWindowsPlainFontAndColour) {
    // Made before and after the box is laid out, straight in it and in a
    // body widget, as the dialogs do.
    QWidget dialog;
    // A 13-pixel font and a distinct text colour on the dialog make it visible whether the
    // children inherit them or take the bold title styling.
    QFont plain = dialog.font();
    plain.setPixelSize(13);
    dialog.setFont(plain);
    QPalette pal = dialog.palette();
    pal.setColor(QPalette::WindowText, QColor(10, 20, 30));
    dialog.setPalette(pal);
    QGroupBox* g = toolkit::GroupBox(QStringLiteral("MP3"), &dialog);
    // One label is made as a direct child before showing, one inside a plain body widget, and one
    // after the dialog is shown and laid out.
    auto* direct = new QLabel(QStringLiteral("Bitrate:"), g);
    auto* body = new QWidget(g);
    auto* nested = new QLabel(QStringLiteral("Mode:"), body);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* lateLabel = new QLabel(QStringLiteral("Rate:"), g);
    for (QLabel* l : {direct, nested, lateLabel}) {
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_FALSE(l->font().bold());
        EXPECT_EQ(l->font().pixelSize(), 13);
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(10, 20, 30));
    }
    // The caption alone is bold and dark blue, and its height is the bold font's.
    auto* box = qobject_cast<CXPGroupBox*>(g);
    EXPECT_TRUE(box->TitleFont().bold());
    // The title keeps the dialog's 13-pixel size and only adds bold.
    EXPECT_EQ(box->TitleFont().pixelSize(), 13);
    // The caption's height follows the bold title font, not the plain font.
    EXPECT_EQ(box->CaptionRect().height(), QFontMetrics(box->TitleFont()).height());
}

namespace {

// How many pixels of w have exactly colour c.
int Count(QWidget* w, const QColor& c) {
    // Tests use this count with a threshold above 20 for "shown" and 0 for "absent", so edge
    // antialiasing does not matter.
    const QImage img = Grab(w);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

// Exact colours for the link's states: normal, hot, focused and visited.
const QColor kLinkBlue(0, 0, 255), kHotRed(255, 0, 0), kFocusTeal(0, 128, 128),
    kVisitedPurple(128, 0, 128);

// A link and a plain label in a shown window, in a font large enough for
// solid strokes.
struct Links {
    // The shell recorder lists the targets that were opened and the message recorder lists the
    // boxes shown, which the tests read back.
    testing_support::ShellRecorder shell;
    testing_support::MessageRecorder messages;
    QWidget window;
    CLinkLabel* link;
    CLinkLabel* plain;
    QPushButton* other;
    Links() {
        // A 24-pixel bold font gives strokes wide enough that more than 20 pixels carry the exact
        // state colour.
        QFont big = window.font();
        big.setPixelSize(24);
        big.setBold(true);
        window.setFont(big);
        auto* row = new QHBoxLayout(&window);
        // The arguments are caption, target and whether it acts as a link; the cast holds only if
        // the factory made a CLinkLabel.
        link = static_cast<CLinkLabel*>(toolkit::LinkLabel(
            QStringLiteral("Web site"), QStringLiteral("http://www.example.org/"), true, &window));
        // No target, link behaviour off, and a fixed dark blue colour of its own.
        plain = static_cast<CLinkLabel*>(toolkit::LinkLabel(QStringLiteral("Quintrel"), QString(),
                                                            false, &window, QColor(0, 0, 169)));
        other = new QPushButton(QStringLiteral("Other"), &window);
        row->addWidget(link);
        row->addWidget(plain);
        row->addWidget(other);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The focus starts on the button, so the link begins in its normal, unfocused colour.
        other->setFocus();
    }
};

class FailingShell : public platform::Shell {
public:
    // Install returns the shell it replaces; that shell is kept and put back in the destructor.
    // Declared after the fixture, it is destroyed first, so the previous shell is restored in the
    // right order.
    FailingShell() : previous_(platform::Install(this)) {}
    ~FailingShell() override { platform::Install(previous_); }
    // Every open attempt is logged and then reported as failed.
    bool Open(const QString& target) override {
        tried << target;
        return false;
    }
    QStringList tried;

private:
    platform::Shell* previous_;
};

} // namespace

TEST(LinkLabel, ColoursFollowPointerFocusAndVisitsAndAClickOpensOnce) {
    Links f;
    EXPECT_EQ(f.link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(f.link->toolTip(), QStringLiteral("http://www.example.org/"));
    // At rest, unvisited and unfocused, the link is blue.
    EXPECT_GT(Count(f.link, kLinkBlue), 20);

    QTest::mouseMove(f.link, f.link->rect().center());
    QTRY_VERIFY(f.link->IsHot());
    EXPECT_GT(Count(f.link, kHotRed), 20);
    // While the pointer is over the link, no blue is left.
    EXPECT_EQ(Count(f.link, kLinkBlue), 0);

    // The click opens the target exactly once, marks the link visited and gives it the focus.
    QTest::mouseClick(f.link, Qt::LeftButton, {}, f.link->rect().center());
    EXPECT_EQ(f.shell.opened, QStringList{QStringLiteral("http://www.example.org/")});
    EXPECT_TRUE(f.link->IsVisited());
    EXPECT_TRUE(f.link->hasFocus());
    // Hot wins over visited and focused.
    EXPECT_GT(Count(f.link, kHotRed), 20); // still under the pointer

    // Off the label it shows the focus; with the focus elsewhere, the visit.
    QTest::mouseMove(f.other, f.other->rect().center());
    QTRY_VERIFY(!f.link->IsHot());
    EXPECT_GT(Count(f.link, kFocusTeal), 20);
    f.other->setFocus();
    // Only with neither hover nor focus does the visited purple show.
    EXPECT_GT(Count(f.link, kVisitedPurple), 20);
    QTest::mouseMove(f.link, f.link->rect().center());
    QTRY_VERIFY(f.link->IsHot());
    EXPECT_GT(Count(f.link, kHotRed), 20);

    // A press on the label released elsewhere opens nothing.
    QTest::mousePress(f.link, Qt::LeftButton, {}, f.link->rect().center());
    QTest::mouseRelease(f.link, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(f.shell.opened.size(), 1);

    // Space opens it from the keyboard, and so does the accessible press.
    f.link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.link, Qt::Key_Space);
    EXPECT_EQ(f.shell.opened.size(), 2);
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(f.link);
    EXPECT_EQ(acc->role(), QAccessible::Link);
    EXPECT_EQ(acc->text(QAccessible::Name), QStringLiteral("Web site"));
    // The accessible press action opens it as well, making three opens.
    acc->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.shell.opened.size(), 3);
    // All three opens succeeded, so no message was shown.
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(LinkLabel, WithTheLinkOffItKeepsItsColourCursorAndIgnoresKeys) {
    Links f;
    EXPECT_GT(Count(f.plain, QColor(0, 0, 169)), 20);
    EXPECT_EQ(f.plain->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(f.plain->toolTip().isEmpty());
    // Without a link the label takes no focus.
    EXPECT_EQ(f.plain->focusPolicy(), Qt::NoFocus);
    QTest::mouseMove(f.plain, f.plain->rect().center());
    QTest::mouseClick(f.plain, Qt::LeftButton, {}, f.plain->rect().center());
    QTest::keyClick(f.plain, Qt::Key_Space);
    // The hover, click and key leave it neither hot nor opened.
    EXPECT_FALSE(f.plain->IsHot());
    EXPECT_GT(Count(f.plain, QColor(0, 0, 169)), 20);
    // None of the link colours ever appear on the plain label.
    for (const QColor& c : {kHotRed, kLinkBlue, kFocusTeal, kVisitedPurple})
        EXPECT_EQ(Count(f.plain, c), 0) << Name(c);
    EXPECT_TRUE(f.shell.opened.isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.plain)->role(), QAccessible::StaticText);
}

TEST(LinkLabel, AFailedOpenSaysWhyAndLeavesItUnvisited) {
    Links f;
    // Declared after the fixture, this shell is the one a click reaches.
    FailingShell failing;
    QTest::mouseClick(f.link, Qt::LeftButton, {}, f.link->rect().center());
    EXPECT_EQ(failing.tried, QStringList{QStringLiteral("http://www.example.org/")});
    // A failed open shows exactly one warning box with the error text.
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text,
              QStringLiteral("Can't open link:\n\nThere is no application associated\nwith the "
                             "given filename extension."));
    EXPECT_EQ(f.messages.shown[0].icon, platform::Icon::Warning);
    // A failed open does not mark the link visited.
    EXPECT_FALSE(f.link->IsVisited());

    // ErrorText maps codes to fixed messages and compares them exactly, including the trailing
    // blank in one of them; unlisted codes, negative ones too, give "Unknown Error (n) occurred.".
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {2, "The specified file was not found."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {33, "Unknown Error (33) occurred."},
        {-1, "Unknown Error (-1) occurred."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLinkLabel::ErrorText(c.code), QString::fromLatin1(c.text)) << c.code;
}

TEST(GradientCaption, WithoutTheGradientFill510PixelsMake255BandsTwoWide) {
    CGradientCaption caption;
    caption.resize(510, 30);
    caption.UseGradientFill(false);
    caption.SetColours(QColor(0, 255, 128), QColor(255, 0, 128));
    const QImage img = Grab(&caption);
    // Band i runs from red i and green 255 - i at a fixed blue of 128. Example: i = 100 covers
    // columns 200 and 201 in (100, 155, 128).
    for (int i = 0; i < 255; ++i) {
        SCOPED_TRACE(i);
        const QColor band(i, 255 - i, 128);
        // The left column of each band is checked at the top row and the right column at the
        // bottom row, so each band is two pixels wide and fills the height.
        EXPECT_COLOUR(img, 2 * i, 0, band);
        EXPECT_COLOUR(img, 2 * i + 1, 29, band);
    }
}

TEST(GradientCaption, GradientRunsLeftToRightUnderCentredOrIndentedText) {
    QWidget window;
    CGradientCaption* caption = toolkit::GradientCaption(&window);
    caption->resize(400, 30);
    caption->SetColours(QColor(128, 128, 128), QColor(0, 0, 192));
    caption->SetTextColour(Qt::white);
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    // The caption font is passed by pointer.
    caption->SetCaptionFont(&font);
    caption->SetCaption(QStringLiteral("Excellent image"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Gives the first and last column that holds a white text pixel, or -1 for both.
    auto whiteColumns = [&](const QImage& img) {
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y) == Qt::white) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return std::pair{first, last};
    };
    QImage img = Grab(caption);
    // The gradient starts exactly at the first colour on the left edge.
    EXPECT_COLOUR(img, 0, 1, QColor(128, 128, 128));
    // Near the right edge the colour is within a few steps of (0, 0, 192), which allows for
    // rounding in the interpolation.
    const QColor nearEnd = img.pixelColor(397, 1);
    EXPECT_LE(nearEnd.red(), 2);
    EXPECT_GE(nearEnd.blue(), 190);
    EXPECT_LT(img.pixelColor(100, 1).red(), 128); // falling all the way
    EXPECT_GT(img.pixelColor(100, 1).red(), img.pixelColor(300, 1).red());
    auto [first, last] = whiteColumns(img);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, 10, 3); // the left margin, less the glyph's own bearing

    caption->SetCentred(true);
    img = Grab(caption);
    std::tie(first, last) = whiteColumns(img);
    // Centred text puts its ink's midpoint at half the strip's 400-pixel width.
    EXPECT_NEAR((first + last) / 2.0, 200, 3);

    // A caption longer than the strip is drawn smaller, whole and centred.
    caption->SetCaption(QStringLiteral("Internationale, fortschrittliche Konvertierungs-Engines!"));
    img = Grab(caption);
    std::tie(first, last) = whiteColumns(img);
    ASSERT_GE(first, 0);
    // Ink away from both edges shows the long caption was scaled down to fit, not clipped.
    EXPECT_GT(first, 0);
    EXPECT_LT(last, 399);
    EXPECT_NEAR((first + last) / 2.0, 200, 4);
}

namespace {

// Used both as the balloon's text and as the expected accessible description.
const char* const kTipText = "If you don't want to split the audio, just press 'OK' button to "
                             "continue.";

// An owner window and the balloons shown for it.
struct Balloons {
    QWidget owner;
    QRect desk;
    Balloons() {
        owner.resize(100, 100);
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
        // The desktop rectangle in global coordinates, which every anchor is placed against.
        desk = QGuiApplication::primaryScreen()->geometry();
    }
    // Wraps CBalloonTip::Show with a fixed title, text and information icon, with the owner as
    // parent; options and lifetime pass through unchanged.
    CBalloonTip* Show(QPoint anchor, unsigned options = 0xA0, int lifetime = 0) {
        return CBalloonTip::Show(
            QStringLiteral("Splitting Audio Tips:"), QString::fromLatin1(kTipText), anchor,
            QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation), options, &owner,
            QString(), lifetime);
    }
};

bool Gone(const QPointer<CBalloonTip>& tip) {
    // Flushing deferred deletes destroys a tip that deleted itself later, so the QPointer turns
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return tip.isNull();
}

} // namespace

TEST(BalloonTip, TheAnchorsQuadrantPicksTheStemAndTheTipTouchesTheAnchor) {
    Balloons f;
    ASSERT_GE(f.desk.width(), 640);
    // Quarter steps put each anchor in the middle of one quadrant of the desktop.
    const int w4 = f.desk.width() / 4, h4 = f.desk.height() / 4;
    struct Case {
        QPoint anchor;
        bool left, upper;
    } cases[] = {
        {f.desk.topLeft() + QPoint(w4, h4), true, true},
        {f.desk.topLeft() + QPoint(3 * w4, h4), false, true},
        {f.desk.topLeft() + QPoint(w4, 3 * h4), true, false},
        {f.desk.topLeft() + QPoint(3 * w4, 3 * h4), false, false},
    };
    for (const Case& c : cases) {
        // The trace value ranges over 0 to 3, one for each quadrant.
        SCOPED_TRACE(c.left * 2 + c.upper);
        CBalloonTip* tip = f.Show(c.anchor);
        ASSERT_TRUE(tip);
        EXPECT_TRUE(tip->isVisible());
        EXPECT_TRUE(tip->isWindow());
        EXPECT_EQ(tip->objectName(), QStringLiteral("BalloonHelpClass"));
        EXPECT_EQ(tip->parentWidget(), &f.owner);
        const QRect g = tip->geometry();
        // The stem's tip, taken in window coordinates, lands exactly on the anchor.
        EXPECT_EQ(g.topLeft() + tip->StemTip(), c.anchor);
        // Example: a 300-pixel-wide balloon gives q = 70, so the stem tip is at x 70 on the left
        // and 230 on the right.
        const int q = (g.width() - 20) / 4;
        EXPECT_EQ(tip->StemTip().x(), c.left ? q : 3 * q + 20);
        EXPECT_EQ(tip->StemOnTop(), c.upper);
        EXPECT_EQ(tip->StemTip().y(), c.upper ? 1 : g.height() - 2);
        // Upper half: the balloon hangs below its anchor; lower: above it.
        EXPECT_EQ(g.top() > c.anchor.y() - 2, c.upper);
        // Client area: 8 pixels in, and the 20-pixel stem band on its side.
        EXPECT_EQ(tip->ClientRect(), QRect(8, c.upper ? 28 : 8, g.width() - 16, g.height() - 36));
        // The content is wrapped within half the desktop.
        EXPECT_LE(tip->ClientRect().width(), f.desk.width() / 2);

        // The shape: the stem's tip belongs to the window, the corner of the
        // stem band on the other side does not.
        const QRegion shape = tip->mask();
        EXPECT_TRUE(shape.contains(tip->StemTip()));
        // The corner of the stem band on the side away from the stem lies outside the window's
        // shape.
        const QPoint farCorner(c.left ? g.width() - 12 : 12, c.upper ? 5 : g.height() - 5);
        EXPECT_FALSE(shape.contains(farCorner));
        EXPECT_FALSE(shape.contains(QPoint(1, c.upper ? 21 : 0))); // a rounded corner

        // Painted in the tooltip colours: the title bold in the header.
        const QImage img = Grab(tip);
        const QColor bg = QToolTip::palette().color(QPalette::ToolTipBase);
        const QColor text = QToolTip::palette().color(QPalette::ToolTipText);
        const QRect client = tip->ClientRect();
        EXPECT_COLOUR(img, client.left() + 20, client.bottom(), bg);
        // The outline row is the boundary next to the stem band: row 20 when the stem is on top,
        // height - 21 otherwise.
        EXPECT_COLOUR(img, g.width() / 2, c.upper ? 20 : g.height() - 21, text); // outline
        int titleInk = 0;
        // Counts pixels in the text colour within the first 16 rows of the client area, keeping 24
        // pixels away from each side.
        for (int x = client.left() + 24; x < client.right() - 24; ++x)
            for (int y = client.top(); y < client.top() + 16; ++y)
                titleInk += img.pixelColor(x, y) == text;
        EXPECT_GT(titleInk, 30);
        // Each balloon is closed before the next quadrant's is shown.
        tip->CloseBalloon();
    }
}

TEST(BalloonTip, NearAScreenEdgeItMovesInsideAndItsStemStillEndsAtTheAnchor) {
    Balloons f;
    for (QPoint anchor :
         {f.desk.topLeft() + QPoint(20, 40), QPoint(f.desk.right() - 12, f.desk.top() + 40),
          QPoint(f.desk.right() - 12, f.desk.bottom() - 3)}) {
        SCOPED_TRACE(anchor.x());
        CBalloonTip* tip = f.Show(anchor);
        ASSERT_TRUE(tip);
        const QRect g = tip->geometry();
        // Near the edges the balloon is moved to lie wholly on the desktop.
        EXPECT_TRUE(f.desk.contains(g)) << g.x() << "," << g.y() << " " << g.width();
        EXPECT_EQ(g.topLeft() + tip->StemTip(), anchor);
        EXPECT_TRUE(tip->mask().contains(tip->StemTip()));
        // The stem's tip stays at least 8 pixels from either side of the balloon.
        EXPECT_GE(tip->StemTip().x(), 8);
        EXPECT_LE(tip->StemTip().x(), g.width() - 8);
        tip->CloseBalloon();
    }
}

TEST(BalloonTip, CloseButtonClosesOnlyWhenReleasedOverItAndEachClosesOnItsOwn) {
    Balloons f;
    QPointer<CBalloonTip> first = f.Show(f.desk.topLeft() + QPoint(200, 150));
    QPointer<CBalloonTip> second = f.Show(f.desk.topLeft() + QPoint(500, 400));
    ASSERT_TRUE(first && second);
    // Exposure is awaited so the mouse events below reach the balloon.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    const QPoint button = first->CloseButtonRect().center();
    // The close button is 16 by 16 and sits in the client area's top-right corner.
    EXPECT_EQ(first->CloseButtonRect().size(), QSize(16, 16));
    EXPECT_EQ(first->CloseButtonRect().topRight(), first->ClientRect().topRight());

    QTest::mouseMove(first, button);
    // The button's states change on mouse events, so they are polled.
    QTRY_COMPARE(first->CloseButtonState(), CBalloonTip::kHot);
    QTest::mouseMove(first, first->ClientRect().center());
    QTRY_COMPARE(first->CloseButtonState(), CBalloonTip::kFlat);

    // Pressed on the button, released elsewhere: it stays.
    QTest::mousePress(first, Qt::LeftButton, {}, button);
    EXPECT_EQ(first->CloseButtonState(), CBalloonTip::kPushed);
    // Released off the button, the press is cancelled and the button goes back to flat.
    QTest::mouseRelease(first, Qt::LeftButton, {}, first->ClientRect().center());
    EXPECT_EQ(first->CloseButtonState(), CBalloonTip::kFlat);
    EXPECT_FALSE(Gone(first));
    EXPECT_TRUE(first->isVisible());

    // Pressed and released on it: this one goes, the other stays.
    QTest::mouseClick(first, Qt::LeftButton, {}, button);
    QTRY_VERIFY(Gone(first));
    // Closing one balloon leaves the other open.
    EXPECT_FALSE(Gone(second));
    EXPECT_TRUE(second->isVisible());

    // Assistive technology reads the balloon's title and text.
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(second);
    EXPECT_EQ(acc->role(), QAccessible::ToolTip);
    EXPECT_EQ(acc->text(QAccessible::Name), QStringLiteral("Splitting Audio Tips:"));
    EXPECT_EQ(acc->text(QAccessible::Description), QString::fromLatin1(kTipText));
    second->CloseBalloon();
    QTRY_VERIFY(Gone(second));
}

TEST(BalloonTip, FadesInStepsWhereTheDesktopCompositesAndAtOnceWhereNot) {
    Balloons f;
    const QPoint anchor = f.desk.topLeft() + QPoint(200, 150);

    // No compositing: shown and removed at once.
    CBalloonTip::CompositingProbe before = CBalloonTip::SetCompositingProbe([] { return false; });
    QPointer<CBalloonTip> tip = f.Show(anchor);
    EXPECT_EQ(tip->Opacity(), 255);
    EXPECT_FALSE(tip->FadeIn().isActive());
    // Without compositing, the balloon hides at once and no fade-out timer starts.
    tip->CloseBalloon();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->FadeOut().isActive());
    EXPECT_TRUE(Gone(tip));

    // Compositing, with tooltip fading on: 5, then up by 25 every 25 ms to
    // 255; closing starts at 250 and goes down by 25 to the end.
    const bool general = QApplication::isEffectEnabled(Qt::UI_General);
    const bool animate = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
    const bool fade = QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, true);
    CBalloonTip::SetCompositingProbe([] { return true; });
    tip = f.Show(anchor);
    EXPECT_EQ(tip->Opacity(), 5);
    EXPECT_TRUE(tip->FadeIn().isActive());
    EXPECT_EQ(tip->FadeIn().interval(), 25);
    QList<int> seen;
    // Samples every 5 ms and records each new opacity; the 40-sample cap ends the loop even if the
    // timer never stops.
    while (tip->FadeIn().isActive() && seen.size() < 40) {
        QTest::qWait(5);
        if (seen.isEmpty() || seen.back() != tip->Opacity())
            seen << tip->Opacity();
    }
    EXPECT_EQ(tip->Opacity(), 255);
    // Every value seen is 5 plus a multiple of 25, from 5, 30 and 55 up to 255 after ten steps.
    for (int v : seen)
        EXPECT_EQ((v - 5) % 25, 0) << v;
    tip->CloseBalloon();
    EXPECT_EQ(tip->Opacity(), 250);
    EXPECT_TRUE(tip->FadeOut().isActive());
    // It stays visible while it fades and is deleted only at the end.
    EXPECT_TRUE(tip->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Gone(tip), 2000);

    // A lifetime closes it by itself once it is fully shown.
    tip = f.Show(anchor, 0xA0, 100);
    QTRY_VERIFY_WITH_TIMEOUT(Gone(tip), 3000);

    CBalloonTip::SetCompositingProbe(before);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, animate);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, fade);
    QApplication::setEffectEnabled(Qt::UI_General, general);
}

TEST(BalloonTip, OnWaylandItIsAPopupOfItsOwnersWindow) {
    struct Case {
        const char* platform;
        unsigned options;
        Qt::WindowType type;
        bool onTop;
    } cases[] = {
        {"xcb", CBalloonTip::kTopmost, Qt::Tool, true},
        {"xcb", 0, Qt::Tool, false},
        {"offscreen", CBalloonTip::kTopmost, Qt::Tool, true},
        // The compositor places a pop-up relative to its parent window only.
        {"wayland", CBalloonTip::kTopmost, Qt::ToolTip, false},
        {"wayland-egl", 0, Qt::ToolTip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // WindowKind decides the window flags from the platform name and the options alone, so
        // each platform can be checked without running on it.
        const Qt::WindowFlags f =
            CBalloonTip::WindowKind(QString::fromLatin1(c.platform), c.options);
        // The mask keeps only the window-type bits, so the hint flags are checked separately.
        EXPECT_EQ(f & Qt::WindowType_Mask, c.type);
        EXPECT_EQ(bool(f & Qt::WindowStaysOnTopHint), c.onTop);
        // In every case the balloon window is made not to take the focus.
        EXPECT_TRUE(f & Qt::WindowDoesNotAcceptFocus);
    }
}
