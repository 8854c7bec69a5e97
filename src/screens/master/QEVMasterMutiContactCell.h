#pragma once

#include "ui/QEVTableViewCell.h"

#include <QList>

#include <functional>
#include <memory>

class QEVButton;
class QEVImageView;
class QEVMasterContactClass;
class QEVMasterContactSubView;
class QEVMasterContactUser;

//! A class row of the administrator picker: the fold arrow, "name(n人)" and a three-state check;
//! unfolded, one sub-row per person below it.
class QEVMasterMutiContactCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 55;

    explicit QEVMasterMutiContactCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    //! 55, plus 44 a person while the class is unfolded.
    static qreal heightForCellWithContact(const QEVMasterContactClass& cls);

    QLabel* nameLabel() const { return m_nameLabel; }
    QEVImageView* expandImageView() const { return m_expandImageView; }
    QEVButton* checkedButton() const { return m_checkedButton; }
    const QList<QEVMasterContactSubView*>& subViews() const { return m_subViews; }

    bool isExpand() const { return m_isExpand; }
    //! Set these in this order: the sub-rows are built only once the row is unfolded.
    void setIsExpand(bool expand);
    quint64 cellState() const { return m_cellState; }
    //! "ContactSelected" for all chosen, "ContactUnselected" for none or some.
    void setCellState(quint64 state);
    void setSubContacts(const QList<std::shared_ptr<QEVMasterContactUser>>& users);

    //! The index of a tapped person.
    std::function<void(int index)> selectedSubCellCompletion;
    //! The check's new state after a tap.
    std::function<void(quint64 state)> checkedButtonPressedCompletion;

    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    QEVImageView* m_expandImageView;
    QLabel* m_nameLabel;
    QEVButton* m_checkedButton;
    QList<QEVMasterContactSubView*> m_subViews;
    QList<std::shared_ptr<QEVMasterContactUser>> m_subContacts;
    bool m_hasSubContacts = false;
    bool m_isExpand = false;
    quint64 m_cellState = 0;
};
