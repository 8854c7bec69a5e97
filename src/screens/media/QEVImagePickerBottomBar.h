#pragma once

#include <QWidget>

#include <functional>

class QEVBadgeView;
class QPushButton;

//! The picker's bottom bar: "预览" at the left, "完成" at the right with the count badge beside
//! it, a hairline on top. Both buttons work only while at least one picture is ticked.
class QEVImagePickerBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit QEVImagePickerBottomBar(QWidget* parent = nullptr);

    QPushButton* previewButton() const { return m_previewButton; }
    QPushButton* confirmButton() const { return m_confirmButton; }
    QEVBadgeView* countLabel() const { return m_countLabel; }
    QWidget* line() const { return m_line; }
    void setBackgroundColor(const QColor& color);

    //! 1 or more: both buttons on and the badge pops up with the count; less: both off, no badge.
    void setCount(int count);
    void setHidenPreview(bool hidden);

    std::function<void()> previewBlock;
    std::function<void()> confirmBlock;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_previewButton;
    QPushButton* m_confirmButton;
    QEVBadgeView* m_countLabel;
    QWidget* m_line;
    QColor m_background;
};
