/*
 * Shows the newest administrator notice as one row of the conversation list, laid out by the
 * helper functions shared with other conversation rows. The constructor builds the widgets once;
 * each update stores a copy of the notice and refills them, with a placeholder text when there is
 * none.
 */
#include "screens/master/QEVMasterReceivedMsgCell.h"

#include "entity/QEVMasterMessage.h"
#include "screens/message/QEVTopicCell.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVTailLabel.h"

// The header only forward-declares QEVMasterMessage, and std::optional needs the complete type, so
// the copy is kept behind this struct.
struct QEVMasterReceivedMsgCell::Held {
    std::optional<QEVMasterMessage> message;
};

QEVMasterReceivedMsgCell::QEVMasterReceivedMsgCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_held(std::make_unique<Held>())
    , m_avatarImageView(new QEVImageView(contentView()))
    , m_redPointView(QEVRedPointView::initForTabBar(contentView()))
    , m_messageLabel(new QEVTailLabel(contentView(), QEVAppStyle::systemFont(14),
                                      QColor(140, 140, 140)))
    , m_nameLabel(new QEVTailLabel(contentView(), QEVAppStyle::boldSystemFont(15), Qt::black))
    , m_timeLabel(makeConversationRowTimeLabel(contentView()))
{
    setBackgroundColor(Qt::white);
    m_avatarImageView->setCornerRadius(4);
    m_avatarImageView->setImage(QEVImages::named(QStringLiteral("ReceiveMasterNoticeIcon")));
    m_nameLabel->setText(QStringLiteral("管理员通知"));
    // Must come last, since the layout uses the five child widgets. Called from a constructor, it
    // runs this class's version even if a subclass overrides it.
    layoutSubviews();
}

// Defined here because unique_ptr can delete Held only where its definition is known.
QEVMasterReceivedMsgCell::~QEVMasterReceivedMsgCell() = default;

const std::optional<QEVMasterMessage>& QEVMasterReceivedMsgCell::message() const
{
    return m_held->message;
}

void QEVMasterReceivedMsgCell::updateCellWithMasterMessage(const QEVMasterMessage* message,
                                                           bool showRedPoint)
{
    // The notice is copied, so the caller's pointer need not stay valid after the call.
    m_held->message = message ? std::optional<QEVMasterMessage>(*message) : std::nullopt;
    m_nameLabel->setText(QStringLiteral("管理员通知"));
    m_avatarImageView->setImage(QEVImages::named(QStringLiteral("ReceiveMasterNoticeIcon")));
    // The red point follows the flag alone and can show even without a notice.
    m_redPointView->setVisible(showRedPoint);
    if (message) {
        m_messageLabel->setText(message->content);
        m_timeLabel->setDate(message->time);
    } else {
        m_messageLabel->setText(QStringLiteral("暂无管理员通知"));
        m_timeLabel->setDate(QDateTime());
    }
}

void QEVMasterReceivedMsgCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    layoutConversationRow(this, m_avatarImageView, m_nameLabel, m_timeLabel, m_messageLabel,
                          m_redPointView);
}
