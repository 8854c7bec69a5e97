#pragma once

#include <QDateTime>
#include <QWidget>

class QEVAutoRefreshTimeLabel;

//! The grey rounded pill above a message with its relative time ("刚刚", "%d分钟前"...): as wide
//! as its text plus 10 points and centred on the screen, again at every 5-second tick.
class QEVMessageTimeLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 20;
    static constexpr qreal kFontSize = 10;

    explicit QEVMessageTimeLabel(const QRect& frame = QRect(), QWidget* parent = nullptr);

    //! A null date is ignored; any other is shown and the pill sized for it.
    void setDate(const QDateTime& date);
    QDateTime date() const;
    //! Measures the text shown and centres the pill on the screen, keeping its top and height.
    void updateDate();
    QEVAutoRefreshTimeLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QEVAutoRefreshTimeLabel* m_label;
    QString m_measuredText;
    qreal m_measuredWidth = 0;
};
