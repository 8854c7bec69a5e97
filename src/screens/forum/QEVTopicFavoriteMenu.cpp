/*
 * Turns long presses on a topic row into an edit menu that copies text or saves a favourite. A
 * press handler first stores what the press offers in m_tempText, m_favorite or both, and then
 * showMenu() puts up the shared menu, whose items act on those members. A save goes out through
 * the favourite connection, and its outcome comes back as a notification or as a failure of
 * m_saveWait. m_pendingSaves decides whether a notification is taken as an answer to this menu.
 */
#include "screens/forum/QEVTopicFavoriteMenu.h"

#include "entity/QEVForumTopic.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/QEVReplyWait.h"
#include "model/handler/QEVFavoriteConnection.h"
#include "model/models/QEVFavoriteModel.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicCardView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicPerformanceView.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVImageView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVViewController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QUrl>

#include <algorithm>

QEVTopicFavoriteMenu::QEVTopicFavoriteMenu(QEVViewController* host)
    : QObject(host)
    , m_host(host)
{
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVAddFavoriteNotification), this,
                    [this](const QVariant& object) {
                        // A variant of another type yields a null pointer here, which is passed on
                        // as id 0.
                        const auto reply = object.value<std::shared_ptr<QEVUserAddFavoriteProtocol>>();
                        answered(true, reply ? reply->favoriteID : 0);
                    });
    center->observe(QString::fromLatin1(QEVAddFavoriteFaildNotification), this,
                    [this](const QVariant&) { answered(false, 0); });
    m_saveWait = new QEVReplyWait(this);
    connect(m_saveWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        // A failed wait settles one save without going through answered(), so the count is lowered
        // here too, and not below 0.
        m_pendingSaves = std::max(0, m_pendingSaves - 1);
        if (m_host && m_host->isVisible() && !text.isEmpty())
            m_host->showErrorMessage(text);
    });
}

QEVTopicFavoriteMenu::~QEVTopicFavoriteMenu() = default;

void QEVTopicFavoriteMenu::attachToCell(QEVTopicListCell* cell)
{
    connect(cell, &QEVTopicListCell::didLongPressTopicView, this,
            &QEVTopicFavoriteMenu::didLongPressTopicView);
    connect(cell, &QEVTopicListCell::didLongPressPerformanceView, this,
            &QEVTopicFavoriteMenu::didLongPressPerformanceView);
    connect(cell, &QEVTopicListCell::didlongPressGirdImageView, this,
            &QEVTopicFavoriteMenu::didlongPressGirdImageView);
    connect(cell, &QEVTopicListCell::didlongPressShareView, this,
            &QEVTopicFavoriteMenu::didlongPressShareView);
    connect(cell, &QEVTopicListCell::didlongPressPubShareView, this,
            &QEVTopicFavoriteMenu::didlongPressPubShareView);
    connect(cell, &QEVTopicListCell::didLongPressView, this,
            &QEVTopicFavoriteMenu::didLongPressView);
}

void QEVTopicFavoriteMenu::showMenu(QWidget* pressed, bool copy, bool favorite)
{
    QList<QEVMenuItem> items;
    // The items capture this and not the values, so they work on what the members hold when an
    // item is picked. The press handlers must therefore fill them before calling showMenu().
    if (copy)
        items << QEVMenuItem{QStringLiteral("复制"), [this] { goCopy(); }};
    if (favorite)
        items << QEVMenuItem{QStringLiteral("收藏"), [this] { goFavorite(); }};
    if (m_host)
        m_host->setFocus();
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    menu->setMenuItems(items);
    menu->setTargetRect(QRectF(pressed->rect()), pressed);
    menu->update();
    menu->setMenuVisible(true, true);
}

void QEVTopicFavoriteMenu::fillFavorite(const std::shared_ptr<QEVForumTopic>& topic,
                                       FavoriteType type, const QString& content)
{
    // Held weakly: m_favorite has its own copies, so a save does not need the topic to live on.
    m_currentTopic = topic;
    // Starts from a blank favourite so that fields not set below keep nothing from the press
    // before.
    m_favorite = QEVFavorite();
    m_favorite.authorId = topic->author;
    m_favorite.authorName = QEVFavoriteModel::authorNameForFavorite(topic->author, topic->authorName);
    m_favorite.type = qint8(type);
    m_favorite.content = content;
}

void QEVTopicFavoriteMenu::didLongPressTopicView(QEVContentLabel* label, QWidget*,
                                                 const QString& text,
                                                 const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!label || !topic)
        return;
    m_tempText = text;
    // Copying takes the text of the pressed label, while saving prefers the topic's own content
    // and falls back on the label's text when that is empty.
    const QString saved = topic->content().isEmpty() ? text : topic->content();
    fillFavorite(topic, FavoriteType::Text, FavoriteContent::make(FavoriteType::Text, saved));
    showMenu(label, true, true);
}

void QEVTopicFavoriteMenu::didLongPressPerformanceView(QLabel* pressed, QEVTopicPerformanceView*,
                                                       const QString& text,
                                                       const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!pressed || !topic)
        return;
    m_tempText = text;
    const QString saved = topic->content().isEmpty() ? text : topic->content();
    fillFavorite(topic, FavoriteType::Text, FavoriteContent::make(FavoriteType::Text, saved));
    showMenu(pressed, true, true);
}

void QEVTopicFavoriteMenu::didlongPressGirdImageView(QEVImageView* pictureView,
                                                     const QUrl& imageUrl, QEVGirdImageView*,
                                                     const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!pictureView || !topic)
        return;
    fillFavorite(topic, FavoriteType::Image,
                 FavoriteContent::make(FavoriteType::Image, QStringLiteral("图片"),
                                       imageUrl.toString()));
    // A picture has no text to copy, so m_tempText keeps its old value and the copy item is left
    // out.
    showMenu(pictureView, false, true);
}

void QEVTopicFavoriteMenu::didlongPressShareView(QEVTopicCardView* card, const QUrl& shareUrl,
                                                 QWidget*,
                                                 const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!card || !topic)
        return;
    fillFavorite(topic, FavoriteType::Link,
                 FavoriteContent::make(FavoriteType::Link, topic->title, shareUrl.toString()));
    showMenu(card, false, true);
}

void QEVTopicFavoriteMenu::didlongPressPubShareView(QEVTopicCardView* card, const QUrl& shareUrl,
                                                    QWidget*,
                                                    const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!card || !topic)
        return;
    // Differs from the other share cards in the favourite type alone.
    fillFavorite(topic, FavoriteType::PublicLink,
                 FavoriteContent::make(FavoriteType::PublicLink, topic->title, shareUrl.toString()));
    showMenu(card, false, true);
}

void QEVTopicFavoriteMenu::didLongPressView(QEVCommentLabel* row, QEVCommentView*,
                                            const QString& text)
{
    if (!row)
        return;
    m_tempText = text;
    // A comment can be copied but not saved; m_favorite still holds the item of an earlier press,
    // so the save item must stay out of this menu.
    showMenu(row, true, false);
}

void QEVTopicFavoriteMenu::goCopy()
{
    QGuiApplication::clipboard()->setText(m_tempText);
}

void QEVTopicFavoriteMenu::goFavorite()
{
    // Counted before the request leaves, so that an answer arriving at once would still find a
    // save to settle.
    ++m_pendingSaves;
    m_saveWait->start(QEVFavoriteConnection::current()->addFavoriteWithFavorite(m_favorite));
}

void QEVTopicFavoriteMenu::answered(bool added, qint64 favoriteID)
{
    m_saveWait->finish();
    // With nothing pending, the notification stems from a save made elsewhere and no note is
    // shown. After two quick saves the count goes 2, 1, 0, and a third answer is ignored.
    if (m_pendingSaves == 0)
        return;
    // Lowered before the visibility check: a save answered while the host is hidden is settled
    // too, and cannot claim a later answer meant for another screen.
    --m_pendingSaves;
    // Answered only while the board shows.
    if (!m_host || !m_host->isVisible())
        return;
    if (added)
        m_host->showSucessMessage(QEVFavoriteModel::addFavoriteAnswerText(favoriteID));
    else
        m_host->showErrorMessage(QStringLiteral("收藏失败"));
}
