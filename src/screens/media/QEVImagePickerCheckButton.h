#pragma once

#include <QAbstractButton>

//! The round tick of the picker's cells and preview header: unticked and ticked images from the
//! picker style, popping (0.1 → 1.0 → 1.2) when the user flips it.
class QEVImagePickerCheckButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kPopMsec = 250;

    explicit QEVImagePickerCheckButton(QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    //! Shows the tick as given, without the pop.
    void setSelected(bool selected);
    //! Flips the tick with the pop, as a tap does before clicked() is emitted.
    void flip();
    qreal popScale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_scale = 1.0;
    bool m_selected = false;
};
