/*
 * Shows a panel of action icons that slides up from the bottom over a dimmed background. The
 * constructor creates the views the style calls for, and layoutSheet() places them, then and after
 * each resize. show() moves the sheet into the key window and slides it in. A tapped icon, the
 * cancel button and the background all end in hideWithCompletion(), which slides the panel out and
 * deletes the sheet, so a sheet serves for one showing. The chosen type is reported after the
 * slide, and cancelling reports nothing.
 */
#include "ui/QEVWebActionSheet.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"
#include "ui/QEVLayoutMath.h"
#include "ui/QEVWindow.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
struct ItemInfo {
    qint64 type;
    const char* title;
    const char* image;
};
// The constructor uses an item's type as the index into this table, so each row must stand at the
// position equal to its type: type 3 is the fourth row.
constexpr ItemInfo kItems[] = {
    {0, "微信好友", "QEVShare2WXSession"},
    {1, "朋友圈", "QEVShare2WXTimeLine"},
    {2, "班级圈", "QEVShareToForum"},
    {3, "刷新", "QEVActionRefresh"},
    {4, "返回主页", "QEVActionBack"},
};

// The dimmed background: a tap on it cancels.
class DimView : public QWidget {
public:
    DimView(QWidget* parent, std::function<void()> onTap)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, int(0.65 * 255)));
    }
    // QWidget ignores a press by default and would pass it on to the parent. Accepting it keeps
    // the press here, so the release comes here as well.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A finger that slid off the view before lifting does not count as a tap.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

QEVWebActionSheet::QEVWebActionSheet(qint64 style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_bgView(new DimView(this, [this]() { cancel(); }))
    , m_contentView(new QWidget(this))
{
    // The size comes first, because the layout below is computed from width().
    resize(QEVWindow::screenSize());
    m_contentView->setAutoFillBackground(true);
    QPalette palette = m_contentView->palette();
    palette.setColor(QPalette::Window, QColor(230, 230, 231));
    m_contentView->setPalette(palette);
    const WebActionSheetLayout layout = webActionSheetLayout(style, width(),
        1.0 / QEVWindow::screenScale());
    if (layout.hasTitle) {
        m_titleLabel = new QLabel(QStringLiteral("分享到:"), m_contentView);
        m_titleLabel->setFont(QEVAppStyle::systemFont(14));
        m_titleLabel->setStyleSheet(QStringLiteral("color: gray;"));
    }
    // Items are appended in the order of the layout, and layoutSheet() relies on that when it
    // pairs them by index.
    for (const auto& placed : layout.items) {
        const ItemInfo& info = kItems[placed.type];
        m_items.append(itemWithTitle(QString::fromUtf8(info.title),
            QString::fromLatin1(info.image), info.type));
    }
    if (layout.hasLine) {
        m_line = new QWidget(m_contentView);
        m_line->setAutoFillBackground(true);
        QPalette linePalette = m_line->palette();
        linePalette.setColor(QPalette::Window, QColor(213, 213, 213));
        m_line->setPalette(linePalette);
    }
    m_cancelButton = new QPushButton(QStringLiteral("取消"), m_contentView);
    m_cancelButton->setFont(QEVAppStyle::systemFont(16));
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { color: rgb(36,36,36); background: white; border: none; }"));
    connect(m_cancelButton, &QPushButton::clicked, this, &QEVWebActionSheet::cancel);
    // The panel must be below the bottom edge before the first layout. layoutSheet() takes a panel
    // above that edge as slid up, and a new widget sits at y 0.
    m_contentView->move(0, height());
    layoutSheet();
    QWidget::hide();
}

void QEVWebActionSheet::layoutSheet()
{
    const WebActionSheetLayout layout = webActionSheetLayout(m_style, width(),
        1.0 / QEVWindow::screenScale());
    m_bgView->setGeometry(rect());
    if (m_titleLabel)
        m_titleLabel->setGeometry(layout.titleFrame.toRect());
    for (qsizetype i = 0; i < m_items.size() && i < layout.items.size(); ++i)
        m_items.at(i)->move(layout.items.at(i).origin.toPoint());
    if (m_line)
        m_line->setGeometry(layout.lineFrame.toAlignedRect());
    m_cancelButton->setGeometry(layout.cancelFrame.toRect());
    // A panel that slid up stays on the bottom; a hidden one waits under it.
    const bool up = m_contentView->y() < height() || (isVisible() && !m_hiding);
    // Kept for show(), which slides the panel up by this amount.
    m_panelHeight = layout.height;
    m_contentView->setGeometry(0, up ? int(height() - m_panelHeight) : height(), width(),
        int(m_panelHeight));
}

void QEVWebActionSheet::resizeEvent(QResizeEvent*)
{
    layoutSheet();
}

QWidget* QEVWebActionSheet::itemWithTitle(const QString& title, const QString& imageName,
    qint64 type)
{
    auto* item = new QWidget(m_contentView);
    item->resize(kWebActionItemSize.toSize());
    auto* button = new QPushButton(item);
    button->setGeometry(5, 5, 50, 50);
    button->setIcon(QIcon(QEVImages::named(imageName)));
    button->setIconSize(QSize(50, 50));
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    // The tag carries the type, shifted by the base. itemButton() searches by it and tapIcon()
    // subtracts the base again.
    button->setProperty("tag", int(type + kTagBase));
    connect(button, &QPushButton::clicked, this, [this, button]() { tapIcon(button); });
    auto* label = new QLabel(title, item);
    label->setGeometry(0, 60, 60, 15);
    label->setFont(QEVAppStyle::boldSystemFont(10));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: gray;"));
    return item;
}

QPushButton* QEVWebActionSheet::itemButton(qint64 type) const
{
    // The search also meets the cancel button, whose missing tag reads as 0. A base other than 0
    // keeps it from passing for type 0. The result is null when the style has no such item.
    for (QPushButton* button : m_contentView->findChildren<QPushButton*>()) {
        if (button->property("tag").toInt() == int(type + kTagBase))
            return button;
    }
    return nullptr;
}

void QEVWebActionSheet::show()
{
    // Without a key window the sheet keeps its parent and size.
    if (QEVWindow* window = QEVWindow::keyWindow()) {
        setParent(window);
        setGeometry(window->rect());
        m_bgView->setGeometry(rect());
    }
    m_contentView->move(0, height());
    auto* effect = new QGraphicsOpacityEffect(m_bgView);
    effect->setOpacity(0);
    m_bgView->setGraphicsEffect(effect);
    // Named with its class because a plain show() would call this method again. Showing also
    // delivers a pending resize, so the height and panel height are read after it.
    QWidget::show();
    raise();
    QPointer<QEVWebActionSheet> self = this;
    // hideWithCompletion() sets a new effect on the background, and Qt then deletes this one. If
    // the sheet is cancelled while sliding in, the guard turns null and the fade is skipped.
    QPointer<QGraphicsOpacityEffect> fade = effect;
    const int h = height();
    const qreal panel = m_panelHeight;
    QEVAnimator::animate(this, kAnimationMsec, [self, fade, h, panel](qreal t) {
        if (!self)
            return;
        if (fade)
            fade->setOpacity(t);
        // With a height of 800 and a panel of 300, the panel is at 650 when t is 0.5 and at 500
        // when t is 1.
        self->m_contentView->move(0, int(h - panel * t));
    });
}

void QEVWebActionSheet::cancel()
{
    hideWithCompletion({});
}

void QEVWebActionSheet::hideWithCompletion(std::function<void()> completion)
{
    // A second tap while the sheet slides out is ignored and its completion dropped, so one sheet
    // reports at most one choice.
    if (m_hiding)
        return;
    m_hiding = true;
    auto* effect = new QGraphicsOpacityEffect(m_bgView);
    effect->setOpacity(1);
    m_bgView->setGraphicsEffect(effect);
    QPointer<QEVWebActionSheet> self = this;
    QPointer<QGraphicsOpacityEffect> fade = effect;
    // The slide starts from where the panel is now, so a sheet cancelled while still rising goes
    // down from that point.
    const int startY = m_contentView->y();
    const int h = height();
    QEVAnimator::animate(this, kAnimationMsec,
        [self, fade, startY, h](qreal t) {
            if (!self)
                return;
            if (fade)
                fade->setOpacity(1 - t);
            self->m_contentView->move(0, int(startY + (h - startY) * t));
        },
        [self, completion]() {
            // The completion runs first and may destroy the sheet, so self is checked after it.
            if (completion)
                completion();
            if (self) {
                self->hide();
                self->deleteLater();
            }
        });
}

void QEVWebActionSheet::tapIcon(QPushButton* button)
{
    const qint64 type = button->property("tag").toInt() - kTagBase;
    // The block is copied into the completion, so reporting the choice does not need the sheet to
    // be alive.
    ActionBlock block = m_actionBlock;
    hideWithCompletion([block, type]() {
        if (block)
            block(type);
    });
}
