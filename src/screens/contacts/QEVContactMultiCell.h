#pragma once

#include "entity/QEVContactUser.h"
#include "ui/QEVTableViewCell.h"

#include <QList>

#include <functional>

class QEVContactExpanded;
class QEVContactSubView;
class QEVImageView;

//! The family row: a child's parent accounts folded under one line; expanded, one 44-point line
//! per account below the 55-point header line. Hosts build it anew for every display.
class QEVContactMultiCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 55;
    static constexpr int kLineHeight = 44;

    explicit QEVContactMultiCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    //! 55, or 55 + 44 per account while the entry is expanded.
    static qreal heightForCellWithContact(const QEVContactExpanded& entry);

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QEVImageView* expandImageView() const { return m_expandImageView; }
    bool isExpand() const { return m_isExpand; }
    //! Turns the arrow a quarter turn when expanded, back when collapsed.
    void setIsExpand(bool expand);
    //! The arrow's turn in degrees (90 expanded, 0 collapsed).
    int arrowAngle() const { return m_isExpand ? 90 : 0; }
    const QList<QEVContactUserPtr>& subContacts() const { return m_subContacts; }
    //! Builds one line per account, only while expanded and only for a new list.
    void setSubContacts(const QList<QEVContactUserPtr>& contacts);
    QList<QEVContactSubView*> subViews() const { return m_subViews; }
    void setSelectedSubCellCompletion(std::function<void(qint64 index)> completion)
    {
        m_selectedSubCellCompletion = std::move(completion);
    }
    //! The action of the account lines: runs the completion with the line's index.
    void tapButton(int tag);

protected:
    void layoutSubviews() override;

private:
    QEVImageView* m_avatarImageView;
    QLabel* m_nameLabel;
    QEVImageView* m_expandImageView;
    bool m_isExpand = false;
    QList<QEVContactUserPtr> m_subContacts;
    QList<QEVContactSubView*> m_subViews;
    std::function<void(qint64)> m_selectedSubCellCompletion;
};
