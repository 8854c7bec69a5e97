#pragma once

#include "ui/QEVViewController.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>

class QEVNavigationBar;
class QMouseEvent;

//! A navigation stack whose top screen can be dragged to the right from the window's left edge,
//! showing a picture of the screen below, taken when it was covered; a drag beyond 50 points
//! pops the top screen.
class QEVNavigationViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVNavigationViewController(QEVViewController* root, QWidget* parent = nullptr);
    ~QEVNavigationViewController() override;

    //! Takes ownership of vc; a picture of the key window is kept for the swipe back.
    void pushViewController(QEVViewController* vc, bool animated);
    //! Pops and releases the top screen (never the root) with its picture.
    void popViewController(bool animated);
    void popToRootViewController(bool animated);

    QList<QEVViewController*> viewControllers() const;
    QEVViewController* topViewController() const;
    QEVNavigationBar* navigationBar() const { return m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    //! Slides the bar up out of sight or back down; while it is hidden the screens take the
    //! stack's whole height.
    void setNavigationBarHidden(bool hidden, bool animated);
    //! Whether a pushed screen wants the tab bar hidden.
    bool wantsBottomBarHidden() const;
    //! Space kept free under the screens for a tab bar.
    void setBottomInset(int inset);

    const QList<QImage>& screenShotsList() const { return m_screenShotsList; }
    bool isMoving() const { return m_isMoving; }
    //! The picture of the key window (or of this stack's window when there is none).
    QImage capture() const;
    //! The picture of the window as a pop would show it, taken now: the screen below laid out
    //! at the present size.
    QImage pictureOfScreenBelow();
    //! One step of the drag: the stack slides right by x over the previous screen's picture.
    void moveViewWithX(float x);

    // The swipe's visible state, for tests and screenshots.
    QWidget* backgroundView() const { return m_backgroundView; }
    double lastScreenShotScale() const;
    float blackMaskAlpha() const;

Q_SIGNALS:
    void stackChanged();

protected:
    void viewDidLoad() override;
    QList<QEVViewController*> childrenForAppearance() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutScreen(QEVViewController* vc);
    //! While a screen slides in, what its stack uncovers (the strip a tab bar hidden by the push
    //! leaves under the covered screen) shows the window as it was when the push began.
    void showSlideBackdrop(const QImage& window);
    void relayoutScreensKeepingX();
    void updateBar();
    void attach(QEVViewController* vc);
    void ensureBackgroundView();
    bool handleMouse(QWidget* receiver, QMouseEvent* event);
    void panBegan(const QPointF& p);
    void panMoved(const QPointF& p);
    void panEnded(const QPointF& p, bool cancelled);
    QPointF windowPosition(const QMouseEvent* event) const;

    QEVNavigationBar* m_bar;
    QList<QPointer<QEVViewController>> m_stack;
    QList<QImage> m_screenShotsList;
    int m_bottomInset = 0;
    bool m_barHidden = false;
    //! A pushed screen is loading: its title and items reach the bar once the push sets it.
    bool m_loadingPushed = false;
    int m_barGeneration = 0;
    int m_slideGeneration = 0;
    QImage m_slideBackdrop;
    QPoint m_slideBackdropOrigin;

    // Swipe back.
    QPointF m_startTouch;
    bool m_isMoving = false;
    bool m_touchDown = false;
    bool m_settling = false;
    bool m_cancellingChildPress = false;
    QPointF m_pressPoint;
    QPointer<QWidget> m_pressReceiver;
    float m_x = 0;
    QPointer<QWidget> m_backgroundView;
    class ScreenShotView;
    class MaskView;
    class SlidePictureView;
    QPointer<ScreenShotView> m_lastScreenShotView;
    QPointer<MaskView> m_blackMask;
    const QEvent* m_lastEvent = nullptr;
    quint64 m_lastEventTimestamp = 0;
    int m_lastEventType = 0;
};
