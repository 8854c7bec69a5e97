/*
 * Fills and lays out one row of the conversation list, from either a conversation or a favourite.
 * An update method writes the texts and the date and picks the picture; for a conversation it also
 * sets the badge and lays the row out again. Contact pictures come through the shared image
 * loader, so a reused row first has to drop a load still under way. The row refers to its
 * conversation weakly, and a long press reports it only while it is alive. The frames and the time
 * label come from free functions that need no conversation, so another kind of row can use them.
 */
#include "screens/message/QEVTopicCell.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVFavorite.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "entity/QEVTopicMultiGroup.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVTailLabel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qreal kTimeWidth = 70;

const QString kDefaultAvatar = QStringLiteral("Avatar_default_medium.png");

void loadAvatar(QEVImageView* view, const QString& field, const QString& placeholder)
{
    QEVImageLoader::shared()->setImage(view, Utils::smallAvatarURLFromURLString(field),
                                       QEVImages::named(placeholder));
}

} // namespace

// For a 320 by 60 row the texts start at 70, the time runs from 240 to 310, the title gets 240 - 5
// - 70 = 165 and the preview is 240 wide at y 30. std::max keeps the two text widths at 0 or more
// when the content view is too narrow for the columns.
QEVConversationRowFrames conversationRowFrames(qreal width, qreal height)
{
    QEVConversationRowFrames f;
    f.avatar = QRectF(15, 5, 45, 45);
    // QRectF::right() is x plus width, here 60; the integer QRect would give one less.
    const qreal textLeft = f.avatar.right() + 10;
    f.time = QRectF(width - 10 - kTimeWidth, 10, kTimeWidth, 15);
    f.name = QRectF(textLeft, 10, std::max<qreal>(0, f.time.left() - 5 - textLeft), 20);
    f.message = QRectF(textLeft, height - 10 - 20, std::max<qreal>(0, width - 10 - textLeft), 20);
    f.badgeOrigin = QPointF(47.5, 5);
    return f;
}

void layoutConversationRow(QEVTableViewCell* row, QWidget* avatar, QWidget* name, QWidget* time,
                           QWidget* message, QWidget* corner)
{
    const QEVConversationRowFrames f =
        conversationRowFrames(row->contentView()->width(), row->contentView()->height());
    avatar->setGeometry(f.avatar.toRect());
    name->setGeometry(f.name.toRect());
    time->setGeometry(f.time.toRect());
    message->setGeometry(f.message.toRect());
    // Only the position is set and the corner view keeps its own size. toPoint() rounds 47.5 up to
    // 48.
    corner->move(f.badgeOrigin.toPoint());
    // Worked out anew by each layout, so a layout has to run after the swipe offset changes for
    // the time to go or come back.
    time->setVisible(row->swipeOffset() <= 0);
}

QEVAutoRefreshTimeLabel* makeConversationRowTimeLabel(QWidget* parent)
{
    auto* label = new QEVAutoRefreshTimeLabel(parent);
    label->setFont(QEVAppStyle::systemFont(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128)); // 50 % white
    label->setPalette(palette);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QEVTopicCell::QEVTopicCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_avatarImageView(new QEVImageView(contentView()))
    , m_messageLabel(new QEVTailLabel(contentView(), QEVAppStyle::systemFont(14),
                                      QColor(140, 140, 140)))
    , m_nameLabel(new QEVTailLabel(contentView(), QEVAppStyle::boldSystemFont(15), Qt::black))
    , m_timeLabel(makeConversationRowTimeLabel(contentView()))
    , m_unreadLabel(QEVBadgeView::autoLayoutBadgeView(contentView()))
    , m_longPress(new QEVLongPressRecognizer(contentView()))
{
    setBackgroundColor(Qt::white);
    m_avatarImageView->setCornerRadius(4);
    m_unreadLabel->raise(); // over the avatar's corner
    connect(m_longPress, &QEVLongPressRecognizer::pressBegan, this,
            &QEVTopicCell::handleLongPressed);
    // All views must exist by now. During construction this virtual call reaches this class's
    // version, not an override in a subclass.
    layoutSubviews();
}

QEVTopicCell::~QEVTopicCell() = default;

// With 5 members the title "A" becomes "A...(5人)" for several contacts and "A(5人)" for a custom
// group whose title is whole. The two-argument arg() fills both places in one pass, so a "%2"
// inside a title stays as typed.
QString QEVTopicCell::titleText(qint16 receiverType, const QString& title, bool titleIncomplete,
                                qsizetype memberCount)
{
    if (receiverType == TopicReceiverType::Contact)
        return title;
    const QString count = QString::number(memberCount);
    if (receiverType == TopicReceiverType::MultiContact
        || (receiverType == TopicReceiverType::CustomGroup && titleIncomplete))
        return QStringLiteral("%1...(%2人)").arg(title, count);
    return QStringLiteral("%1(%2人)").arg(title, count);
}

QString QEVTopicCell::previewText(const QEVMessage* newest)
{
    if (!newest)
        return {};
    switch (newest->mType) {
    case MessageContentType::Text:
        return Utils::textCutToLength(newest->mContent, kMaxPreviewLength);
    case MessageContentType::Picture:
        return QStringLiteral("图片");
    case MessageContentType::Voice:
        return QStringLiteral("录音");
    case MessageContentType::Flower:
        return QStringLiteral("小红花");
    case MessageContentType::News: {
        // Content that is not valid JSON, or has no articles, falls through as empty values: at(0)
        // on an empty array gives an undefined value and the preview ends up an empty string, so
        // no step needs its own check.
        const QJsonObject news = QJsonDocument::fromJson(newest->mContent.toUtf8()).object();
        const QJsonValue first = news.value(QStringLiteral("articles")).toArray().at(0);
        return first.toObject().value(QStringLiteral("title")).toString();
    }
    default:
        // A local note and any kind the row does not know preview nothing, so a reused row
        // never keeps another conversation's text.
        return {};
    }
}

// A null conversation leaves the row as it is, unlike the longer overload, which also forgets the
// one it had.
void QEVTopicCell::updateCellWithTopic(const std::shared_ptr<QEVTopic>& topic)
{
    if (topic)
        updateCellWithTopic(topic, topic->mTopicTilte, false);
}

void QEVTopicCell::updateCellWithTopic(const std::shared_ptr<QEVTopic>& topic,
                                       const QString& shownTitle, bool titleIncomplete)
{
    // Stored before the null check: a row given no conversation keeps its old texts, but a long
    // press on it reports nothing.
    m_topic = topic;
    if (!topic)
        return;
    // titleText ignores the number for a single contact, so memberCount() is not asked there.
    const qsizetype members =
        topic->mReceiverType == TopicReceiverType::Contact ? 1 : topic->memberCount();
    m_nameLabel->setText(titleText(topic->mReceiverType, shownTitle, titleIncomplete, members));

    const bool isGroup = std::dynamic_pointer_cast<QEVTopicMulti>(topic)
        || std::dynamic_pointer_cast<QEVTopicGroup>(topic)
        || std::dynamic_pointer_cast<QEVTopicMultiGroup>(topic);
    const QEVContactUserPtr receiver =
        QEVContactDataHandler::handler()->getContact(topic->mReceiverId);
    const QString avatarField = receiver ? receiver->avatarAdress : QString();
    // Tested before the group kinds, so a conversation sent to a public account gets that
    // placeholder even if it is also a group.
    if (topic->isSendToPublicAcount) {
        loadAvatar(m_avatarImageView, avatarField, QStringLiteral("Avatar_public_small"));
    } else if (isGroup) {
        // The group picture is set directly, not through the loader, so an earlier load for this
        // view is cancelled first; otherwise it could still arrive and replace the group picture.
        QEVImageLoader::shared()->cancel(m_avatarImageView);
        m_avatarImageView->setImage(QEVImages::named(QStringLiteral("Avatar_group_small.png")));
    } else {
        loadAvatar(m_avatarImageView, avatarField, kDefaultAvatar);
    }

    m_unreadLabel->setBadgeValue(topic->unReadMsg());
    m_timeLabel->setDate(topic->mLatestRecTime);
    // The first message in the list is taken as the newest; an empty list passes null and gives an
    // empty preview.
    m_messageLabel->setText(previewText(topic->mMsgs.isEmpty() ? nullptr
                                                               : topic->mMsgs.first().get()));
    layoutSubviews();
}

// The author's name and picture come from the user's own settings and the favourite for the user's
// own entry, from the contact for a known author, and from what the favourite itself stored for
// anyone else. A known author therefore shows under the contact's alias.
void QEVTopicCell::updateCellWithFavorite(const QEVFavorite& favorite)
{
    m_messageLabel->setText(favorite.listSummary());
    m_timeLabel->setDate(favorite.time);
    if (favorite.authorId == QEVSetting::sharedSetting()->userId()) {
        loadAvatar(m_avatarImageView, QEVSetting::sharedSetting()->avatarURL(), kDefaultAvatar);
        m_nameLabel->setText(favorite.authorName);
    } else if (const QEVContactUserPtr author =
                   QEVContactDataHandler::handler()->getContact(favorite.authorId)) {
        loadAvatar(m_avatarImageView, author->avatarAdress,
                   author->contactType == ContactType::PublicAccount ? QStringLiteral("Public")
                                                                     : kDefaultAvatar);
        m_nameLabel->setText(author->alias);
    } else {
        loadAvatar(m_avatarImageView, favorite.avatarURL, kDefaultAvatar);
        m_nameLabel->setText(favorite.authorName);
    }
}

void QEVTopicCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    // A picture still loading for the old row must not land in the row's next use.
    QEVImageLoader::shared()->cancel(m_avatarImageView);
}

void QEVTopicCell::handleLongPressed()
{
    // lock() holds the conversation for the length of the signal, so directly connected slots can
    // use it even if its last other owner lets go meanwhile.
    if (const std::shared_ptr<QEVTopic> topic = m_topic.lock())
        Q_EMIT longPressCellWith(topic);
}

void QEVTopicCell::layoutSubviews()
{
    // The base class goes first, because the frames below are worked out from the content view's
    // size as it then stands.
    QEVTableViewCell::layoutSubviews();
    layoutConversationRow(this, m_avatarImageView, m_nameLabel, m_timeLabel, m_messageLabel,
                          m_unreadLabel);
}
