#pragma once

#include "ui/QEVTableViewCell.h"

#include <QRectF>

#include <memory>

class QEVAutoRefreshTimeLabel;
class QEVBadgeView;
class QEVImageView;
class QEVLongPressRecognizer;
class QEVMessage;
class QEVTopic;
struct QEVFavorite;

//! Frames of a 60-point conversation-list row (conversations and the notice row alike): the
//! 45-point picture 15 from the left and 5 from the top, the title and the 70-point time on the
//! top line, the preview 10 above the bottom, the badge or red point over the picture's corner.
struct QEVConversationRowFrames {
    QRectF avatar;
    QRectF name;
    QRectF time;
    QRectF message;
    QPointF badgeOrigin;
};
QEVConversationRowFrames conversationRowFrames(qreal width, qreal height);
//! Places a conversation-list row's views in its content view; the time makes way for the
//! delete button of a swiped row.
void layoutConversationRow(QEVTableViewCell* row, QWidget* avatar, QWidget* name, QWidget* time,
                           QWidget* message, QWidget* corner);
//! The time label of a conversation-list row: small grey text on the right.
QEVAutoRefreshTimeLabel* makeConversationRowTimeLabel(QWidget* parent);

//! One conversation of the list (or one favourite of the favourites list): avatar, title with
//! the member count, preview of the newest message, time and unread badge. A long press asks
//! for the conversation's menu.
class QEVTopicCell : public QEVTableViewCell {
    Q_OBJECT
public:
    explicit QEVTopicCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    ~QEVTopicCell() override;

    //! Fills the row from a conversation with its title as stored.
    void updateCellWithTopic(const std::shared_ptr<QEVTopic>& topic);
    //! The same with the title the list worked out for the row (possibly cut).
    void updateCellWithTopic(const std::shared_ptr<QEVTopic>& topic, const QString& shownTitle,
                             bool titleIncomplete);
    //! Fills the row from a favourite; the badge and the conversation are left alone.
    void updateCellWithFavorite(const QEVFavorite& favorite);

    //! The conversation shown; the row does not keep it alive.
    std::shared_ptr<QEVTopic> topic() const { return m_topic.lock(); }

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QEVAutoRefreshTimeLabel* timeLabel() const { return m_timeLabel; }
    QEVBadgeView* unreadLabel() const { return m_unreadLabel; }
    QEVLongPressRecognizer* longPressRecognizer() const { return m_longPress; }

    //! The title line: one contact's conversation its title alone; several contacts, and a
    //! custom group whose title was cut, "title...(n人)"; every other kind "title(n人)".
    static QString titleText(qint16 receiverType, const QString& title, bool titleIncomplete,
                             qsizetype memberCount);
    //! The preview of a newest message: its text (the start of a long one, as much as a row can
    //! ever show), "图片", "录音", "小红花", a news article's title; nothing for no message and
    //! for any other kind.
    static QString previewText(const QEVMessage* newest);
    //! The most of a text the one-line preview takes: cutting a text at the row's width costs
    //! as much as the text is long.
    static constexpr qsizetype kMaxPreviewLength = 500;

    void prepareForReuse() override;

Q_SIGNALS:
    //! A long press began on a row showing a conversation.
    void longPressCellWith(const std::shared_ptr<QEVTopic>& topic);

protected:
    void layoutSubviews() override;

private:
    void handleLongPressed();

    std::weak_ptr<QEVTopic> m_topic;
    QEVImageView* m_avatarImageView;
    QLabel* m_messageLabel;
    QLabel* m_nameLabel;
    QEVAutoRefreshTimeLabel* m_timeLabel;
    QEVBadgeView* m_unreadLabel;
    QEVLongPressRecognizer* m_longPress;
};
