#pragma once

#include <QWidget>

class QTimer;

//! Pull-to-refresh: sits above a table's content; pulling past kTriggerDistance and letting go
//! starts refreshing and emits valueChanged().
class QEVRefreshControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr int kTriggerDistance = 60;

    explicit QEVRefreshControl(QWidget* parent = nullptr);

    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing();
    void endRefreshing();
    //! How far the content is pulled (0 when not pulled), for the drawing.
    void setPullDistance(qreal distance);

Q_SIGNALS:
    void valueChanged();
    void refreshingChanged(bool refreshing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_refreshing = false;
    qreal m_pull = 0;
    int m_step = 0;
    QTimer* m_timer;
};
