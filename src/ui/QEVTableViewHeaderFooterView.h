#pragma once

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
    QLabel* textLabel();
    void setBackgroundColor(const QColor& color);
    virtual void prepareForReuse() { }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_reuseIdentifier;
    QWidget* m_contentView;
    QLabel* m_textLabel = nullptr;
    QColor m_background = QColor(247, 247, 247);
};
