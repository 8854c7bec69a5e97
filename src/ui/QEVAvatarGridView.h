#pragma once

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

//! Where a grid of square avatars with their names below puts each item: lines of `columns`
//! avatars, `indent` around and between them, one line every `lineHeight` + `indent`.
struct QEVAvatarGridMetrics {
    qreal indent = 8;
    qreal avatarSide = 0;
    qreal lineHeight = 0;
    int columns = 4;

    int lines(int count) const;
    //! lines × lineHeight + indent × (lines + 1); just the indent when there is nothing.
    qreal height(int count) const;
    QRectF avatarRect(int index) const;
    //! The avatar under a point of the grid, or -1 (the gaps and the names answer -1).
    int indexAt(const QPointF& point, int count) const;
};

//! A grid of avatars and names painted from data: no widget per item, and an avatar's picture
//! is asked for only once its place has been painted, so a grid of hundreds opens as fast as
//! the few on screen. A tap on an avatar reports its index.
class QEVAvatarGridView : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QUrl avatarURL;
        QPixmap placeholder;
        QString name;
        //! Drawn over the avatar at its bottom-right corner; none when null.
        QPixmap badge;
    };
    static constexpr qreal kNameFontSize = 13;
    static constexpr qreal kAvatarCornerRadius = 5;

    explicit QEVAvatarGridView(QWidget* parent = nullptr);
    ~QEVAvatarGridView() override;

    QEVAvatarGridMetrics metrics() const { return m_metrics; }
    void setMetrics(const QEVAvatarGridMetrics& metrics);
    void setItems(QList<Item> items);
    const QList<Item>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    //! The name's place: the avatar's width under it, as high as the name needs when it wraps
    //! within a square of that side.
    QRectF nameRect(int index) const;
    //! The picture an avatar shows now: its placeholder until a picture was asked for and came.
    QPixmap pictureAt(int index) const;
    //! How many avatars have had their picture asked for, so far.
    int requestedCount() const;

Q_SIGNALS:
    void avatarClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Slot;
    void request(int index);

    QEVAvatarGridMetrics m_metrics;
    QList<Item> m_items;
    std::vector<std::unique_ptr<Slot>> m_slots;
    int m_pressed = -1;
    bool m_painting = false;
};
