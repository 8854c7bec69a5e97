#pragma once

#include "entity/QEVContactUser.h"
#include "ui/QEVTableViewCell.h"

#include <memory>

class QEVImageView;
class QPushButton;

//! A friend request: avatar, remark name, the greeting, and "通过验证" while the request waits
//! for an answer, else "已添加". 55 points high.
class QEVApplyHistoryCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "QEVApplyHistoryCell";

    explicit QEVApplyHistoryCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier),
                                 QWidget* parent = nullptr);
    static qreal heithForCell() { return 55; }

    //! Shows the entry; the row holds it weakly.
    void updateCellWithObj(const std::shared_ptr<QEVContactUser>& obj);
    std::shared_ptr<QEVContactUser> obj() const { return m_obj.lock(); }

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* verifyLabel() const { return m_verifyLabel; }
    QPushButton* buttonAdd() const { return m_buttonAdd; }
    QLabel* stateLabel() const { return m_stateLabel; }

    //! Cancels the avatar still loading, empties the greeting, hides both states and makes the
    //! button usable again.
    void prepareForReuse() override;

Q_SIGNALS:
    void clickedButtonWithObj(const std::shared_ptr<QEVContactUser>& obj);

protected:
    void layoutSubviews() override;

private:
    //! The button's action: one request per tap, the button off until the row is shown anew.
    void clickAdd();

    QEVImageView* m_avatarImageView;
    QLabel* m_nameLabel;
    QLabel* m_verifyLabel;
    QPushButton* m_buttonAdd;
    QLabel* m_stateLabel;
    std::weak_ptr<QEVContactUser> m_obj;
};
