#pragma once

#include "ui/QEVTableViewHeaderFooterView.h"

class QEVImageView;
class QEVTableView;
class QEVTailLabel;

//! The section header of the contact lists and the conversation list: a bold title on a light
//! strip, 23 points high.
class QEVContactHeaderView : public QEVTableViewHeaderFooterView {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "QEVContactHeaderView";

    explicit QEVContactHeaderView(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier),
                                  QWidget* parent = nullptr);
    static qreal heightForHeader() { return 23; }
    //! Lets the table make headers under kReuseIdentifier.
    static void registerIn(QEVTableView* table);
    //! A header of the table's (reused or new) with the title.
    static QEVContactHeaderView* dequeue(QEVTableView* table, const QString& title);

    void setTitle(const QString& title);
    QLabel* titleLabel() const;
    //! A reused header starts without a title.
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QEVImageView* m_background;
    QEVTailLabel* m_titleLabel;
};
