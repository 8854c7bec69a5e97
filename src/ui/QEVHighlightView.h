#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

//! The background behind a touched or long-pressed text: clear, or the light grey of a
//! highlight. Touches pass through it.
class QEVHighlightView : public QWidget {
public:
    static QColor highlightColor() { return QColor(170, 170, 170); }

    explicit QEVHighlightView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted)
    {
        if (highlighted == m_highlighted)
            return;
        m_highlighted = highlighted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_highlighted)
            QPainter(this).fillRect(rect(), highlightColor());
    }

private:
    bool m_highlighted = false;
};
