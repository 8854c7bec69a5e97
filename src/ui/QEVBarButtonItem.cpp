/*
 * Turns the description of a bar item into a widget for a given bar. A factory method fills in the
 * fields its kind needs, and makeWidget reads them. Title and image items get a new button on each
 * call, wired both ways: the item's changed() updates the button's enabled state, and a click on
 * the button emits the item's triggered(), to which onTriggered attaches callbacks. A custom view
 * is handed over without this wiring.
 */
#include "ui/QEVBarButtonItem.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"

#include <QEvent>
#include <QToolButton>

namespace {
// A button that swaps to its highlighted picture while pressed.
class ImageBarButton : public QToolButton {
public:
    ImageBarButton(const QString& normal, const QString& highlighted, QWidget* parent)
        : QToolButton(parent)
        , m_normal(QEVImages::named(normal))
        , m_highlighted(highlighted.isEmpty() ? m_normal : QEVImages::named(highlighted))
    {
        setFixedSize(30, 30);
        setIconSize(QSize(30, 30));
        setAutoRaise(true);
        setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        setFocusPolicy(Qt::NoFocus);
        setIcon(QIcon(m_normal));
        // Qt also emits released() when a press is dragged off the button, and pressed() when it
        // comes back, so the picture follows the finger.
        connect(this, &QToolButton::pressed, this, [this]() { setIcon(QIcon(m_highlighted)); });
        connect(this, &QToolButton::released, this, [this]() { setIcon(QIcon(m_normal)); });
    }

private:
    // Must stay declared before m_highlighted, whose initialiser copies it when there is no
    // highlighted name.
    QPixmap m_normal;
    QPixmap m_highlighted;
};
} // namespace

QEVBarButtonItem::QEVBarButtonItem(Kind kind, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
{
}

QEVBarButtonItem* QEVBarButtonItem::withTitle(const QString& title, QObject* parent)
{
    auto* item = new QEVBarButtonItem(Kind::Title, parent);
    item->m_title = title;
    return item;
}

QEVBarButtonItem* QEVBarButtonItem::withImage(const QString& imageName,
    const QString& highlightImageName, QObject* parent)
{
    auto* item = new QEVBarButtonItem(Kind::Image, parent);
    item->m_imageName = imageName;
    item->m_highlightImageName = highlightImageName;
    return item;
}

QEVBarButtonItem* QEVBarButtonItem::withCustomView(QWidget* view, QObject* parent)
{
    auto* item = new QEVBarButtonItem(Kind::Custom, parent);
    item->m_customView = view;
    return item;
}

void QEVBarButtonItem::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

QWidget* QEVBarButtonItem::makeWidget(QWidget* bar)
{
    switch (m_kind) {
    case Kind::Custom:
        // Changing the parent hides a widget, so the bar has to show the view itself. The result
        // is null if the view has been destroyed or was never given.
        if (m_customView)
            m_customView->setParent(bar);
        return m_customView;
    case Kind::Image: {
        auto* button = new ImageBarButton(m_imageName, m_highlightImageName, bar);
        // changed() reports later changes only, so the current state is copied first.
        button->setEnabled(m_enabled);
        // The button is the connection's context: once it is destroyed the lambda no longer runs,
        // and the captured pointer is not used after that.
        connect(this, &QEVBarButtonItem::changed, button,
                [this, button] { button->setEnabled(m_enabled); });
        connect(button, &QToolButton::clicked, this, &QEVBarButtonItem::triggered);
        return button;
    }
    case Kind::Title:
        break;
    }
    auto* button = new QToolButton(bar);
    // A bar button is tapped, never tabbed to: it takes no focus and shows no focus ring.
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(m_title);
    button->setFont(QEVAppStyle::systemFont(16));
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; "
                                         "background: transparent; padding: 0 4px; }"
                                         "QToolButton:disabled { color: rgba(255,255,255,120); }"));
    button->setEnabled(m_enabled);
    // The bar's button follows the item's enabled state while it shows.
    connect(this, &QEVBarButtonItem::changed, button,
            [this, button] { button->setEnabled(m_enabled); });
    // Takes the width from the title and style set above; only the height is then fixed.
    button->adjustSize();
    button->setFixedHeight(30);
    connect(button, &QToolButton::clicked, this, &QEVBarButtonItem::triggered);
    return button;
}

void QEVBarButtonItem::onTriggered(QObject* context, std::function<void()> fn)
{
    connect(this, &QEVBarButtonItem::triggered, context, std::move(fn));
}
