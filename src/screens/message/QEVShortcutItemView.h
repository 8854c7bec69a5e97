#pragma once

#include <QWidget>

#include <functional>

class QEVBadgeView;
class QLabel;
class QPushButton;

//! One button of the shortcut bar: a picture, its title below it and a count badge on the
//! picture's top right corner. The view's tag (1000 + index) travels with its button.
class QEVShortcutItemView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinButtonSide = 50;

    explicit QEVShortcutItemView(QWidget* parent = nullptr);
    static QEVShortcutItemView* autoLayoutShotcutItemView(QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    //! The picture of the normal and the pressed state.
    void setImage(const QPixmap& image);
    void setTitle(const QString& title);
    void setBadgeValue(qint64 count);
    //! The button takes the view's tag; `action` hears taps with the button.
    void addTarget(QObject* target, std::function<void(QPushButton* button)> action);

    QPushButton* button() const { return m_button; }
    QLabel* label() const { return m_label; }
    QEVBadgeView* badgeView() const { return m_badgeView; }

    //! The button's frame in an item of `size` for a picture of `imageSize`: at least 50 square,
    //! centred across and 10 points above the middle; the title 15 high, 5 below it.
    static QRect buttonFrame(const QSize& size, const QSize& imageSize);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutViews();

    QPushButton* m_button;
    QLabel* m_label;
    QEVBadgeView* m_badgeView;
    QSize m_imageSize;
    int m_tag = 0;
};
