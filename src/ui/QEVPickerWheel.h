#pragma once

#include <QString>
#include <QWidget>

#include <functional>

//! One turning column of a picker: its rows stand one above the other and the row in the middle
//! band is the chosen one. A finger drags the column and lets it settle on the nearest row, or
//! taps a row to bring it to the middle; the mouse wheel turns it a row at a time. Rows outside
//! the allowed range are drawn pale, and the column never settles on one of them.
class QEVPickerWheel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;

    //! A column of `count` rows, each titled by `title`.
    QEVPickerWheel(int count, std::function<QString(int row)> title, QWidget* parent = nullptr);

    int count() const { return m_count; }
    int currentRow() const { return m_current; }
    //! Brings `row` to the middle (clamped into the allowed range); tells nobody.
    void setCurrentRow(int row);
    //! The rows that may be chosen, `first` to `last`; the current row moves into them.
    void setAllowedRows(int first, int last);
    int firstAllowedRow() const { return m_first; }
    int lastAllowedRow() const { return m_last; }
    //! Where `row` stands now, in the column's coordinates.
    QRect rowRect(int row) const;

Q_SIGNALS:
    //! The user turned the column and it settled on `row`.
    void rowPicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int clampedRow(int row) const;
    void settle(int row);

    int m_count;
    std::function<QString(int)> m_title;
    int m_current = 0;
    int m_first = 0;
    int m_last;
    //! The row in the middle while a finger drags, in rows (fractional).
    qreal m_offset = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    qreal m_pressY = 0;
    qreal m_pressOffset = 0;
    int m_wheelDelta = 0;
};
