#pragma once

#include <QWidget>

//! A small red dot for unread items; its owner shows and hides it.
class QEVRedPointView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotSize = 10;

    //! A hidden view with the 10-pt dot centred in it.
    explicit QEVRedPointView(QWidget* parent = nullptr);
    static QEVRedPointView* autoLayoutRedPointView(QWidget* parent = nullptr);
    //! A hidden 10 × 10 dot placed by its owner with a frame (tab bars, navigation bars).
    static QEVRedPointView* initForTabBar(QWidget* parent = nullptr);

    bool isForTabBar() const { return m_forTabBar; }
    QSize sizeHint() const override { return QSize(kDotSize, kDotSize); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_forTabBar = false;
};
