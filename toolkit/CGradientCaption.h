#pragma once
// A banner: one line of text on a horizontal colour gradient, from the start
// colour at the left to the end colour at the right. The text is centred or
// indented by the left margin. Where the gradient fill cannot be used, the
// strip is painted as 255 bands of evenly stepped colours. It stays a
// QLabel, so its text is read and written as usual.

#include <QColor>
#include <QLabel>

class CGradientCaption : public QLabel {
    Q_OBJECT
public:
    explicit CGradientCaption(QWidget* parent = nullptr);

    void SetCaption(const QString& text);
    void SetColours(const QColor& start, const QColor& end);
    void SetTextColour(const QColor& c);
    void SetLeftMargin(int pixels);
    void SetCentred(bool on);
    // An optional font for the text, owned by the caller; null uses the
    // label's own font.
    void SetCaptionFont(const QFont* font);
    // Paints with the gradient fill (the default) or with the bands.
    void UseGradientFill(bool on);

    QColor StartColour() const { return start_; }
    QColor EndColour() const { return end_; }
    QColor TextColour() const { return textColour_; }
    bool IsCentred() const { return centred_; }
    int LeftMargin() const { return margin_; }

    static constexpr int kBands = 255;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int margin_ = 10;
    QColor start_, end_, textColour_;
    bool centred_ = false;
    const QFont* font_ = nullptr;
    bool gradient_ = true;
};
