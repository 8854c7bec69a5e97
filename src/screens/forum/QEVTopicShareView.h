#pragma once

#include "screens/forum/QEVTopicCardView.h"

//! The card of a shared file or link: an icon by the file's format and the shared item's title.
class QEVTopicShareView : public QEVTopicLinkCardView {
    Q_OBJECT
public:
    //! The icon of a file format (exact and case-sensitive), else video for file type 2, else
    //! the link icon.
    static QString iconNameFor(const QString& fileformat, qint32 filetype);

    explicit QEVTopicShareView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    qint8 cardType() const override;

Q_SIGNALS:
    void didLongPressShareView(QEVTopicShareView* view);

protected:
    void showTopic(const QEVForumTopic& topic) override;
    void reportLongPress() override { Q_EMIT didLongPressShareView(this); }
};
