#pragma once

#include "entity/QEVContactUser.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"

#include <QList>
#include <QPointer>

class QEVButton;
class QEVContactsSubCell;
class QEVImageView;

//! The group row: a header line for a group of contacts with a check button that marks all,
//! none or some of them (style 1) and a fold button over an inner list of the contacts. Marks
//! live on the shared contacts. isExpanded holds the state shown.
class QEVContactsGroupCell : public QEVTableViewCell,
                             public QEVTableViewDataSource,
                             public QEVTableViewDelegate {
    Q_OBJECT
public:
    enum CellStyle : qint64 { Selectable = 1, Plain = 0 };
    enum State : qint64 { NoneMarked = 0, AllMarked = 1, SomeMarked = 2 };

    explicit QEVContactsGroupCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    QEVContactsGroupCell(const QList<QEVContactUserPtr>& contacts, const QString& reuseIdentifier,
                         QWidget* parent = nullptr);
    QEVContactsGroupCell(const QList<QEVContactUserPtr>& contacts, qint64 style,
                         QWidget* parent = nullptr);
    ~QEVContactsGroupCell() override;

    static qreal getHeight() { return 55; }
    static qreal getsubCellHeight() { return 40; }
    //! All marked (an empty group too) 1, none 0, else 2.
    static qint64 stateOf(const QList<QEVContactUserPtr>& contacts);

    const QList<QEVContactUserPtr>& contacts() const { return m_contacts; }
    QEVContactUserPtr contact() const { return m_contact; }
    qint64 groupCellStyle() const { return m_groupCellStyle; }
    void setGroupCellStyle(qint64 style) { m_groupCellStyle = style; }
    qint64 groupCellState() const { return m_groupCellState; }
    bool isChecked() const { return m_checked; }
    bool isExpanded() const { return m_isExpanded; }
    void setIsExpanded(bool expanded);

    void updateCellWithContacts(const QList<QEVContactUserPtr>& contacts);
    void layoutContactSelectedCell();
    void layoutContactNormalCell();
    //! The group check button: marks all or none (one contact: flips it), then tells the host.
    void checkedButtonSelected();
    void foldButtonClicked();
    //! A sub row's check: every group contact of that user takes the sub row's mark.
    void updateGroupCellWithCell(QEVContactsSubCell* cell, const QEVContactUserPtr& contact);

    QEVButton* checkButton() const { return m_checkButton; }
    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QEVButton* foldButton() const { return m_foldButton; }
    QEVImageView* plusImageView() const { return m_plusImageView; }
    QEVTableView* subTable();
    //! The name of the image the check button shows.
    QString checkImageName() const { return m_checkImageName; }

    void prepareForReuse() override;

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

Q_SIGNALS:
    void updateSelectedContactsWithCell(QEVContactsGroupCell* cell,
                                        const QList<QEVContactUserPtr>& contacts);
    void foldButtonClickedWithCell(QEVContactsGroupCell* cell, bool isExpand);

protected:
    //! For the sub rows: the views of a row without the inner list.
    struct SubRowTag {};
    QEVContactsGroupCell(SubRowTag, const QString& reuseIdentifier, QWidget* parent);
    //! The inner list keeps the row's width.
    void layoutSubviews() override;
    void setCheckImage(const QString& name);
    void updateCheckedButton();
    void checkedButtonPressed();

    QList<QEVContactUserPtr> m_contacts;
    QEVContactUserPtr m_contact;
    qint64 m_groupCellStyle = Plain;
    qint64 m_groupCellState = NoneMarked;
    bool m_checked = false;
    bool m_isExpanded = false;
    QEVButton* m_checkButton;
    QEVImageView* m_avatarImageView;
    QEVImageView* m_plusImageView;
    QLabel* m_nameLabel;
    QEVButton* m_foldButton;
    QWidget* m_classTag = nullptr;
    QPointer<QEVTableView> m_subTable;
    QString m_checkImageName;
};
