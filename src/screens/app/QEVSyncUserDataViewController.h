#pragma once

#include "ui/QEVViewController.h"

#include <QPointer>

class QLabel;

//! The full-screen progress screen shown while the first synchronisation downloads the address
//! book and the cloud conversations.
class QEVSyncUserDataViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVSyncUserDataViewController(QWidget* parent = nullptr);

    //! Shows the progress (0 to 1) as a whole percentage, cut towards zero.
    void updateProgress(float progress);
    QLabel* fullScreenImageView();
    QLabel* progressLable();

    //! "%d%%" of the progress times 100, cut towards zero.
    static QString progressText(float progress);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutViews();
    QPointer<QLabel> m_imageView;
    QPointer<QLabel> m_progressLable;
};
