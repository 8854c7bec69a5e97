#pragma once

#include <QWidget>

class QEVButton;
class QEVImageView;
class QLabel;

//! A person's sub-row under an unfolded class of the administrator picker: the name, the mark,
//! and a button over the whole row.
class QEVMasterContactSubView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit QEVMasterContactSubView(QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_nameLabel; }
    QEVImageView* checkImageView() const { return m_checkImageView; }
    QEVButton* selectButton() const { return m_selectButton; }
    //! Shows the mark; the view keeps no flag of its own.
    void setIsChecked(bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QEVButton* m_selectButton;
    QLabel* m_nameLabel;
    QEVImageView* m_checkImageView;
};
