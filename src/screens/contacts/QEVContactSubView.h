#pragma once

#include <QWidget>

class QEVButton;
class QLabel;

//! One account line of the family row: a button over the whole line, the name from 55 points,
//! and a thin line along the top.
class QEVContactSubView : public QWidget {
    Q_OBJECT
public:
    explicit QEVContactSubView(QWidget* parent = nullptr);
    static QEVContactSubView* autoLayoutSubView(QWidget* parent = nullptr);

    QEVButton* selectButton() const { return m_selectButton; }
    QLabel* nameLabel() const { return m_nameLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QEVButton* m_selectButton;
    QLabel* m_nameLabel;
};
