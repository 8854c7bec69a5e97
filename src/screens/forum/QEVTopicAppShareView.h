#pragma once

#include "screens/forum/QEVTopicCardView.h"

//! The card of a web application's page: the link icon and the page's title.
class QEVTopicAppShareView : public QEVTopicLinkCardView {
    Q_OBJECT
public:
    explicit QEVTopicAppShareView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    qint8 cardType() const override;

Q_SIGNALS:
    void didLongPressAppShareView(QEVTopicAppShareView* view);

protected:
    void showTopic(const QEVForumTopic& topic) override;
    void reportLongPress() override { Q_EMIT didLongPressAppShareView(this); }
};
