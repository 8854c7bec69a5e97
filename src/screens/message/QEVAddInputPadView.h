#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QEVButton;

//! The more pad under the chat's input bar: a grid of picture-and-title buttons, four to a row,
//! each row 100 points high.
class QEVAddInputPadView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 100;
    static constexpr int kColumns = 4;

    explicit QEVAddInputPadView(QWidget* parent = nullptr);

    //! Appends an item; a tap runs `action` while `target` lives.
    QEVButton* addItemWithImageName(const QString& imageName, const QString& title,
                                    QObject* target, std::function<void()> action);
    const QList<QEVButton*>& buttonArray() const { return m_buttonArray; }
    //! The pad's height for its items: 100 a row of four (0 without items).
    qreal padHeight() const;
    static qreal padHeight(int itemCount);
    //! The frame of item `index` of `count` in a pad `width` wide.
    static QRectF itemFrame(int index, int count, qreal width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutItems();

    QList<QEVButton*> m_buttonArray;
};
