/*
 * Gives a grid item an identifier for reuse, a content view that fills it and a selected state.
 */
#pragma once

#include <QString>
#include <QWidget>

//! An item of a collection view; subclasses put their views into contentView().
class QEVCollectionViewCell : public QWidget {
    Q_OBJECT
public:
    explicit QEVCollectionViewCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QWidget* contentView() const { return m_contentView; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    // Runs as a cell leaves the pool; an override that does not call it keeps the previous item's
    // selection.
    virtual void prepareForReuse() { setSelected(false); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_reuseIdentifier;
    QWidget* m_contentView;
    bool m_selected = false;
};
