#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

//! A red count badge: the number for 1 to 99, "99+" from 100, hidden for 0 or less.
class QEVBadgeView : public QWidget {
    Q_OBJECT
public:
    explicit QEVBadgeView(QWidget* parent = nullptr);
    static QEVBadgeView* autoLayoutBadgeView(QWidget* parent = nullptr);

    qint64 badgeValue() const { return m_badgeValue; }
    //! Does nothing when the count is the stored one.
    void setBadgeValue(qint64 count);
    //! The same, popping in (0.1 → 1.0 → 1.2 and back to normal size) when animated.
    void setBadgeValue(qint64 count, bool animated);
    QLabel* label() const { return m_label; }
    //! The badge's fill (the style's red unless set).
    QColor badgeColor() const { return m_color; }
    void setBadgeColor(const QColor& color);
    QString text() const;
    //! Current scale of the pop-in (1 when still).
    qreal scale() const { return m_scale; }
    //! The pop-in's scale at progress t (0…1): 0.1 → 1.0 → 1.2 at 0, 0.5, 0.8, back to 1 at the
    //! end. Check buttons pop the same way.
    static qreal popScale(qreal t);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qint64 m_badgeValue = 0;
    qreal m_scale = 1.0;
    QColor m_color;
    QLabel* m_label;
};
