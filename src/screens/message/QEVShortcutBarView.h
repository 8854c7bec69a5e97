#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QEVShortcutItemView;
class QPushButton;

//! The white bar of four equal buttons over the conversation list ("班级通知", "家庭作业",
//! "日常表现", "课程表") with count badges; a tap reports the item's index (0 to 3).
class QEVShortcutBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 90;
    static constexpr int kItemCount = 4;
    using ActionBlock = std::function<void(int index)>;

    explicit QEVShortcutBarView(const QRect& frame, QWidget* parent = nullptr);

    //! The four items, made on first use.
    const QList<QEVShortcutItemView*>& items();
    //! An index outside the items changes nothing.
    void setBadgeValue(qint64 count, int index);
    void setActionBlock(ActionBlock block) { m_actionBlock = std::move(block); }
    //! Calls the callback, when there is one, with the button's tag − 1000.
    void actionWithButton(QPushButton* button);

    //! The items' frames in a bar of `size`: equal widths with 10-point gaps and margins.
    static QList<QRect> itemFrames(const QSize& size);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QEVShortcutItemView*> m_items;
    ActionBlock m_actionBlock;
};
