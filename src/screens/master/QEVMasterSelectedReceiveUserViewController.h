#pragma once

#include "ui/QEVViewController.h"

#include <QList>

#include <memory>
#include <variant>

class QEVButton;
class QEVMasterContactClass;
class QEVMasterContactUser;
class QScrollArea;

//! The administrator receivers' bottom strip: one button per chosen class or person, running
//! left to right and scrolling, and "确定" counting them. A tapped button drops its receiver.
class QEVMasterSelectedReceiveUserViewController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kHeight = 49;
    using Entry = std::variant<std::shared_ptr<QEVMasterContactClass>,
                               std::shared_ptr<QEVMasterContactUser>>;

    explicit QEVMasterSelectedReceiveUserViewController(QWidget* parent = nullptr);
    ~QEVMasterSelectedReceiveUserViewController() override;

    const QList<Entry>& groups() const { return m_groups; }
    //! Shows a new list and scrolls to its end.
    void setGroups(const QList<Entry>& groups);
    QEVButton* confirmButton() const { return m_confirmButton; }
    //! The strip's button of entry `index`, or null.
    QEVButton* groupButton(int index) const;
    QScrollArea* strip() const { return m_strip; }

    //! An entry's name: the class's or the person's.
    static QString entryName(const Entry& entry);
    //! The row an entry takes along the strip: its name's width in bold 12 plus 16.
    static int entryLength(const Entry& entry);

Q_SIGNALS:
    void doMasterConfirmNormal();
    void updateUIWithCancelSelectedMasterClass(const std::shared_ptr<QEVMasterContactClass>& cls);
    void updateUIWithCancelSelectedMasterUser(const std::shared_ptr<QEVMasterContactUser>& user);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void clickGroupButton(int index);
    void reloadStrip();
    void updateButton();

    QList<Entry> m_groups;
    QWidget* m_footerView = nullptr;
    QScrollArea* m_strip = nullptr;
    QWidget* m_stripContent = nullptr;
    QList<QEVButton*> m_buttons;
    QEVButton* m_confirmButton = nullptr;
};
