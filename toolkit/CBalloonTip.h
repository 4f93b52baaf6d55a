#pragma once
// A short help text in a balloon: a rounded box in the tooltip colours with
// a pointed stem aimed at a spot on the screen, an icon and a bold title on
// its first line, a close button, and the text below. It is a top-level
// window of its own, owned by the window that asked for it; it fades in
// where the desktop composites, stays until closed (or its lifetime ends),
// fades out and goes away. Several may be open at once.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <QWidget>

class CBalloonTip : public QWidget {
    Q_OBJECT
public:
    // Option bits.
    static constexpr unsigned kDeleteSelf = 0x10;
    static constexpr unsigned kCloseButton = 0x20;
    static constexpr unsigned kTopmost = 0x80;
    static constexpr unsigned kNoFadeIn = 0x100;
    static constexpr unsigned kNoFadeOut = 0x200;

    // Timers, with the ids they are known by.
    static constexpr int kFadeInTimer = 3333, kFadeOutTimer = 3334, kLifetimeTimer = 3335,
                         kPointerTimer = 3336;
    static constexpr int kFadeStepMs = 25;
    static constexpr int kPointerCheckMs = 500;
    static constexpr int kFadeStep = 25;

    static constexpr int kBorder = 8;
    static constexpr int kStem = 20;
    static constexpr int kCloseSize = 16;
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 8;
    static constexpr qreal kCornerRadius = 12; // corners rounded by 24

    enum CloseState { kFlat, kHot, kPushed };

    // Shows a new balloon for owner (or, without one, the application's
    // active window; with neither nothing is shown and null is returned).
    // The balloon deletes itself when it is gone. lifetimeMs 0 keeps it
    // until it is closed.
    static CBalloonTip* Show(const QString& title, const QString& content, const QPoint& anchor,
                             const QIcon& icon, unsigned options, QWidget* owner,
                             const QString& address = QString(), int lifetimeMs = 0);

    // Whether the desktop composites windows, so that fading can be seen.
    // A probe may be put in place (null puts the system's back); returns
    // the previous one.
    using CompositingProbe = bool (*)();
    static CompositingProbe SetCompositingProbe(CompositingProbe probe);
    // The balloon's window kind on a windowing platform ("xcb", "wayland",
    // ...). Where a program may not place its own windows (Wayland), it is
    // a pop-up placed relative to its owner's window, which the compositor
    // honours; elsewhere a tool window placed at its screen position.
    static Qt::WindowFlags WindowKind(const QString& platformName, unsigned options);
    static bool DesktopComposites();

    QString Title() const { return title_; }
    QString Content() const { return content_; }
    QPoint Anchor() const { return anchor_; }
    unsigned Options() const { return options_; }
    int Opacity() const { return opacity_; }
    CloseState CloseButtonState() const { return closeState_; }
    // The stem's tip, in the balloon's coordinates, and whether the balloon
    // hangs below its anchor (the stem at its top).
    QPoint StemTip() const { return tip_; }
    bool StemOnTop() const { return stemOnTop_; }
    QRect ClientRect() const { return client_; }
    QRect CloseButtonRect() const;
    const QPainterPath& Outline() const { return outline_; }
    const QTimer& FadeIn() const { return fadeIn_; }
    const QTimer& FadeOut() const { return fadeOut_; }

    // Starts closing: fades out (or goes at once) and destroys the window.
    void CloseBalloon();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    CBalloonTip(const QString& title, const QString& content, const QPoint& anchor,
                const QIcon& icon, unsigned options, QWidget* owner, const QString& address,
                int lifetimeMs);
    void Layout();
    void SetOpacity(int alpha);
    void FadeInStep();
    void FadeOutStep();
    void SetCloseState(CloseState s);
    void CheckPointer();

    QString title_, content_, address_;
    QPoint anchor_;
    unsigned options_;
    int lifetimeMs_;
    QPixmap icon_;
    QFont titleFont_, contentFont_;
    QColor background_, text_;
    QPainterPath outline_;
    QRect client_;
    QPoint tip_;
    bool stemOnTop_ = true;
    int headerH_ = 0;
    int opacity_ = 255;
    CloseState closeState_ = kFlat;
    bool closing_ = false;
    QTimer fadeIn_, fadeOut_, lifetime_, pointer_;
};
