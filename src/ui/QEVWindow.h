#pragma once

#include <QPointer>
#include <QWidget>

class QEVViewController;

//! The phone window: 375 × 667 points at scale 1, holding the root screen; alerts, sheets and
//! overlays of the key window are laid over it.
class QEVWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 667;

    explicit QEVWindow(QWidget* parent = nullptr);
    ~QEVWindow() override;

    //! The window that overlays and screenshots go to: the last made key, else null.
    static QEVWindow* keyWindow();
    void makeKey();
    void makeKeyAndVisible();
    //! Before the window is first shown: makes it able to show web pages from the start, so the
    //! first page does not make Qt re-create it (a black flash). Only where OpenGL already works
    //! in this process; elsewhere, and once the window is made, nothing changes.
    void prepareForWebPages();

    //! Replaces the root screen; the window owns it, the old one is released.
    void setRootViewController(QEVViewController* root);
    QEVViewController* rootViewController() const;

    //! Pixels per point (the phone's picture scale; 1 here).
    static qreal screenScale() { return 1.0; }
    //! The screen's size in points: the key window's, else the phone's.
    static QSize screenSize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QEVViewController> m_root;
};
