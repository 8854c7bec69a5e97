#pragma once

#include "ui/QEVViewController.h"

#include <QPointer>

class QLabel;
class QPushButton;

//! The full-screen progress screen shown while the first synchronisation downloads the address
//! book and the cloud conversations.
class QEVSyncUserDataViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVSyncUserDataViewController(QWidget* parent = nullptr);

    //! Shows the progress (0 to 1) as a whole percentage, cut towards zero; a failure shown
    //! before gives way to it.
    void updateProgress(float progress);
    //! The synchronisation stopped: the reason in place of the percentage, and "重试".
    void showFailure(const QString& reason);
    bool isShowingFailure() const;
    QLabel* fullScreenImageView();
    QLabel* progressLable();
    QLabel* failureLabel();
    QPushButton* retryButton();

    //! "%d%%" of the progress times 100, cut towards zero.
    static QString progressText(float progress);

Q_SIGNALS:
    //! "重试" was tapped; the screen shows its progress again meanwhile.
    void retryRequested();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutViews();
    //! The failure with its button, or the percentage.
    void setFailureShown(bool shown);
    QPointer<QLabel> m_imageView;
    QPointer<QLabel> m_progressLable;
    QPointer<QLabel> m_failureLabel;
    QPointer<QPushButton> m_retryButton;
};
