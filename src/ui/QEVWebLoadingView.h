#pragma once

#include <QColor>
#include <QWidget>

//! The browser's thin progress bar: painted in its tint colour at its alpha.
class QEVWebLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit QEVWebLoadingView(QWidget* parent = nullptr);

    QColor tintColor() const { return m_tintColor; }
    //! The tint becomes the bar's colour.
    void setTintColor(const QColor& color);
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tintColor;
    qreal m_alpha = 1;
};
