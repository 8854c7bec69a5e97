#include "screens/message/QEVShortcutBarView.h"
#include "screens/message/QEVShortcutItemView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImages.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kTagBase = 1000;

struct ShortcutItem {
    const char* image;
    const char* title;
};
const ShortcutItem kItems[QEVShortcutBarView::kItemCount] = {
    {"TipsNotification", "班级通知"},
    {"TipsHomeWork", "家庭作业"},
    {"TipsPerformance", "日常表现"},
    {"TipsSchedule", "课程表"},
};

} // namespace

QEVShortcutItemView::QEVShortcutItemView(QWidget* parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
    , m_label(new QLabel(this))
    , m_badgeView(QEVBadgeView::autoLayoutBadgeView(this))
{
    m_button->setFlat(true);
    m_button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                           "QPushButton:pressed { background: transparent; }"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_label->setFont(QEVAppStyle::systemFont(12));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, QColor(51, 51, 51));
    m_label->setPalette(palette);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badgeView->raise();
    m_badgeView->installEventFilter(this);
}

QEVShortcutItemView* QEVShortcutItemView::autoLayoutShotcutItemView(QWidget* parent)
{
    return new QEVShortcutItemView(parent);
}

void QEVShortcutItemView::setImage(const QPixmap& image)
{
    m_imageSize = image.deviceIndependentSize().toSize();
    m_button->setIcon(QIcon(image));
    layoutViews();
}

void QEVShortcutItemView::setTitle(const QString& title)
{
    m_label->setText(title);
}

void QEVShortcutItemView::setBadgeValue(qint64 count)
{
    m_badgeView->setBadgeValue(count);
}

void QEVShortcutItemView::addTarget(QObject* target,
                                    std::function<void(QPushButton* button)> action)
{
    m_button->setProperty("tag", m_tag);
    QPushButton* button = m_button;
    connect(m_button, &QPushButton::clicked, target,
            [button, action = std::move(action)]() { action(button); });
}

QRect QEVShortcutItemView::buttonFrame(const QSize& size, const QSize& imageSize)
{
    const int w = std::max(kMinButtonSide, imageSize.width());
    const int h = std::max(kMinButtonSide, imageSize.height());
    const int cx = size.width() / 2;
    const int cy = size.height() / 2 - 10;
    return QRect(cx - w / 2, cy - h / 2, w, h);
}

void QEVShortcutItemView::layoutViews()
{
    const QRect button = buttonFrame(size(), m_imageSize);
    m_button->setGeometry(button);
    m_button->setIconSize(m_imageSize.isEmpty() ? button.size() : m_imageSize);
    m_label->setGeometry(button.x(), button.bottom() + 1 + 5, button.width(), 15);
    const QSize badge = m_badgeView->size();
    m_badgeView->move(button.right() + 1 - badge.width(), button.y());
}

void QEVShortcutItemView::resizeEvent(QResizeEvent*)
{
    layoutViews();
}

bool QEVShortcutItemView::eventFilter(QObject* watched, QEvent* event)
{
    // The badge grows to the left as its number widens.
    if (watched == m_badgeView && event->type() == QEvent::Resize)
        layoutViews();
    return QWidget::eventFilter(watched, event);
}

QEVShortcutBarView::QEVShortcutBarView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    items();
}

const QList<QEVShortcutItemView*>& QEVShortcutBarView::items()
{
    if (m_items.isEmpty()) {
        for (int i = 0; i < kItemCount; ++i) {
            QEVShortcutItemView* item = QEVShortcutItemView::autoLayoutShotcutItemView(this);
            item->setTag(kTagBase + i);
            item->setImage(QEVImages::named(QString::fromLatin1(kItems[i].image)));
            item->setTitle(QString::fromUtf8(kItems[i].title));
            item->addTarget(this, [this](QPushButton* button) { actionWithButton(button); });
            m_items.append(item);
        }
        resizeEvent(nullptr);
    }
    return m_items;
}

void QEVShortcutBarView::setBadgeValue(qint64 count, int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.at(index)->setBadgeValue(count);
}

void QEVShortcutBarView::actionWithButton(QPushButton* button)
{
    if (m_actionBlock && button)
        m_actionBlock(button->property("tag").toInt() - kTagBase);
}

QList<QRect> QEVShortcutBarView::itemFrames(const QSize& size)
{
    const int gap = 10;
    const int width = std::max(0, (size.width() - gap * (kItemCount + 1)) / kItemCount);
    const int height = std::max(0, size.height() - 2 * gap);
    QList<QRect> frames;
    for (int i = 0; i < kItemCount; ++i)
        frames.append(QRect(gap + i * (width + gap), gap, width, height));
    return frames;
}

void QEVShortcutBarView::resizeEvent(QResizeEvent*)
{
    const QList<QRect> frames = itemFrames(size());
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(frames.at(i));
}

void QEVShortcutBarView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::white);
}
