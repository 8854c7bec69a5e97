#pragma once

#include "ui/QEVTableViewHeaderFooterView.h"

#include <functional>

class QEVButton;
class QEVImageView;
class QEVTableView;
class QEVTailLabel;

//! A section header with the person icon, a title and a check button of three states: 1 none
//! chosen, 2 some chosen (drawn as 1), 3 all chosen; 0 until the host sets one. A tap on the
//! left part runs tapBlock; the check button moves 1 or 2 to 3 and 3 to 1, then runs
//! checkedButtonCompletion with the new state. The right 40 points outside the button answer
//! nothing.
class QEVMasterContactHeaderView : public QEVTableViewHeaderFooterView {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "QEVMasterContactHeaderView";
    enum State : quint64 { None = 1, Some = 2, All = 3 };

    explicit QEVMasterContactHeaderView(
        const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier),
        QWidget* parent = nullptr);
    static qreal heightForHeaderView() { return 40; }
    //! Lets the table make headers under kReuseIdentifier.
    static void registerIn(QEVTableView* table);

    QString title() const;
    void setTitle(const QString& title);
    quint64 headerViewState() const { return m_headerViewState; }
    //! Stores the state; the button shows "ContactSelected" for 3, "ContactUnselected" else.
    void setHeaderViewState(quint64 state);
    void setTapBlock(std::function<void()> block) { m_tapBlock = std::move(block); }
    void setCheckedButtonCompletion(std::function<void(quint64 state)> completion)
    {
        m_checkedButtonCompletion = std::move(completion);
    }

    QEVButton* checkedButton() const { return m_checkedButton; }
    QLabel* titleLabel() const;
    QEVImageView* avatarView() const { return m_avatarView; }
    //! Only the title empties: state and callbacks stay until the host sets them again.
    void prepareForReuse() override;

    void tapSelf();
    void checkedButtonPress();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutFrames();

    QEVButton* m_background;
    QEVImageView* m_avatarView;
    QEVTailLabel* m_titleLabel;
    QEVButton* m_checkedButton;
    quint64 m_headerViewState = 0;
    std::function<void()> m_tapBlock;
    std::function<void(quint64)> m_checkedButtonCompletion;
};
