#pragma once

#include "ui/QEVViewController.h"

class QLabel;

//! The class-board tab of a user without a board: a picture and the reason.
class QEVBlankClassCirleViewController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kImageSide = 70;

    explicit QEVBlankClassCirleViewController(QWidget* parent = nullptr);
    //! A tab's first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }

    //! Top of the picture in a screen of height `screenHeight`: picture, gap and label centred
    //! between the bars, then raised by 20.
    static qreal promptImageTop(qreal screenHeight);

    QLabel* promptImageView() const { return m_promptImageView; }
    QLabel* promptLabel() const { return m_promptLabel; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    //! Places the picture and the reason for the screen's width.
    void layoutPrompt();

    QLabel* m_promptImageView = nullptr;
    QLabel* m_promptLabel = nullptr;
};
