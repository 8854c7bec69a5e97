#pragma once

#include <QPushButton>
#include <QVariant>

//! A button that carries the object its tap is about (a contact, message or topic of a row).
class XButton : public QPushButton {
    Q_OBJECT
public:
    explicit XButton(QWidget* parent = nullptr);
    static XButton* autoLayoutButton(QWidget* parent = nullptr);

    QVariant obj() const { return m_obj; }
    void setObj(const QVariant& obj) { m_obj = obj; }

private:
    QVariant m_obj;
};
