/*
 * A plain-text label that acts as a link while the link function is on. Its hot, focused and
 * visited flags choose the text colour. Refresh pushes colour, cursor, tool tip and focus policy
 * after every change. A click released inside the label, Space, or the accessible press action all
 * call OpenLink, which hands the address to the platform shell and marks the link visited.
 */
#include "toolkit/CLinkLabel.h"

#include "platform/Services.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Link colours, in the order TextColour tries them: hot, focused, visited, plain link.
const QColor kHot(255, 0, 0);
const QColor kFocused(0, 128, 128);
const QColor kVisited(128, 0, 128);
const QColor kLink(0, 0, 255);

// Assistive technology sees a link with a press action while the link
// function is on, and static text otherwise.
class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(CLinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}
    QAccessible::Role role() const override {
        return Label()->IsLinkOn() ? QAccessible::Link : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return Label()->accessibleName().isEmpty() ? Label()->text()
                                                       : Label()->accessibleName();
        case QAccessible::Description:
            return Label()->IsLinkOn() ? Label()->Link() : QString();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override {
        return Label()->IsLinkOn() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && Label()->IsLinkOn())
            Label()->OpenLink();
    }

private:
    CLinkLabel* Label() const { return static_cast<CLinkLabel*>(widget()); }
};

QAccessibleInterface* LinkFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("CLinkLabel"))
        return new AccessibleLink(static_cast<CLinkLabel*>(object));
    return nullptr;
}

} // namespace

CLinkLabel::CLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    static const bool installed = (QAccessible::installFactory(LinkFactory), true);
    (void)installed;
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    Refresh();
}

void CLinkLabel::SetLink(const QString& address) {
    address_ = address;
    Refresh();
}

void CLinkLabel::SetLinkOn(bool on) {
    linkOn_ = on;
    // Turning the link off clears hot and focused but keeps visited, which shows again when the
    // link is turned back on.
    if (!on)
        hot_ = focused_ = false;
    Refresh();
}

void CLinkLabel::SetPlainColor(const QColor& c) {
    plain_ = c;
    Refresh();
}

void CLinkLabel::SetOptions(unsigned options) {
    options_ = options;
    Refresh();
}

QColor CLinkLabel::TextColour() const {
    if (!linkOn_)
        return plain_;
    if (hot_)
        return kHot;
    if (focused_)
        return kFocused;
    if (visited_)
        return kVisited;
    return kLink;
}

// Colour, cursor, tip and focus follow the state.
void CLinkLabel::Refresh() {
    QPalette p = palette();
    // All three colour groups get the same colour, so a disabled or inactive label shows its link
    // state too.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::WindowText, TextColour());
    setPalette(p);
    if (linkOn_ && !(options_ & kNoHandCursor))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setToolTip(linkOn_ ? address_ : QString());
    // Without the link the label cannot take the focus, so it drops out of the tab order.
    setFocusPolicy(linkOn_ ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* e) {
    // Mouse tracking, set in the constructor, brings these moves without a button held.
    if (linkOn_ && !hot_ && rect().contains(e->position().toPoint())) {
        hot_ = true;
        Refresh();
    } else if (hot_ && !rect().contains(e->position().toPoint())) {
        hot_ = false;
        Refresh();
    }
    QLabel::mouseMoveEvent(e);
}

void CLinkLabel::leaveEvent(QEvent* e) {
    if (hot_) {
        hot_ = false;
        Refresh();
    }
    QLabel::leaveEvent(e);
}

void CLinkLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && linkOn_) {
        if (options_ & kFocusOnClick)
            setFocus(Qt::MouseFocusReason);
        // focused_ turns on at the press even when kFocusOnClick is off and the label never gets
        // the focus. The release then needs it to open the link.
        focused_ = true;
        Refresh();
    }
    QLabel::mousePressEvent(e);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && linkOn_ && focused_ &&
        rect().contains(e->position().toPoint()))
        OpenLink();
    QLabel::mouseReleaseEvent(e);
}

void CLinkLabel::keyPressEvent(QKeyEvent* e) {
    // With the link off, every key is accepted here and none reaches QLabel.
    if (!linkOn_) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier) {
        OpenLink();
        e->accept();
        return;
    }
    QLabel::keyPressEvent(e);
}

void CLinkLabel::focusInEvent(QFocusEvent* e) {
    if (linkOn_) {
        focused_ = true;
        Refresh();
    }
    QLabel::focusInEvent(e);
}

void CLinkLabel::focusOutEvent(QFocusEvent* e) {
    // Losing the focus also clears hot, even with the pointer still over the label.
    hot_ = focused_ = false;
    Refresh();
    QLabel::focusOutEvent(e);
}

bool CLinkLabel::OpenLink() {
    // The shell service says only whether the address was handed on; the
    // desktop's opener reports no finer reason, so a failure is taken as
    // nothing being there to open it.
    if (!platform::shell().Open(address_)) {
        QApplication::beep();
        platform::messages().Show(
            QCoreApplication::translate("CLinkLabel", "Can't open link:\n\n") +
                ErrorText(kNoAssociation),
            QString(), platform::Icon::Warning);
        return false;
    }
    // Only a link that was handed on successfully turns visited.
    visited_ = true;
    Refresh();
    return true;
}

// Maps an error code to its message. Any other code gives "Unknown Error" with the number filled
// in.
QString CLinkLabel::ErrorText(int code) {
    switch (code) {
    case 0:
        return QCoreApplication::translate("CLinkLabel",
                                           "The operating system is out\nof memory or resources.");
    case 2:
        return QCoreApplication::translate("CLinkLabel", "The specified file was not found.");
    case 3:
        return QCoreApplication::translate("CLinkLabel", "The specified path was not found.");
    case 5:
        return QCoreApplication::translate(
            "CLinkLabel", "The operating system denied\naccess to the specified file.");
    case 8:
        return QCoreApplication::translate(
            "CLinkLabel", "There was not enough memory to complete the operation.");
    case 11:
        return QCoreApplication::translate(
            "CLinkLabel", "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QCoreApplication::translate("CLinkLabel", "A sharing violation occurred. ");
    case 27:
        return QCoreApplication::translate("CLinkLabel",
                                           "The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral(
            "The DDE transaction could not\nbe completed because the request timed out.");
    case 29:
        return QCoreApplication::translate("CLinkLabel", "The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE "
                              "transactions\nwere being processed.");
    case 31:
        return QStringLiteral(
            "There is no application associated\nwith the given filename extension.");
    case 32:
        return QCoreApplication::translate("CLinkLabel",
                                           "The specified dynamic-link library was not found.");
    default:
        return QCoreApplication::translate("CLinkLabel", "Unknown Error (%1) occurred.").arg(code);
    }
}
