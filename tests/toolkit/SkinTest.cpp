// The skinned buttons and group boxes, the link label, the gradient caption
// and the balloon tips: painted offscreen and read back by pixels, driven by
// real input events.

#include "CXPButton.h"
#include "CXPGroupBox.h"
#include "Controls.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage Grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
std::string Name(const QColor& c) {
    return c.name().toStdString();
}
#define EXPECT_COLOUR(img, x, y, colour)                                                           \
    EXPECT_EQ(Name((img).pixelColor(x, y)), Name(colour)) << "at " << (x) << "," << (y)

// Shade i of the button's 64: grey falls by i/3 at rest and i/4 while hot;
// blue by i/5 unless emphasised (focus, pressed or default), then by i/4 at
// rest and i/3 while hot.
QColor Shade(int i, bool hot, bool emphasised) {
    const int grey = 255 - (hot ? i / 4 : i / 3);
    const int blue = 255 - (!emphasised ? i / 5 : hot ? i / 3 : i / 4);
    return QColor(grey, grey, blue);
}

// Two skinned buttons in a shown window, 150 by 20 each.
struct XPButtons {
    QWidget window;
    QPushButton* a;
    QPushButton* b;
    XPButtons() {
        window.resize(400, 60);
        auto* row = new QHBoxLayout(&window);
        a = toolkit::SkinnedButton(QString(), &window);
        b = toolkit::SkinnedButton(QStringLiteral("Contact Support"), &window);
        for (auto* w : {a, b}) {
            w->setFixedSize(150, 20);
            row->addWidget(w);
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    CXPButton* A() const { return static_cast<CXPButton*>(a); }
};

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
        EXPECT_COLOUR(img, 10, 2 + y, Shade(63 * y / 16, false, false));
        EXPECT_COLOUR(img, 140, 2 + y, Shade(63 * y / 16, false, false));
    }
    EXPECT_COLOUR(img, 10, 2, QColor(255, 255, 255));
    EXPECT_COLOUR(img, 10, 17, QColor(236, 236, 244));

    // However tall, no row goes past the last shade, and the bottom row is
    // the darkest.
    for (int h : {1, 2, 63, 64, 65, 1000}) {
        SCOPED_TRACE(h);
        int last = -1;
        for (int y = 0; y < h; ++y) {
            const int i = CXPButton::GradientIndex(y, h);
            ASSERT_GE(i, last);
            ASSERT_LE(i, 63);
            last = i;
        }
        EXPECT_EQ(last, 63 * (h - 1) / h);
    }
}

TEST(XPButton, HotOrangeEdgesWinOverFocusBlueAndLeavingDropsThem) {
    XPButtons f;
    QSignalSpy clicked(f.a, &QAbstractButton::clicked);
    // Neither hot nor focused: the gradient reaches the inner edges.
    f.b->setFocus();
    QImage img = Grab(f.a);
    for (const Edge& e : kEdges)
        EXPECT_COLOUR(img, e.x, e.y, Shade(63 * (e.y - 2) / 16, false, false));

    // Focused: blue edges, the face emphasised.
    f.a->setFocus();
    img = Grab(f.a);
    for (const Edge& e : kEdges)
        EXPECT_COLOUR(img, e.x, e.y, e.focus);
    EXPECT_COLOUR(img, 10, 10, Shade(63 * 8 / 16, false, true));

    // The pointer over the focused button: orange edges, the hot face.
    QTest::mouseMove(f.a, QPoint(75, 10));
    QTRY_VERIFY(f.A()->IsHot());
    img = Grab(f.a);
    for (const Edge& e : kEdges)
        EXPECT_COLOUR(img, e.x, e.y, e.hot);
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
    EXPECT_COLOUR(img, 2, 10, Shade(63 * 8 / 16, false, false));

    // Still an ordinary push button.
    QTest::mouseClick(f.a, Qt::LeftButton, {}, QPoint(75, 10));
    EXPECT_EQ(clicked.count(), 1);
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
    const int centred = 2 + (146 - width) / 2;
    auto [first, last] = columns(Grab(f.b), text);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, centred + 16, 2);
    EXPECT_LE(last, centred + 16 + width);

    f.b->setEnabled(false);
    const QImage img = Grab(f.b);
    auto [light, lightEnd] = columns(img, f.b->palette().color(QPalette::Light));
    ASSERT_GE(light, 0);
    EXPECT_NEAR(light, centred + 1, 2);
}

TEST(XPGroupBox, CaptionInterruptsTheFrameLineAndNoTextDrawsFromTheTop) {
    QWidget page;
    page.resize(420, 200);
    auto* boxes = new QHBoxLayout(&page);
    auto* captioned = new CXPGroupBox(QString(), &page);
    auto* bare = new CXPGroupBox(QString(), &page);
    const QColor frame(200, 0, 0), background(255, 255, 0), title(0, 0, 169);
    for (CXPGroupBox* b : {captioned, bare}) {
        b->setFixedSize(200, 80);
        boxes->addWidget(b);
        b->SetFrameColor(frame).SetTitleColor(title).SetTitleBold(true);
        b->SetTitleBackground(background);
    }
    captioned->SetTitle(QStringLiteral("Options"));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    EXPECT_EQ(captioned->CaptionText(), QStringLiteral(" Options "));
    EXPECT_TRUE(captioned->font().bold());
    const QFontMetrics fm(captioned->font());
    const QRect caption = captioned->CaptionRect();
    EXPECT_EQ(caption,
              QRect(11, 1, fm.horizontalAdvance(QStringLiteral(" Options ")), fm.height()));
    const int line = 1 + fm.height() / 2;
    QImage img = Grab(captioned);
    EXPECT_COLOUR(img, 8, line, frame);
    EXPECT_COLOUR(img, caption.left() + 1, line, background);  // the leading blank
    EXPECT_COLOUR(img, caption.right() - 1, line, background); // the trailing blank
    EXPECT_COLOUR(img, caption.right() + 2, line, frame);
    EXPECT_COLOUR(img, 190, line, frame);
    EXPECT_COLOUR(img, 1, 50, frame);
    EXPECT_COLOUR(img, 198, 50, frame);
    EXPECT_COLOUR(img, 100, 78, frame);
    int titlePixels = 0;
    for (int x = caption.left(); x <= caption.right(); ++x)
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            titlePixels += img.pixelColor(x, y) == title;
    EXPECT_GT(titlePixels, 10);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(captioned)->text(QAccessible::Name),
              QStringLiteral("Options"));

    // No text at all: the frame starts at the top and nothing interrupts it.
    EXPECT_TRUE(bare->CaptionText().isEmpty());
    img = Grab(bare);
    for (int x = 8; x <= 191; ++x) {
        SCOPED_TRACE(x);
        EXPECT_COLOUR(img, x, 1, frame);
        ASSERT_NE(img.pixelColor(x, line), background);
    }

    // The window style: a band behind the caption, the body below it.
    const QColor band(0, 160, 0), body(240, 240, 240);
    captioned->SetBoxStyle(CXPGroupBox::kWindow).SetFills(band, body);
    EXPECT_EQ(captioned->CaptionRect().topLeft(), QPoint(3, 3));
    img = Grab(captioned);
    EXPECT_COLOUR(img, 195, 1 + fm.height() / 2, band);
    EXPECT_COLOUR(img, 1, 1 + fm.height() + 4, frame); // the body's top-left corner
    EXPECT_COLOUR(img, 100, 1 + fm.height() + 4, frame);
    EXPECT_COLOUR(img, 100, 60, body);
}

TEST(XPGroupBox, TheFactoryGivesTheDialogsSetUp) {
    QWidget dialog;
    QGroupBox* g = toolkit::GroupBox(QStringLiteral("MP3"), &dialog);
    auto* box = qobject_cast<CXPGroupBox*>(g);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->TitleColor(), QColor(0, 0, 169));
    EXPECT_EQ(box->TitleBackground(), QColor(214, 222, 247));
    EXPECT_TRUE(box->font().bold());
    EXPECT_EQ(box->CaptionText(), QStringLiteral(" MP3 "));
    EXPECT_EQ(box->BoxStyle(), CXPGroupBox::kFrame);
}
