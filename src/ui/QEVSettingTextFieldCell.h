#pragma once

#include "ui/QEVSettingCell.h"

class QLineEdit;
//! One text field across the row, 14-pt text with a clear button.
class QEVSettingTextFieldCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTextFieldCell(const QString& reuseIdentifier = {},
                                     QWidget* parent = nullptr);
    QLineEdit* textField() const { return m_textField; }

private:
    QLineEdit* m_textField;

protected:
    void layoutSubviews() override;
};
