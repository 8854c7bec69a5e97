#pragma once

#include <QList>
#include <QString>
#include <QWidget>

//! One tab's title, images (drawn in their own colours) and badge text.
struct QEVTabBarItem {
    QString title;
    QString imageName;
    QString selectedImageName;
    QString badgeValue; // empty: no badge
};

//! The 49-pt bar of a tab controller: one equal-width tab per item, badges drawn on the images.
class QEVTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 49;

    explicit QEVTabBar(QWidget* parent = nullptr);

    void setItems(const QList<QEVTabBarItem>& items);
    const QList<QEVTabBarItem>& items() const { return m_items; }
    void setItem(int index, const QEVTabBarItem& item);
    void setBadgeValue(int index, const QString& badge);
    QString badgeValue(int index) const;
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    //! The rectangle of a tab, in the bar.
    QRect tabRect(int index) const;

Q_SIGNALS:
    void tabTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<QEVTabBarItem> m_items;
    int m_selected = 0;
    int m_pressed = -1;
};
