#pragma once

#include <QPointer>
#include <QWidget>

class QEVBarButtonItem;
class QLabel;

//! The bar over a navigation stack: 20 pt of status area and a 44-pt bar with the top screen's
//! title in the middle and its left and right items.
class QEVNavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStatusHeight = 20;
    static constexpr int kBarHeight = 44;
    static constexpr int kHeight = kStatusHeight + kBarHeight;

    explicit QEVNavigationBar(QWidget* parent = nullptr);

    void setItems(const QString& title, QEVBarButtonItem* left, QEVBarButtonItem* right);
    //! The whole title; the bar shows it cut with "…" when it is longer than its room.
    QString title() const;
    QString shownTitle() const;
    QWidget* leftWidget() const { return m_leftWidget; }
    QWidget* rightWidget() const { return m_rightWidget; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutItems();
    void release(QPointer<QWidget>& widget, QEVBarButtonItem* item);
    QLabel* m_title;
    QString m_titleText;
    QPointer<QEVBarButtonItem> m_leftItem;
    QPointer<QEVBarButtonItem> m_rightItem;
    QPointer<QWidget> m_leftWidget;
    QPointer<QWidget> m_rightWidget;
};
