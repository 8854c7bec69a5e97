#pragma once

#include <QWidget>

class QLabel;

//! The class board's dark bar announcing "N条新消息" with the latest author's avatar and an arrow;
//! hidden while there is nothing new.
class QEVNoticeView : public QWidget {
    Q_OBJECT
public:
    explicit QEVNoticeView(const QRect& frame, QWidget* parent = nullptr);

    qint64 unReadCount() const { return m_unReadCount; }
    void setUnReadCount(qint64 count);
    //! Shows the placeholder avatar while the picture at the address loads or when it fails.
    void setAvatarURL(const QString& url);

    QLabel* avatar() const { return m_avatar; }
    QLabel* label() const { return m_label; }
    QLabel* rightArrow() const { return m_rightArrow; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qint64 m_unReadCount = 0;
    QLabel* m_avatar;
    QLabel* m_label;
    QLabel* m_rightArrow;
};
