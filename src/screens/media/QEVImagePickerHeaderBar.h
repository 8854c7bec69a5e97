#pragma once

#include <QWidget>

#include <functional>

class QEVImagePickerCheckButton;
class QPushButton;

//! The preview's top bar: a back arrow at the left and the tick of the picture on screen at the
//! right.
class QEVImagePickerHeaderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit QEVImagePickerHeaderBar(QWidget* parent = nullptr);

    QPushButton* backButton() const { return m_backButton; }
    QEVImagePickerCheckButton* checkButton() const { return m_checkButton; }
    void setBackgroundColor(const QColor& color);
    //! Shows the tick without the pop and without telling checkBlock.
    void setChecked(bool checked);

    std::function<void()> backBlock;
    //! The tick's new state after the user flipped it.
    std::function<void(bool checked)> checkBlock;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_backButton;
    QEVImagePickerCheckButton* m_checkButton;
    QColor m_background;
};
