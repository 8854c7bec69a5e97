#pragma once

#include "ui/QEVViewController.h"

#include <QImage>
#include <QPointer>

class QEVImageView;
class QPushButton;

//! "拍照提问", the first screen of photo questions: a large photo button opens the landscape
//! camera with crop, the finished picture is written as a JPEG into the media cache and the
//! answer screen is pushed for it; "我提交的问题" pushes the question history.
class QEVMENLIOPhotoAnswerViewController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kPhotoButtonSide = 150;

    explicit QEVMENLIOPhotoAnswerViewController(QWidget* parent = nullptr);
    ~QEVMENLIOPhotoAnswerViewController() override;

    QEVImageView* bgImageView();
    QWidget* photoButtonView();
    //! The button over the photo picture.
    QPushButton* photoButton();
    QPushButton* QuestionHistoryButton();

    //! The photo button: opens the camera.
    void photoQuestion();
    //! The landscape camera with crop; its picture comes back through deliverPhoto().
    void goCapture();
    //! "我提交的问题".
    void myQuestions();
    //! Writes the picture as a JPEG at full quality into the media cache and opens its answer
    //! screen; a picture that cannot be written gets an error note and opens nothing. Returns
    //! the file's path, empty when nothing was written.
    QString deliverPhoto(const QImage& image);
    void goMENLIOAnswerDetailPageWithPhotoImagePath(const QString& path, const QImage& image);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();

    QPointer<QEVImageView> m_bgImageView;
    QPointer<QWidget> m_photoButtonView;
    QPointer<QEVImageView> m_photoImageView;
    QPointer<QPushButton> m_photoButton;
    QPointer<QPushButton> m_questionHistoryButton;
};
