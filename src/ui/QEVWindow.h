#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QEVViewController;
class QTimer;

//! The window, which is the client's screen: it opens at 375 × 667 points (scale 1), can be
//! resized down to the smallest phone the screens are laid out for (320 × 480) and up to any
//! size, and holds the root screen, which follows its size; alerts, sheets and overlays of the
//! key window are laid over it.
class QEVWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 667;
    static constexpr int kMinimumWidth = 320;
    static constexpr int kMinimumHeight = 480;

    //! A kept frame: its size, and its place when that is still on a screen.
    struct Frame {
        QSize size;
        std::optional<QPoint> position;
    };
    //! The frame kept as "x,y,width,height" (`frameText`): none for a text that is not one; the
    //! size raised to the smallest; the place dropped unless the frame's top strip (where the
    //! window is dragged) lies at least 44 × 44 points on one of `screens`.
    static std::optional<Frame> frameFromText(const QString& text, const QList<QRect>& screens);
    static QString frameText(const QPoint& position, const QSize& size);

    explicit QEVWindow(QWidget* parent = nullptr);
    ~QEVWindow() override;

    //! The window that overlays and screenshots go to: the last made key, else null.
    static QEVWindow* keyWindow();
    void makeKey();
    void makeKeyAndVisible();

    //! Replaces the root screen; the window owns it, the old one is released.
    void setRootViewController(QEVViewController* root);
    QEVViewController* rootViewController() const;

    //! From now on the window keeps its size and place in the user defaults (a moment after each
    //! change, and when it closes), and takes the ones kept there now.
    void rememberFrame();
    //! Writes the frame to the user defaults at once.
    void saveFrame();

    //! Asked when the window is to close: true lets it close now; false keeps it open, and the
    //! guard may close it later with closeAnyway() (once the parent has confirmed, say).
    void setCloseGuard(std::function<bool()> mayClose) { m_closeGuard = std::move(mayClose); }
    //! Closes the window without asking the guard.
    void closeAnyway();

    //! Pixels per point (the phone's picture scale; 1 here).
    static qreal screenScale() { return 1.0; }
    //! The screen's size in points: the key window's, else the phone's.
    static QSize screenSize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void frameChanged();

    QPointer<QEVViewController> m_root;
    QTimer* m_saveTimer = nullptr;
    std::function<bool()> m_closeGuard;
    bool m_closingAnyway = false;
};
