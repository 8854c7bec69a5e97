#pragma once

#include "screens/forum/QEVTopicCardView.h"

//! The card of a public account's article: the article icon and its title.
class QEVTopicPubShareView : public QEVTopicLinkCardView {
    Q_OBJECT
public:
    explicit QEVTopicPubShareView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    qint8 cardType() const override;

Q_SIGNALS:
    void didLongPressPublicView(QEVTopicPubShareView* view);

protected:
    void showTopic(const QEVForumTopic& topic) override;
    void reportLongPress() override { Q_EMIT didLongPressPublicView(this); }
};
