#pragma once

#include "ui/QEVSettingCell.h"

class QEVImageView;
//! A 50-pt title, a value a third of the screen wide and the operator's virtual-network mark.
class QEVSettingTitleContentVNetCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleContentVNetCell(const QString& reuseIdentifier = {},
                                            QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QEVImageView* vNetImageView() const { return m_vNetImageView; }
    //! Shows or hides the virtual-network mark; once shown, the value stays clear of its place.
    void setIsShowVNet(bool show);

private:
    QLabel* m_titleLabel;
    QLabel* m_contentLabel;
    QEVImageView* m_vNetImageView;
    bool m_vNetPlaced = false;

protected:
    void layoutSubviews() override;
};
