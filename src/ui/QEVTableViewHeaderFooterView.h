#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;

//! A reusable section header or footer of a table.
class QEVTableViewHeaderFooterView : public QWidget {
    Q_OBJECT
public:
    explicit QEVTableViewHeaderFooterView(const QString& reuseIdentifier = {},
        QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QWidget* contentView() const { return m_contentView; }
    //! The title's label: bold 14-point grey text, wrapping within the margins.
    QLabel* textLabel();
    static QFont titleFont();
    //! The text's margin for a width, by `margin` (null: 15 points).
    static qreal textMargin(qreal (*margin)(qreal width), qreal width);
    void setBackgroundColor(const QColor& color);
    //! The text's margin on either side for a view of a given width.
    using Margin = qreal (*)(qreal width);
    //! Null: 15 points, the default rows' inset.
    void setTextMargin(Margin margin);
    virtual void prepareForReuse() { }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeTextLabel();
    QString m_reuseIdentifier;
    Margin m_textMargin = nullptr;
    QWidget* m_contentView;
    QLabel* m_textLabel = nullptr;
    QColor m_background = QColor(247, 247, 247);
};
