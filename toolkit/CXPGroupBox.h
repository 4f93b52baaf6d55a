#pragma once
// A group box with a rounded frame and a caption of its own colours and
// font. The frame style interrupts the frame line behind the caption with
// the caption background colour; the window style fills a rounded band
// behind the caption and the body below it. The setters redraw at once and
// return the box, so calls can be chained. It stays a QGroupBox, so layouts
// and assistive technology see the stock control.

#include <QColor>
#include <QFont>
#include <QGroupBox>

class CXPGroupBox : public QGroupBox {
    Q_OBJECT
public:
    enum BoxStyle { kFrame = 0, kWindow = 1 };

    explicit CXPGroupBox(const QString& title = QString(), QWidget* parent = nullptr);

    virtual CXPGroupBox& SetFrameColor(const QColor& c);
    virtual CXPGroupBox& SetTitleColor(const QColor& c);
    virtual CXPGroupBox& SetFills(const QColor& band, const QColor& body);
    virtual CXPGroupBox& SetFill(const QColor& c);
    virtual CXPGroupBox& SetBoxStyle(int style);
    // The caption becomes the text with one blank on each side.
    virtual CXPGroupBox& SetTitle(const QString& text);
    virtual CXPGroupBox& SetTitleBold(bool bold);
    virtual CXPGroupBox& SetTitleFace(const QString& face);
    virtual CXPGroupBox& SetTitleUnderline(bool on);
    virtual CXPGroupBox& SetTitleItalic(bool on);
    virtual CXPGroupBox& SetTitlePointSize(int points);
    virtual CXPGroupBox& SetTitleFont(const QFont& font);
    // Only stored; the next paint uses it.
    void SetTitleBackground(const QColor& c) { captionBackground_ = c; }

    // The caption's font: the box's own font until a title setter changes
    // it. Only the caption takes it; the controls inside keep the window's.
    QFont TitleFont() const;

    QColor FrameColor() const { return border_; }
    QColor TitleColor() const { return captionText_; }
    QColor TitleBackground() const { return captionBackground_; }
    QColor BandColor() const { return band_; }
    QColor BodyColor() const { return body_; }
    int BoxStyle() const { return style_; }
    // What is drawn as the caption: the caption text, or else the box's
    // title with a blank on each side (nothing for an empty title).
    QString CaptionText() const;
    // Where the caption is drawn, in the box's coordinates; empty without one.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Redraw();

    QString caption_;
    // Set by the title setters; the box's font (which its children inherit)
    // stays the window's.
    bool ownTitleFont_ = false;
    QFont titleFont_;
    QColor border_, band_, body_, captionText_, captionBackground_;
    int style_ = kFrame;
};
