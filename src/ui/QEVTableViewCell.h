#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

//! A row of a table. Subclasses put their views into contentView(); the table reuses cells by
//! identifier, calling prepareForReuse() before handing one out again.
class QEVTableViewCell : public QWidget {
    Q_OBJECT
public:
    enum class Style { Default, Value1, Subtitle };
    enum class Accessory { None, DisclosureIndicator, Checkmark };
    enum class SelectionStyle { None, Default };
    static constexpr int kDeleteButtonWidth = 74;

    explicit QEVTableViewCell(Style style = Style::Default, const QString& reuseIdentifier = {},
        QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QWidget* contentView() const { return m_contentView; }
    //! Made on first use, like the phone's built-in rows.
    QLabel* textLabel();
    QLabel* detailTextLabel();
    QLabel* imageView();

    Accessory accessoryType() const { return m_accessory; }
    void setAccessoryType(Accessory accessory);
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    void setBackgroundColor(const QColor& color);
    //! Left inset of the line under the row; a negative value hides the line.
    void setSeparatorInset(int left);
    int separatorInset() const { return m_separatorInset; }
    //! The inset a table with separators gives the row's line: 15, or where a row that places
    //! its content itself starts it, so that line and content stay in step at every width.
    virtual int contentInset() const { return 15; }

    virtual void prepareForReuse();

    // The row swipe: the content slides left over a delete button of the given title.
    void setSwipeOffset(qreal offset, const QString& deleteTitle);
    qreal swipeOffset() const { return m_swipeOffset; }
    QPushButton* deleteButton() const { return m_deleteButton; }

Q_SIGNALS:
    void deleteTapped();

protected:
    //! Lays out the built-in labels and the image; subclasses with their own views override it.
    virtual void layoutSubviews();
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QString m_reuseIdentifier;
    QWidget* m_contentView;
    QLabel* m_textLabel = nullptr;
    QLabel* m_detailTextLabel = nullptr;
    QLabel* m_imageView = nullptr;
    QPushButton* m_deleteButton = nullptr;
    Accessory m_accessory = Accessory::None;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    QColor m_background = Qt::white;
    bool m_selected = false;
    int m_separatorInset = 15;
    qreal m_swipeOffset = 0;
};
