#pragma once

#include <QString>

#include <functional>

class QEVAlertView;
class QEVBarButtonItem;
class QEVNavigationViewController;
class QEVProgressHUD;
class QEVTabBarController;
class QEVViewController;
class QColor;
class QFont;
class QLabel;
class QObject;
class QWidget;

//! The widget half of the toolbox: navigation-bar items, the plain alert, the progress overlays
//! on a view or on the key window, and the screen currently shown.
class UtilsUI {
public:
    // Navigation-bar items; the item belongs to target and calls action on every tap.
    static QEVBarButtonItem* backItemWith(QObject* target, std::function<void()> action);
    static QEVBarButtonItem* cancelItemWith(QObject* target, std::function<void()> action);
    static QEVBarButtonItem* buttonItemWithImageName(const QString& imageName,
        const QString& highlightImageName, QObject* target, std::function<void()> action);
    static QEVBarButtonItem* buttonItemWithTitle(const QString& title, QObject* target,
        std::function<void()> action);

    //! An alert titled "提示" with the message and one button "确定".
    static QEVAlertView* showAlert(const QString& message);
    //! Dials the number through the platform, or tells the user the device cannot call.
    static void callPhone(const QString& number);
    //! Fades the widget through an opacity effect; fully shown it has none, so it draws without
    //! the effect's off-screen pass.
    static void setOpacity(QWidget* widget, qreal opacity);
    //! A label of the font and text colour that paints no background of its own.
    static QLabel* labelWith(QWidget* parent, const QFont& font, const QColor& color);

    // Waiting overlays. Showing one first removes the last overlay of the view.
    static QEVProgressHUD* showWaitInView(QWidget* view, const QString& message);
    static QEVProgressHUD* showWaitInView(QWidget* view);
    static void hideWaitInView(QWidget* view);
    static QEVProgressHUD* showWait();
    static void hideWait();
    static QEVProgressHUD* showWaitWithMessage(const QString& message);

    // Notes that hide themselves after a second.
    static QEVProgressHUD* showSucessNoteInView(QWidget* view, const QString& message);
    static QEVProgressHUD* showFailedNoteInView(QWidget* view, const QString& message);
    static QEVProgressHUD* showDeafultNoteInView(QWidget* view, const QString& message);
    //! On the key window; the first two replace its waiting overlay.
    static QEVProgressHUD* showSucessWithMessage(const QString& message);
    static QEVProgressHUD* showFailedWithMessage(const QString& message);
    static QEVProgressHUD* showDeafultWithMessage(const QString& message);

    //! The stack of the selected tab when the window's root is a tab controller, else null.
    static QEVNavigationViewController* navigationController();
    //! The window's root when it is the main tab shell, else null.
    static QEVTabBarController* mainViewController();
    //! The top screen of the selected tab's stack, else the window's root screen.
    static QEVViewController* currentViewController();

    static QString defaultWaitText();
};
