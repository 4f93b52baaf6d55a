// Every label and button text of every page and dialog stays readable under
// a light and a dark desktop palette: measured by pixel, from grabs of the
// window with and without the text, as a contrast ratio of at least 4.5:1
// between the text's strongest pixel and the background under it.

#include "app/CPageTabCtrl.h"
#include "app/CQuintrelDlg.h"
#include "audio/CAudioClipDlg.h"
#include "audio/CAudioPage.h"
#include "audio/CAudioSettingsDlg.h"
#include "cdpage/RipOptionsDlg.h"
#include "tests/support/Recorders.h"
#include "video/CProfileCreatorDlg.h"
#include "video/CVideoClipDlg.h"
#include "video/CVideoSettingsDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. Each channel is scaled to
// 0..1 and linearised: a straight line up to 0.04045 and a 2.4 power curve above it. The channels
// are then weighted, with green counting most and blue least.
double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The ratio runs from 1:1 to 21:1 and is the same whichever colour is the text. Black against
// white gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1. Adding 0.05 to both
// keeps black from dividing by zero.
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A hand-set dark palette with light text on near-black window, base and button colours, so the
// same widgets are measured with their colours inverted. Disabled text gets a mid grey, but
// Measure skips disabled widgets.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 30), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(65, 65, 65));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    return p;
}

struct Finding {
    std::string where;
    double ratio;
};

// The text's contrast: the window grabbed with the text and without it;
// where they differ is text, measured against the pixel under it.
double TextContrast(QWidget* window, QWidget* w, const std::function<QString()>& get,
                    const std::function<void(const QString&)>& set) {
    const QString text = get();
    // The widget's own rectangle in window coordinates, so the grab also holds whatever the window
    // paints beneath the text, such as a parent's background.
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    const QImage with = window->grab(r).toImage();
    set(QString());
    // The second grab has the text emptied. Setting the text back afterwards leaves the window as
    // it was for the next measurement.
    const QImage without = window->grab(r).toImage();
    set(text);
    double best = 0;
    bool any = false;
    // The min bounds only guard against the two images differing in size. Every changed pixel
    // belongs to the text or its antialiasing, and the highest ratio among them is kept. One fully
    // inked pixel therefore decides the result, and faint edge pixels cannot lower it.
    for (int y = 0; y < std::min(with.height(), without.height()); ++y)
        for (int x = 0; x < std::min(with.width(), without.width()); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (a == b)
                continue;
            any = true;
            best = std::max(best, Contrast(a, b));
        }
    return any ? best : -1; // -1: nothing drawn (clipped away)
}

// Every enabled, shown label and button with text in window. With
// QUINTREL_CONTRAST_SHOTS naming a folder, each window measured is saved
// there as a picture, to be looked at.
void Measure(QWidget* window, const QString& where, std::vector<Finding>& low, int& measured) {
    const QString shots = qEnvironmentVariable("QUINTREL_CONTRAST_SHOTS");
    // A window lightness below 128 of 255 counts as dark. The regex turns each run of other
    // characters into one underscore, so "page Audio Converter" under the dark palette is saved as
    // "page_Audio_Converter-dark.png".
    if (!shots.isEmpty()) {
        QString name = where + (QApplication::palette().color(QPalette::Window).lightness() < 128
                                    ? QStringLiteral("-dark")
                                    : QStringLiteral("-light"));
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("_"));
        window->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    for (QLabel* l : window->findChildren<QLabel*>()) {
        // isVisibleTo is judged relative to window, so a control on a hidden tab page is left out
        // even while the window itself is shown.
        if (!l->isVisibleTo(window) || !l->isEnabled() || l->text().trimmed().isEmpty())
            continue;
        const double c = TextContrast(
            window, l, [l] { return l->text(); }, [l](const QString& t) { l->setText(t); });
        // A text that drew no pixel is neither counted nor reported.
        if (c < 0)
            continue;
        ++measured;
        // Anything below 4.5:1 is recorded with its text, for the failure report at the end.
        if (c < 4.5)
            low.push_back(
                {(where + QStringLiteral(": label \"%1\"").arg(l->text())).toStdString(), c});
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || !b->isEnabled() || b->text().trimmed().isEmpty())
            continue;
        const double c = TextContrast(
            window, b, [b] { return b->text(); }, [b](const QString& t) { b->setText(t); });
        if (c < 0)
            continue;
        ++measured;
        if (c < 4.5)
            low.push_back(
                {(where + QStringLiteral(": button \"%1\"").arg(b->text())).toStdString(), c});
    }
}

void Show(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

} // namespace

// Runs once per palette: false uses the style's standard light palette, true uses DarkPalette.
class Readable : public ::testing::TestWithParam<bool> {};

TEST_P(Readable, EveryTextOfEveryPageAndDialogIsReadable) {
    const bool dark = GetParam();
    // The application palette is global, so the current one is saved and put back for later tests.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    testing_support::MessageRecorder messages;
    testing_support::ChooserRecorder choosers;

    std::vector<Finding> low;
    int measured = 0;
    {
        // The main window and the dialogs live in this block, so they are destroyed before the
        // palette is restored.
        CQuintrelDlg main;
        Show(main);
        QTabBar* bar = main.Tabs()->TabBar();
        CFennick* media = nullptr;
        for (int i = 0; i < bar->count(); ++i) {
            // Processing events lets the newly selected page be laid out and painted before it is
            // grabbed inside the main window.
            bar->setCurrentIndex(i);
            QApplication::processEvents();
            Measure(&main, QStringLiteral("page %1").arg(bar->tabText(i)), low, measured);
            // The audio page's Media() object is kept because the media dialogs below are built on
            // it.
            if (auto* audio = qobject_cast<CAudioPage*>(main.Tabs()->Page(i)))
                media = &audio->Media();
        }
        ASSERT_TRUE(media);

        std::vector<std::pair<QString, std::unique_ptr<QDialog>>> dialogs;
        dialogs.emplace_back("audio settings", std::make_unique<CAudioSettingsDlg>(*media));
        dialogs.emplace_back("audio clip", std::make_unique<CAudioClipDlg>(*media));
        dialogs.emplace_back("video settings", std::make_unique<CVideoSettingsDlg>(*media));
        dialogs.emplace_back("video clip", std::make_unique<CVideoClipDlg>(*media));
        dialogs.emplace_back("profile creator", std::make_unique<CProfileCreatorDlg>());
        RipOptions options;
        dialogs.emplace_back("MP3 options", std::make_unique<CMp3OptionsDlg>(options));
        dialogs.emplace_back("Ogg options", std::make_unique<COggOptionsDlg>(options));
        // Each dialog is shown, measured on its own and hidden before the next one.
        for (auto& [name, dlg] : dialogs) {
            Show(*dlg);
            Measure(dlg.get(), name, low, measured);
            dlg->hide();
        }
    }
    QApplication::setPalette(before);

    // A floor on the count keeps the test from passing by measuring nothing, for example if every
    // text returned -1.
    EXPECT_GT(measured, 60) << "too few texts were found to measure";
    // Each low finding is reported as its own failure, so one run lists every unreadable text with
    // its ratio.
    for (const Finding& f : low)
        ADD_FAILURE() << f.where << ": contrast " << f.ratio << ":1";
}

// Names the two instances Light and Dark in the test output.
INSTANTIATE_TEST_SUITE_P(Palettes, Readable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });
