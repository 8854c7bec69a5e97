/*
 * Shows one sent notice in a cell that is filled once, in its constructor, and not refilled later.
 * A single top-down pass places avatar, name and time at fixed frames, then adds the text and the
 * picture grid only if the message has them. A running height carries each part's bottom edge to
 * the next, and its final value is what height() reports.
 */
#include "screens/master/QEVMasterMessageListCell.h"

#include "entity/QEVMasterMessage.h"
#include "screens/forum/QEVGirdImageView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVWindow.h"

#include <QFontMetricsF>
#include <QLabel>

namespace {

QLabel* makeLabel(qreal fontSize, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(QEVAppStyle::systemFont(fontSize));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

} // namespace

QEVMasterMessageListCell::QEVMasterMessageListCell(std::shared_ptr<QEVMasterMessage> message,
                                                   int index, QWidget* parent)
    : QEVTableViewCell(Style::Default, QString(), parent)
    , m_masterMessage(std::move(message))
    , m_index(index)
{
    setSelectionStyle(SelectionStyle::None);
    m_avatarImageView = new QEVImageView(contentView());
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    // Half of the 35 pixel side, which makes the avatar a circle.
    m_avatarImageView->setCornerRadius(17.5);
    m_titleLabel = makeLabel(15, QColor(40, 77, 134), contentView());
    m_dateLabel = new QEVAutoRefreshTimeLabel(contentView());
    m_dateLabel->setFont(QEVAppStyle::systemFont(11));
    m_dateLabel->setStyleSheet(QStringLiteral("color: rgb(137,137,137); background: transparent;"));
    m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_contentLabel = makeLabel(15, QColor(53, 53, 53), contentView());
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_girdImageView = new QEVGirdImageView(QRect(), contentView());
    layoutCell();
}

void QEVMasterMessageListCell::layoutCell()
{
    // Widths come from the screen, not from the cell, which has no final size yet in the
    // constructor. On a 375 wide screen the name spans 65 to 265 and the time 275 to 355.
    const qreal w = QEVWindow::screenSize().width();
    m_avatarImageView->setGeometry(20, 20, 35, 35);
    m_titleLabel->setGeometry(QRectF(65, 20, w - 175, 35).toRect());
    m_dateLabel->setGeometry(QRectF(w - 100, 20, 80, 15).toRect());
    m_girdImageView->hide();
    if (!m_masterMessage) {
        // Without a message the row ends at the avatar's bottom edge, 20 + 35.
        m_height = 55;
        return;
    }
    QEVImageLoader::shared()->setImage(m_avatarImageView, QUrl(m_masterMessage->authorURL),
                                       QEVImages::named(QStringLiteral("Avatar_default_medium")));
    m_titleLabel->setText(m_masterMessage->authorName);
    m_dateLabel->setDate(m_masterMessage->time);

    // Starts at 55, the avatar's bottom edge; an empty text adds nothing, so the pictures then
    // start right there.
    qreal height = 35 + 10 + 10;
    if (!m_masterMessage->content.isEmpty()) {
        m_contentLabel->setText(m_masterMessage->content);
        const qreal textWidth = w - 40;
        // The huge height leaves only the width to limit the text, so it wraps as often as needed.
        // Rounding up keeps the last line from being cut.
        const qreal textHeight = std::ceil(
            QFontMetricsF(m_contentLabel->font())
                .boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap,
                              m_masterMessage->content)
                .height());
        m_contentLabel->setGeometry(QRectF(20, 65, textWidth, textHeight).toRect());
        // The two tens are the gaps above and below the text. A text 18 high covers 65 to 83 and
        // moves the height from 55 to 93, where the pictures begin.
        height += textHeight + 10 + 10;
    }
    if (!m_masterMessage->thumbUrl.isEmpty()) {
        m_girdImageView->setThumbImageURLs(m_masterMessage->thumbUrl, m_masterMessage->imgUrl);
        m_girdImageView->move(qRound(21.25), qRound(height));
        m_girdImageView->show();
        // The grid's height is read after its pictures are set, as it can depend on them.
        height += m_girdImageView->height() + 10;
    }
    m_height = height;
}
