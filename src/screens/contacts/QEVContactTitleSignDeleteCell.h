#pragma once

#include "entity/QEVContactBase.h"
#include "ui/QEVTableViewCell.h"

#include <functional>

class QEVButton;
class QEVImageView;
class QEVSignView;

//! A row of the chosen-recipients pop-up: a delete mark, the avatar, the name and the signature
//! tag. The delete mark hands the row's object to deletedCompletion.
class QEVContactTitleSignDeleteCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "QEVContactTitleSignDeleteCell";

    explicit QEVContactTitleSignDeleteCell(const QString& reuseIdentifier = {},
                                           QWidget* parent = nullptr);

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QEVSignView* signView() const { return m_signView; }
    QEVButton* deleteButton() const { return m_deleteButton; }
    //! The object the row shows; not owned.
    void setObj(const QEVContactBasePtr& obj) { m_obj = obj; }
    QEVContactBasePtr obj() const { return m_obj.lock(); }
    void setDeletedCompletion(std::function<void(const QEVContactBasePtr&)> completion)
    {
        m_deletedCompletion = std::move(completion);
    }
    //! Hands the object to deletedCompletion when both are there.
    void toggleDelete();
    //! Cancels the avatar still loading; empties name, avatar and signature.
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    QEVButton* m_deleteButton;
    QEVImageView* m_avatarImageView;
    QLabel* m_nameLabel;
    QEVSignView* m_signView;
    std::weak_ptr<QEVContactBase> m_obj;
    std::function<void(const QEVContactBasePtr&)> m_deletedCompletion;
};
