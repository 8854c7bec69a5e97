#pragma once

#include <QWidget>

#include <functional>

//! A plain view that lays its subviews out again whenever its size changes, as its owner says:
//! the owner of a header or a bar builds its parts once and gives here how they follow the width.
class QEVLayoutView : public QWidget {
    Q_OBJECT
public:
    using LayoutSubviews = std::function<void(const QSize& size)>;

    explicit QEVLayoutView(QWidget* parent = nullptr);
    //! Keeps the layout and runs it at once for the present size.
    void setLayoutSubviews(LayoutSubviews layout);
    void layoutSubviews();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LayoutSubviews m_layout;
};
