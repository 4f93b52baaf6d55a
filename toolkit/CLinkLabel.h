#pragma once
// A text label that is either a web link or plain text. As a link it is
// coloured by its state (red under the pointer, teal with the focus, purple
// once opened, else blue), shows the hand cursor and its address as a tip,
// and opens the address through the shell when clicked or when Space is
// pressed; a failure is reported with the shell's reason. With the link
// function off it shows its text in a fixed colour and ignores keys.

#include <QColor>
#include <QLabel>

class CLinkLabel : public QLabel {
    Q_OBJECT
public:
    // Option bits.
    static constexpr unsigned kFocusOnClick = 0x10;
    static constexpr unsigned kNoHandCursor = 0x02 | 0x20; // either bit keeps the arrow
    static constexpr unsigned kDefaultOptions = 0x15;

    // What the shell reports when nothing on the desktop takes the address:
    // the opener (xdg-open) is missing or found no handler for it.
    static constexpr int kNoAssociation = 31;

    explicit CLinkLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void SetLink(const QString& address);
    void SetLinkOn(bool on);
    void SetPlainColor(const QColor& c);
    void SetOptions(unsigned options);

    QString Link() const { return address_; }
    bool IsLinkOn() const { return linkOn_; }
    bool IsHot() const { return hot_; }
    bool IsFocused() const { return focused_; }
    bool IsVisited() const { return visited_; }
    // The colour the text has now.
    QColor TextColour() const;

    // Opens the address; on failure beeps and shows "Can't open link:" with
    // the reason. True when it opened.
    bool OpenLink();

    // The reason the shell gives for an error code.
    static QString ErrorText(int code);

protected:
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void Refresh();

    QColor plain_{0, 0, 0};
    bool linkOn_ = true;
    bool focused_ = false;
    bool hot_ = false;
    bool visited_ = false;
    unsigned options_ = kDefaultOptions;
    QString address_;
};
