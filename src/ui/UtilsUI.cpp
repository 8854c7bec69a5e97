/*
 * Builds navigation-bar items, labels, alerts and progress overlays, and finds the screen now
 * shown. The bar-item makers all end in connected(), which attaches the action. Waiting overlays
 * go through showWaitOn() and removeLastOverlay(), so a new one takes the place of the last one on
 * the same view. Overlay calls that take no view look up the key window at the moment of the call.
 * Nothing is remembered here between calls: an overlay to hide is found again through
 * QEVProgressHUD::lastIn().
 */
#include "ui/UtilsUI.h"

#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVURLOpener.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVWindow.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>

namespace {
// An empty action leaves the item without a handler, since calling an empty std::function would
// throw. With no target, the item itself is passed as the receiver.
QEVBarButtonItem* connected(QEVBarButtonItem* item, QObject* target, std::function<void()> action)
{
    if (action)
        item->onTriggered(target ? target : item, std::move(action));
    return item;
}

// Does nothing when lastIn() finds no overlay, so callers need not know whether a wait is showing.
void removeLastOverlay(QWidget* view, bool animated)
{
    if (QEVProgressHUD* hud = QEVProgressHUD::lastIn(view))
        hud->hide(animated);
}

// Callers pass QEVWindow::keyWindow() straight in, so a missing window ends here and gives
// nullptr. Check the result before using it.
QEVProgressHUD* showWaitOn(QWidget* view, const QString& message)
{
    if (!view)
        return nullptr;
    // The old overlay goes without animation, so that it does not fade out while the new one
    // appears.
    removeLastOverlay(view, false);
    return QEVProgressHUD::showWait(view, message, true);
}
} // namespace

QString UtilsUI::defaultWaitText()
{
    return QStringLiteral("加载中...");
}

QEVBarButtonItem* UtilsUI::backItemWith(QObject* target, std::function<void()> action)
{
    return connected(QEVBarButtonItem::withImage(QStringLiteral("NavigationButtonBack"), QString(),
                         target),
        target, std::move(action));
}

QEVBarButtonItem* UtilsUI::cancelItemWith(QObject* target, std::function<void()> action)
{
    return buttonItemWithTitle(QStringLiteral("取消"), target, std::move(action));
}

QEVBarButtonItem* UtilsUI::buttonItemWithImageName(const QString& imageName,
    const QString& highlightImageName, QObject* target, std::function<void()> action)
{
    return connected(QEVBarButtonItem::withImage(imageName, highlightImageName, target), target,
        std::move(action));
}

QEVBarButtonItem* UtilsUI::buttonItemWithTitle(const QString& title, QObject* target,
    std::function<void()> action)
{
    return connected(QEVBarButtonItem::withTitle(title, target), target, std::move(action));
}

QEVAlertView* UtilsUI::showAlert(const QString& message)
{
    auto* alert = new QEVAlertView(QStringLiteral("提示"), message, QStringLiteral("确定"));
    alert->show();
    return alert;
}

void UtilsUI::callPhone(const QString& number)
{
    const QUrl url(QStringLiteral("tel://%1").arg(number));
    const std::shared_ptr<QEVURLOpener> opener = QEVPlatform::urlOpener();
    // A handler that is named but does not start counts as none.
    if (url.isValid() && opener && opener->canOpenURL(url) && opener->openURL(url))
        return;
    showAlert(QStringLiteral("您的设备不支持电话功能"));
}

QLabel* UtilsUI::labelWith(QWidget* parent, const QFont& font, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    // QWidget::palette() hands out a const reference, so the colour is set on a copy and the copy
    // is given back. WindowText is the role a QLabel draws its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// On a plain widget, 0.5 creates an effect, a later 0.3 reuses it and 1 takes it off again. The
// widget must not be null.
void UtilsUI::setOpacity(QWidget* widget, qreal opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        // The cast gives null for an effect of another kind, such as a shadow, so that one stays.
        // Qt deletes the effect that is taken off.
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        // A widget holds a single graphics effect, so installing this one deletes an effect of
        // another kind.
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

QEVProgressHUD* UtilsUI::showWaitInView(QWidget* view, const QString& message)
{
    return showWaitOn(view, message);
}

QEVProgressHUD* UtilsUI::showWaitInView(QWidget* view)
{
    return showWaitOn(view, defaultWaitText());
}

void UtilsUI::hideWaitInView(QWidget* view)
{
    removeLastOverlay(view, true);
}

QEVProgressHUD* UtilsUI::showWait()
{
    hideWaitInView(QEVWindow::keyWindow());
    return showWaitOn(QEVWindow::keyWindow(), defaultWaitText());
}

void UtilsUI::hideWait()
{
    hideWaitInView(QEVWindow::keyWindow());
}

// showWaitOn() removes the previous overlay itself, so calling this again with new text swaps the
// message.
QEVProgressHUD* UtilsUI::showWaitWithMessage(const QString& message)
{
    return showWaitOn(QEVWindow::keyWindow(), message);
}

QEVProgressHUD* UtilsUI::showSucessNoteInView(QWidget* view, const QString& message)
{
    return QEVProgressHUD::showNote(view, QStringLiteral("HUD_success"), message, true);
}

QEVProgressHUD* UtilsUI::showFailedNoteInView(QWidget* view, const QString& message)
{
    return QEVProgressHUD::showNote(view, QStringLiteral("HUD_error"), message, true);
}

QEVProgressHUD* UtilsUI::showDeafultNoteInView(QWidget* view, const QString& message)
{
    return QEVProgressHUD::showNote(view, QStringLiteral("HUD_info"), message, true);
}

QEVProgressHUD* UtilsUI::showSucessWithMessage(const QString& message)
{
    // Looking the window up once keeps the hide and the note on the same window. The hide comes
    // first because it takes whatever lastIn() returns, which could otherwise be the new note.
    QWidget* window = QEVWindow::keyWindow();
    hideWaitInView(window);
    return showSucessNoteInView(window, message);
}

QEVProgressHUD* UtilsUI::showFailedWithMessage(const QString& message)
{
    QWidget* window = QEVWindow::keyWindow();
    hideWaitInView(window);
    return showFailedNoteInView(window, message);
}

QEVProgressHUD* UtilsUI::showDeafultWithMessage(const QString& message)
{
    return showDeafultNoteInView(QEVWindow::keyWindow(), message);
}

// qobject_cast gives null for a null pointer as well as for a wrong type. A root without tabs and
// a selected tab without a navigation stack therefore both yield nullptr.
QEVNavigationViewController* UtilsUI::navigationController()
{
    QEVWindow* window = QEVWindow::keyWindow();
    auto* tabs = window ? qobject_cast<QEVTabBarController*>(window->rootViewController()) : nullptr;
    if (!tabs)
        return nullptr;
    return qobject_cast<QEVNavigationViewController*>(tabs->selectedViewController());
}

QEVTabBarController* UtilsUI::mainViewController()
{
    // The shell is a screen of the app layer, above this one; it is known by its class name.
    QEVWindow* window = QEVWindow::keyWindow();
    QEVViewController* root = window ? window->rootViewController() : nullptr;
    // inherits() compares class names as text and accepts subclasses too, so no header from the
    // upper layer is needed. Renaming that class without changing this string still compiles, but
    // the method then returns nullptr.
    if (!root || !root->inherits("QEVMainViewController"))
        return nullptr;
    return qobject_cast<QEVTabBarController*>(root);
}

// Walks from the window to its tabs to the selected stack and stops where the chain ends. A root
// without tabs is returned as it is, a selected tab that is a plain screen is returned itself, and
// a stack gives its top screen. The result is null without a key window or a root.
QEVViewController* UtilsUI::currentViewController()
{
    QEVWindow* window = QEVWindow::keyWindow();
    if (!window)
        return nullptr;
    QEVViewController* root = window->rootViewController();
    auto* tabs = qobject_cast<QEVTabBarController*>(root);
    if (!tabs)
        return root;
    QEVViewController* selected = tabs->selectedViewController();
    if (auto* nav = qobject_cast<QEVNavigationViewController*>(selected))
        return nav->topViewController();
    return selected;
}
