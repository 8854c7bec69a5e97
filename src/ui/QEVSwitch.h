#pragma once

#include <QAbstractButton>

//! An on/off switch drawn like the phone's, tinted with the button colour when on.
class QEVSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit QEVSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(51, 31); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
