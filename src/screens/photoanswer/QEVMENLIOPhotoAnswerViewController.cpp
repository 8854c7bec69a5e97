/*
 * Asks a photo question: a picture from the camera is stored as a JPEG and passed on to a new
 * answer screen. The widgets are made on first use by their getters, which viewDidLoad() and
 * layoutContent() call, so the first call fixes how they are stacked. A tap on the photo button
 * runs photoQuestion() and goCapture(), the picker calls back into deliverPhoto(), and the answer
 * screen is pushed only after the file was written. The history button takes a separate path and
 * only pushes the list of earlier questions.
 */
#include "screens/photoanswer/QEVMENLIOPhotoAnswerViewController.h"

#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/photoanswer/QEVMENLIOAnswerDetailViewController.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListViewController.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace {

constexpr int kHistoryButtonInset = 10;
constexpr int kHistoryButtonBottom = 20;
constexpr int kHistoryButtonHeight = 40;
constexpr int kPhotoRaise = 30;
constexpr int kPhotoPictureDrop = 10;

// Written whole or not at all, so the answer screen never uploads half a picture.
bool writeJPEG(const QImage& image, const QString& path) {
    // The encoder writes into memory first, so a null image or a failed encoding returns before
    // any folder or file is made. QBuffer puts its bytes straight into `data`, which is complete
    // once save() returns.
    QByteArray data;
    QBuffer buffer(&data);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG", 100))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return Utils::writePrivateFile(path, data);
}

} // namespace

QEVMENLIOPhotoAnswerViewController::QEVMENLIOPhotoAnswerViewController(QWidget* parent)
    : QEVViewController(parent) {
    setTitle(QStringLiteral("拍照提问"));
}

QEVMENLIOPhotoAnswerViewController::~QEVMENLIOPhotoAnswerViewController() = default;

QEVImageView* QEVMENLIOPhotoAnswerViewController::bgImageView() {
    // The QPointer turns null if the widget is destroyed, and the next call would then build a new
    // one.
    if (!m_bgImageView) {
        m_bgImageView = new QEVImageView(this);
        m_bgImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
        m_bgImageView->setImage(QEVImages::named(QStringLiteral("MENLIOPhotoAnswerBg")));
    }
    return m_bgImageView;
}

QWidget* QEVMENLIOPhotoAnswerViewController::photoButtonView() {
    if (!m_photoButtonView) {
        m_photoButtonView = new QWidget(this);
        // The picture first, so the button lies over it.
        m_photoImageView = new QEVImageView(m_photoButtonView);
        m_photoImageView->setContentMode(QEVImageView::ContentMode::AspectFit);
        m_photoImageView->setImage(QEVImages::named(QStringLiteral("MENLIOPhoto")));
        m_photoImageView->setGeometry(0, kPhotoPictureDrop, kPhotoButtonSide, kPhotoButtonSide);
        // The flat, transparent button has the picture's geometry, so the picture shows through
        // and its whole square takes the tap.
        m_photoButton = new QPushButton(m_photoButtonView);
        m_photoButton->setFlat(true);
        m_photoButton->setCursor(Qt::PointingHandCursor);
        m_photoButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        m_photoButton->setGeometry(m_photoImageView->geometry());
        connect(m_photoButton, &QPushButton::clicked, this, [this] { photoQuestion(); });
    }
    return m_photoButtonView;
}

QPushButton* QEVMENLIOPhotoAnswerViewController::photoButton() {
    // Called for its side effect: m_photoButton is null until the container has been built.
    photoButtonView();
    return m_photoButton;
}

QPushButton* QEVMENLIOPhotoAnswerViewController::QuestionHistoryButton() {
    if (!m_questionHistoryButton) {
        m_questionHistoryButton = new QPushButton(QStringLiteral("我提交的问题"), this);
        m_questionHistoryButton->setStyleSheet(QStringLiteral(
            "QPushButton { background: rgb(64, 163, 255); color: white; border: none;"
            " border-radius: 5px; font-size: 15px; }"
            "QPushButton:pressed { background: rgb(48, 133, 214); }"));
        connect(m_questionHistoryButton, &QPushButton::clicked, this, [this] { myQuestions(); });
    }
    return m_questionHistoryButton;
}

void QEVMENLIOPhotoAnswerViewController::viewDidLoad() {
    QEVViewController::viewDidLoad();
    // The background has to be made first, because Qt stacks later children above earlier ones and
    // it fills the whole view. The explicit show() matters when the parent is already visible, as
    // children added then stay hidden.
    bgImageView()->show();
    photoButtonView()->show();
    QuestionHistoryButton()->show();
    layoutContent();
}

void QEVMENLIOPhotoAnswerViewController::resizeEvent(QResizeEvent* event) {
    QEVViewController::resizeEvent(event);
    // layoutContent() creates any widget that does not exist yet, so a resize before loading must
    // not reach it.
    if (isViewLoaded())
        layoutContent();
}

void QEVMENLIOPhotoAnswerViewController::layoutContent() {
    bgImageView()->setGeometry(rect());
    // In a view of 400 by 600 the container lies at x (400 - 150) / 2 = 125 and y 300 - 30 - 75 =
    // 195, and is 150 wide and 160 high.
    const int side = kPhotoButtonSide;
    // The picture hangs 10 points below the square; the container takes them in, as widgets cut
    // their children at their edges.
    photoButtonView()->setGeometry((width() - side) / 2, height() / 2 - kPhotoRaise - side / 2,
                                   side, side + kPhotoPictureDrop);
    // With the same 400 by 600 the button starts at y 600 - 20 - 40 = 540 and is 400 - 20 = 380
    // wide.
    QuestionHistoryButton()->setGeometry(kHistoryButtonInset,
                                         height() - kHistoryButtonBottom - kHistoryButtonHeight,
                                         width() - 2 * kHistoryButtonInset, kHistoryButtonHeight);
}

void QEVMENLIOPhotoAnswerViewController::photoQuestion() {
    goCapture();
}

void QEVMENLIOPhotoAnswerViewController::goCapture() {
    auto picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = 4;
    // The picture arrives later through a callback, when this screen may already be gone; the
    // QPointer then reads null and the picture is dropped.
    QPointer<QEVMENLIOPhotoAnswerViewController> self(this);
    picker->cropFinishBlock = [self](const QImage& image) {
        if (self)
            self->deliverPhoto(image);
    };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), this);
}

// The path is chosen before writing, but it reaches the caller and the answer screen only if the
// write succeeds. The answer screen gets the decoded image along with the path.
QString QEVMENLIOPhotoAnswerViewController::deliverPhoto(const QImage& image) {
    const QString path = Utils::createImagePathForJPG();
    if (!writeJPEG(image, path)) {
        qCInfo(lcFalen) << "photo question: the picture could not be written";
        showErrorMessage(QStringLiteral("照片保存失败"));
        return QString();
    }
    goMENLIOAnswerDetailPageWithPhotoImagePath(path, image);
    return path;
}

void QEVMENLIOPhotoAnswerViewController::myQuestions() {
    pushWithBottomBarHidden(new QEVMENLIOPhotoAnswerListViewController());
}

void QEVMENLIOPhotoAnswerViewController::goMENLIOAnswerDetailPageWithPhotoImagePath(
    const QString& path, const QImage& image) {
    pushWithBottomBarHidden(new QEVMENLIOAnswerDetailViewController(path, image));
}
