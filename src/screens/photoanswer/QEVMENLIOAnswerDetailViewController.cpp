/*
 * Shows one photo question on a scrolling page whose views are built on first use, each getter
 * creating its view under the shared content widget. The constructor chosen fixes the mode: with a
 * photo path it also creates the search object, with a record that pointer stays null. viewDidLoad
 * builds the views, lays them out and then calls updateUI, which either displays the stored page
 * or connects the search's signals and submits the photo. From there the signals move the screen
 * from the upload panel to the wait message and on to the answer page or the failure view. The web
 * view and both panels share one place, so stacking and visibility decide which of them is seen.
 */
#include "screens/photoanswer/QEVMENLIOAnswerDetailViewController.h"

#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/models/QEVMENLIOQuestionSearch.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVScrollView.h"
#include "ui/QEVWebView.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QProgressBar>

namespace {

constexpr int kGap = 10;
constexpr int kAvatarSide = 60;
constexpr int kNameWidth = 100;
constexpr int kNameHeight = 24;
constexpr int kFailedImageWidth = 160;
constexpr int kFailedImageHeight = 140;
constexpr int kFailedLabelWidth = 200;
constexpr int kFailedLabelHeight = 25;
constexpr int kBarInset = 30;
constexpr int kBarHeight = 6;
constexpr int kUploadLabelHeight = 15;
// QProgressBar counts in whole numbers, so the upload fraction is shown in thousandths.
constexpr int kProgressSteps = 1000;

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

// The scroll view's content: one widget moved by the offset.
class QEVMENLIOAnswerDetailViewController::Content : public QEVScrollView {
public:
    using QEVScrollView::QEVScrollView;
    // Null until contentScrollView() assigns it after construction, which is why layoutContent()
    // tests it.
    QWidget* body = nullptr;

protected:
    // Scrolling down by 30 puts the body at y = -30. The x offset is ignored and fractions of a
    // pixel are dropped.
    void layoutContent() override {
        if (body)
            body->move(0, int(-contentOffset().y()));
    }
};

// The search object is a child of this screen and sends nothing yet; the photo goes out from
// updateUI(), once the signals are connected.
QEVMENLIOAnswerDetailViewController::QEVMENLIOAnswerDetailViewController(
    const QString& photoImagePath, const QImage& photoImage, QWidget* parent)
    : QEVViewController(parent)
    , m_isUpLoadQuestion(true)
    , m_photoImagePath(photoImagePath)
    , m_photoImage(photoImage) {
    setTitle(QStringLiteral("问题详情"));
    m_search = new QEVMENLIOQuestionSearch(QEVSetting::sharedSetting()->userId(), this);
}

// m_search stays null in this mode, so code shared by both modes has to test it before use.
QEVMENLIOAnswerDetailViewController::QEVMENLIOAnswerDetailViewController(
    const QEVMNLIOAnswerModel& answerModel, QWidget* parent)
    : QEVViewController(parent)
    , m_isUpLoadQuestion(false)
    , m_answerModel(answerModel) {
    setTitle(QStringLiteral("问题详情"));
}

// The search is a QObject child, deleted only after this body has run, so it can still be stopped
// here. This covers a screen destroyed without viewWillDisappear() having stopped it.
QEVMENLIOAnswerDetailViewController::~QEVMENLIOAnswerDetailViewController() {
    if (m_search)
        m_search->stop();
}

// Creates the scroll view and m_content together. The other getters call this first because
// m_content is the parent of their views.
QEVScrollView* QEVMENLIOAnswerDetailViewController::contentScrollView() {
    if (!m_scrollView) {
        auto* scroll = new Content(this);
        m_content = new QWidget(scroll);
        scroll->body = m_content;
        m_scrollView = scroll;
    }
    return m_scrollView;
}

// Builds the avatar and the name label along with the header, so the two getters below need only
// call this before they return their pointers.
QWidget* QEVMENLIOAnswerDetailViewController::headerView() {
    if (!m_headerView) {
        contentScrollView();
        m_headerView = new QWidget(m_content);
        m_avatarImageView = new QEVImageView(m_headerView);
        m_avatarImageView->setCornerRadius(10);
        m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
        m_avatarImageView->setGeometry(kGap, 0, kAvatarSide, kAvatarSide);
        m_nameLabel = UtilsUI::labelWith(m_headerView, QEVAppStyle::boldSystemFont(15), Qt::black);
        m_nameLabel->setGeometry(kGap + kAvatarSide + kGap, kGap, kNameWidth, kNameHeight);
    }
    return m_headerView;
}

QEVImageView* QEVMENLIOAnswerDetailViewController::avatarImageView() {
    headerView();
    return m_avatarImageView;
}

QLabel* QEVMENLIOAnswerDetailViewController::nameLabel() {
    headerView();
    return m_nameLabel;
}

QEVImageView* QEVMENLIOAnswerDetailViewController::photoImageView() {
    if (!m_photoImageView) {
        contentScrollView();
        m_photoImageView = new QEVImageView(m_content);
        m_photoImageView->setContentMode(QEVImageView::ContentMode::AspectFit);
    }
    return m_photoImageView;
}

// All three conditions must hold: a tapped https link inside a subframe is refused, and so is a
// tapped mailto link in the main frame.
bool QEVMENLIOAnswerDetailViewController::allowsAnswerNavigation(const QUrl& url, bool tapped,
                                                                 bool mainFrame) {
    return tapped && mainFrame && isWebAddress(url);
}

QEVWebView* QEVMENLIOAnswerDetailViewController::webView() {
    if (!m_webView) {
        contentScrollView();
        m_webView = QEVWebView::create(m_content);
        // The partner's page is outside input.
        m_webView->setOutsideContent(true);
        // The lambda captures nothing and calls a static function, so it does not depend on this
        // screen being alive.
        m_webView->setDecider([](const QEVWebNavigation& navigation) {
            return allowsAnswerNavigation(navigation.url,
                                          navigation.type == QEVWebNavigationType::LinkClicked,
                                          navigation.isMainFrame);
        });
    }
    return m_webView;
}

// Callers must expect null in stored mode. The image and label are kept in no member;
// layoutContent() and showFailure() find them by object name, so the names must match there.
QWidget* QEVMENLIOAnswerDetailViewController::answerFailedView() {
    if (!m_isUpLoadQuestion)
        return nullptr;
    if (!m_answerFailedView) {
        contentScrollView();
        m_answerFailedView = new QWidget(m_content);
        // Qt shows child widgets together with their parent unless they were hidden explicitly, so
        // this keeps the view out of sight until showFailure().
        m_answerFailedView->hide();
        auto* image = new QEVImageView(m_answerFailedView);
        image->setObjectName(QStringLiteral("failedImage"));
        image->setContentMode(QEVImageView::ContentMode::AspectFill);
        image->setImage(QEVImages::named(QStringLiteral("MENLIONOAnswer")));
        auto* label =
            UtilsUI::labelWith(m_answerFailedView, QEVAppStyle::systemFont(12), Qt::black);
        label->setObjectName(QStringLiteral("failedLabel"));
        label->setText(QStringLiteral("提问失败，题目不够清晰~"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return m_answerFailedView;
}

// Creates the bar and its label as one panel, and returns null in stored mode, where
// m_progressView is therefore null too.
QWidget* QEVMENLIOAnswerDetailViewController::upLoadProgressView() {
    if (!m_isUpLoadQuestion)
        return nullptr;
    if (!m_upLoadProgressView) {
        contentScrollView();
        m_upLoadProgressView = new QWidget(m_content);
        m_progressView = new QProgressBar(m_upLoadProgressView);
        m_progressView->setRange(0, kProgressSteps);
        m_progressView->setValue(0);
        m_progressView->setTextVisible(false);
        m_progressView->setStyleSheet(QStringLiteral(
            "QProgressBar { background: rgb(219, 242, 255); border: none; border-radius: 3px; }"
            "QProgressBar::chunk { background: rgb(71, 181, 255); border-radius: 3px; }"));
        auto* label = UtilsUI::labelWith(m_upLoadProgressView, QEVAppStyle::systemFont(14),
                                         QColor(64, 176, 252));
        label->setObjectName(QStringLiteral("uploadLabel"));
        label->setText(QStringLiteral("问题上传中..."));
        label->setAlignment(Qt::AlignCenter);
    }
    return m_upLoadProgressView;
}

QProgressBar* QEVMENLIOAnswerDetailViewController::progressView() {
    upLoadProgressView();
    return m_progressView;
}

// The panels cover the same place as the web view, so they are raised after it has been created.
// updateUI() comes last because it loads the page or starts the upload, whose handlers use these
// views.
void QEVMENLIOAnswerDetailViewController::viewDidLoad() {
    QEVViewController::viewDidLoad();
    contentScrollView()->show();
    // Later views are drawn over earlier ones.
    headerView()->show();
    photoImageView()->show();
    webView()->show();
    if (m_isUpLoadQuestion) {
        answerFailedView()->raise();
        upLoadProgressView()->show();
        upLoadProgressView()->raise();
    }
    layoutContent();
    updateUI();
}

// layoutContent() creates missing views through the getters, so a resize that comes before loading
// must not reach it.
void QEVMENLIOAnswerDetailViewController::resizeEvent(QResizeEvent* event) {
    QEVViewController::resizeEvent(event);
    if (isViewLoaded())
        layoutContent();
}

// Heights are fixed and only widths follow the screen. The photo starts at 10 + 70 + 10 = 90, the
// part below it at 90 + 120 + 10 = 220, and the content ends at 220 + 350 + 10 = 580. A screen 320
// wide leaves an inner width of 300.
void QEVMENLIOAnswerDetailViewController::layoutContent() {
    const int w = width();
    contentScrollView()->setGeometry(rect());
    const int photoTop = kGap + kHeaderHeight + kGap;
    const int belowPhoto = photoTop + kPhotoHeight + kGap;
    const int innerWidth = w - 2 * kGap;
    m_content->resize(w, belowPhoto + kWebHeight + kGap);
    contentScrollView()->setContentSize(m_content->size());
    headerView()->setGeometry(0, kGap, w, kHeaderHeight);
    photoImageView()->setGeometry(kGap, photoTop, innerWidth, kPhotoHeight);
    webView()->setGeometry(kGap, belowPhoto, innerWidth, kWebHeight);
    if (!m_isUpLoadQuestion)
        return;
    answerFailedView()->setGeometry(kGap, belowPhoto, innerWidth, kFailedHeight);
    if (auto* image = m_answerFailedView->findChild<QWidget*>(QStringLiteral("failedImage")))
        image->setGeometry((innerWidth - kFailedImageWidth) / 2, 0, kFailedImageWidth,
                           kFailedImageHeight);
    // The label is as wide as its text, up to 200, and centred: with an inner width of 300, a text
    // of 150 starts at x = 75. Its place thus depends on the words, and a new text needs a new
    // layout.
    if (auto* label = m_answerFailedView->findChild<QLabel*>(QStringLiteral("failedLabel"))) {
        const int labelWidth = qMin(kFailedLabelWidth, label->sizeHint().width());
        label->setGeometry((innerWidth - labelWidth) / 2, kFailedImageHeight + kGap, labelWidth,
                           kFailedLabelHeight);
    }
    // The panel's 41 points are the gap 10, the bar 6, the gap 10 and the label 15.
    upLoadProgressView()->setGeometry(kGap, belowPhoto, innerWidth, kUploadPanelHeight);
    progressView()->setGeometry(kBarInset, kGap, innerWidth - 2 * kBarInset, kBarHeight);
    if (auto* label = m_upLoadProgressView->findChild<QLabel*>(QStringLiteral("uploadLabel")))
        label->setGeometry(0, kGap + kBarHeight + kGap, innerWidth, kUploadLabelHeight);
}

// Meant to run once, from viewDidLoad(): in upload mode a second call would connect the signals
// again and submit the photo again.
void QEVMENLIOAnswerDetailViewController::updateUI() {
    const QEVSetting* setting = QEVSetting::sharedSetting();
    nameLabel()->setText(setting->shownName());
    const QPixmap avatarPlaceholder = QEVImages::named(QStringLiteral("Avatar_default_medium"));
    QEVImageLoader::shared()->setImage(avatarImageView(),
                                       Utils::smallAvatarURLFromURLString(setting->avatarURL()),
                                       avatarPlaceholder);
    // Stored mode must return before the connects below, since it has no search object.
    if (!m_isUpLoadQuestion) {
        // A stored record's picture address comes from the partner: only the network is asked.
        const QPixmap placeholder = QEVImages::named(QStringLiteral("QEVMENLIOPhotoImageBg"));
        const QUrl picture(m_answerModel.image_url);
        if (isWebAddress(picture))
            QEVImageLoader::shared()->setImage(photoImageView(), picture, placeholder);
        else
            photoImageView()->setImage(placeholder);
        showAnswer(m_answerModel.answer_html_content);
        return;
    }
    photoImageView()->setImage(QPixmap(m_photoImagePath));
    // The product is cut to a whole step: 0.5 gives 500, and 0.9996 gives 999, so the bar is full
    // only at 1.0.
    connect(m_search, &QEVMENLIOQuestionSearch::uploadProgress, this,
            [this](double fraction) { progressView()->setValue(int(fraction * kProgressSteps)); });
    // Hiding the panel uncovers the web view, still without an answer. The wait message stays
    // until the answered or the failed handler calls hideWait().
    connect(m_search, &QEVMENLIOQuestionSearch::uploaded, this, [this] {
        upLoadProgressView()->hide();
        showWaitMessage(QStringLiteral("正在查询中"));
    });
    connect(m_search, &QEVMENLIOQuestionSearch::answered, this,
            [this](const QEVMNLIOAnswerModel& record) {
                hideWait();
                showSucessMessage(QStringLiteral("查询答疑成功"));
                showAnswer(record.answer_html_content);
            });
    connect(m_search, &QEVMENLIOQuestionSearch::failed, this,
            &QEVMENLIOAnswerDetailViewController::showFailure);
    // Submitted after the connects, so that a signal sent during this very call is not missed.
    m_search->submitQuestionsImageWithFilePath(m_photoImagePath);
}

// Keeps the page's text for shownAnswerHTML(); both modes show their answers through here, so the
// two stay in step.
void QEVMENLIOAnswerDetailViewController::showAnswer(const QString& html) {
    m_shownHTML = html;
    webView()->loadHTMLString(html);
}

QString QEVMENLIOAnswerDetailViewController::failureText(QEVMENLIOQuestionSearch::Failure reason) {
    using Failure = QEVMENLIOQuestionSearch::Failure;
    // NotReadable leaves the switch for the final return, which also serves a value outside the
    // enum. Without a default label, compilers that check enum switches can point out a reason
    // added later.
    switch (reason) {
    case Failure::NotReadable:
        break;
    case Failure::Unreachable:
        return QStringLiteral("提问失败，无法连接答疑服务~");
    case Failure::ServiceFault:
        return QStringLiteral("提问失败，答疑服务出错了~");
    case Failure::NotSent:
        return QStringLiteral("提问失败，照片无法读取~");
    }
    return QStringLiteral("提问失败，题目不够清晰~");
}

// Clears both the wait message and the upload panel, so it serves a failure in either phase. The
// text is set before layoutContent(), which measures it to centre the label, and the view is shown
// only once it is in place. Connected in upload mode only, so the two panels exist.
void QEVMENLIOAnswerDetailViewController::showFailure(QEVMENLIOQuestionSearch::Failure reason) {
    hideWait();
    upLoadProgressView()->hide();
    if (auto* label = answerFailedView()->findChild<QLabel*>(QStringLiteral("failedLabel")))
        label->setText(failureText(reason));
    layoutContent();
    answerFailedView()->show();
}

void QEVMENLIOAnswerDetailViewController::viewWillDisappear(bool animated) {
    QEVViewController::viewWillDisappear(animated);
    // Leaving the stack ends the question: no poll goes out for a screen nobody sees.
    const QEVNavigationViewController* stack = navigationController();
    // A screen pushed on top leaves this one in the stack, and the question goes on beneath it.
    // After a pop, stop() may run here and once more in the destructor.
    if (m_search && (!stack || !stack->viewControllers().contains(this)))
        m_search->stop();
}
