#pragma once

#include "ui/QEVTableViewController.h"

#include <QList>

#include <memory>

struct QEVForum;
class QLabel;
class QPlainTextEdit;
class QPushButton;

//! Shares a web link to some of the user's class boards: a comment, the link as a card, the
//! boards chosen in the class picker, and "发送".
class QEVShareViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 55;
    static constexpr int kHeaderHeight = 230;
    static constexpr int kFooterHeight = 45;

    QEVShareViewController(const QString& urlString, const QString& title,
                           const QString& shareType, QWidget* parent = nullptr);

    //! The summary of a choice of boards: the first board's whole name, with the number of
    //! boards when there are several; empty for none.
    static QString summaryText(const QList<std::shared_ptr<QEVForum>>& forums);

    QString shareUrlString() const { return m_shareUrlString; }
    QString shareTitle() const { return m_shareTitle; }
    QString shareType() const { return m_shareType; }
    //! The chosen boards' ids joined by ","; empty when none is chosen.
    QString sharedForumIds() const { return m_sharedForumIds; }

    QPlainTextEdit* textView();
    QLabel* placeHolderLabel();
    QWidget* selectClassView();
    QLabel* selectedLabel();
    QPushButton* sendButton();

    //! The class picker's choice.
    void updateSelectedLabel(const QList<std::shared_ptr<QEVForum>>& forums);
    //! Opens the class picker.
    void goShareClassesView();
    //! "发送": the link goes to the chosen boards with the comment.
    void shareToClassCircle();
    //! After a share went through: the comment and the summary are emptied; the boards stay
    //! chosen.
    void clearContent();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;
    QEVTableView* table() override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void textViewDidChange();
    void shareFinished(const QByteArray& body);
    QWidget* makeHeader();
    QWidget* makeFooter();

    QString m_shareUrlString;
    QString m_shareTitle;
    QString m_shareType;
    QString m_sharedForumIds;
    QPointer<QEVTableView> m_table;
    QPointer<QWidget> m_header;
    QPointer<QPlainTextEdit> m_textView;
    QPointer<QLabel> m_placeHolderLabel;
    QPointer<QWidget> m_selectClassView;
    QPointer<QLabel> m_selectedLabel;
    QPointer<QPushButton> m_sendButton;
};
