#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

//! The web pages' sheet: share to WeChat chat or moments (style 1) or to a class board (style 2),
//! then refresh and back to the home page. It only reports the tapped item's type, after it has
//! slid away.
class QEVWebActionSheet : public QWidget {
    Q_OBJECT
public:
    using ActionBlock = std::function<void(qint64 type)>;
    static constexpr int kAnimationMsec = 250;
    static constexpr int kTagBase = 1000;

    explicit QEVWebActionSheet(qint64 style = 0, QWidget* parent = nullptr);

    qint64 style() const { return m_style; }
    void setActionBlock(ActionBlock block) { m_actionBlock = std::move(block); }
    QWidget* bgView() const { return m_bgView; }
    QWidget* contentView() const { return m_contentView; }
    //! The button of an item type, or null when the style has none.
    QPushButton* itemButton(qint64 type) const;
    QPushButton* cancelButton() const { return m_cancelButton; }

    void show();
    void cancel();
    void hideWithCompletion(std::function<void()> completion);
    void tapIcon(QPushButton* button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* itemWithTitle(const QString& title, const QString& imageName, qint64 type);
    //! The title, items, line and "取消" where the style puts them at the sheet's width.
    void layoutSheet();
    qint64 m_style;
    ActionBlock m_actionBlock;
    QWidget* m_bgView;
    QWidget* m_contentView;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_line = nullptr;
    QList<QWidget*> m_items;
    qreal m_panelHeight = 0;
    bool m_hiding = false;
};
