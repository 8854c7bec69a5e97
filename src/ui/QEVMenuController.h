#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>

class QEVButton;
class QWidget;

//! One custom item of the edit menu.
struct QEVMenuItem {
    QString title;
    std::function<void()> action;
};

//! The one edit menu of the client (UIKit's shared menu controller): a dark bar of custom items
//! pointing at a rectangle of a view, over that view's window. A tap on an item hides the menu and
//! runs the item; a tap anywhere else hides it, and so does the view moving or hiding (its list
//! scrolled). Every hiding, whatever its cause, is told by didHideMenu, which rows use to drop
//! their highlight.
class QEVMenuController : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kBarHeight = 36;
    static constexpr qreal kArrowHeight = 8;

    static QEVMenuController* sharedMenuController();
    //! Test-only: hides and drops the menu.
    static void resetForTesting();
    ~QEVMenuController() override;

    void setMenuItems(const QList<QEVMenuItem>& items);
    const QList<QEVMenuItem>& menuItems() const { return m_items; }
    //! The rectangle the menu points at, in `view`'s coordinates.
    void setTargetRect(const QRectF& rect, QWidget* view);
    //! Rebuilds a shown menu for changed items or target.
    void update();
    void setMenuVisible(bool visible, bool animated = true);
    bool isMenuVisible() const { return !m_overlay.isNull(); }

    //! The bar while shown (tests and screenshots), and its item buttons.
    QWidget* menuView() const;
    QList<QEVButton*> itemButtons() const;

    //! Where a bar of `barWidth` goes for a target rectangle, both in window coordinates, within
    //! `area` (the screen the target is on) and below the status bar: above the target's shown
    //! part, or below it when there is no room above, or inside at the area's top when the
    //! target fills it. `arrowUp` tells which way the arrow points.
    static QRectF barFrame(const QRectF& target, qreal barWidth, const QRectF& area,
                           bool* arrowUp);

Q_SIGNALS:
    void willShowMenu();
    void didShowMenu();
    void willHideMenu();
    void didHideMenu();

private:
    explicit QEVMenuController(QObject* parent);
    void show();
    void hide();
    void choose(int index);

    QList<QEVMenuItem> m_items;
    QRectF m_targetRect;
    QPointer<QWidget> m_targetView;
    QPointer<QWidget> m_overlay;
};
