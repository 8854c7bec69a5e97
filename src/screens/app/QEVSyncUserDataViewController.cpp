#include "screens/app/QEVSyncUserDataViewController.h"

#include "screens/app/QEVAppImages.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr qreal kImageWidth = 143.5;
constexpr qreal kImageHeight = 119.5;
} // namespace

QEVSyncUserDataViewController::QEVSyncUserDataViewController(QWidget* parent)
    : QEVViewController(parent)
{
    QEVAppImages::ensureLoaded();
}

QString QEVSyncUserDataViewController::progressText(float progress)
{
    // A float such as 0.42f is a hair below its decimal; the small allowance keeps that from
    // costing a whole percent, while 0.999 still shows 99.
    return QStringLiteral("%1%").arg(qint64(double(progress) * 100.0 + 1e-4));
}

QLabel* QEVSyncUserDataViewController::fullScreenImageView()
{
    if (!m_imageView) {
        m_imageView = new QLabel(this);
        m_imageView->setScaledContents(true);
        m_imageView->setPixmap(QEVImages::named(QStringLiteral("CloudSyn@2x")));
    }
    return m_imageView;
}

QLabel* QEVSyncUserDataViewController::progressLable()
{
    if (!m_progressLable) {
        m_progressLable = new QLabel(this);
        QFont font = QEVAppStyle::systemFont(30);
        font.setItalic(true);
        m_progressLable->setFont(font);
        m_progressLable->setAlignment(Qt::AlignCenter);
        m_progressLable->setStyleSheet(QStringLiteral("color: #555555; background: transparent;"));
    }
    return m_progressLable;
}

QLabel* QEVSyncUserDataViewController::failureLabel()
{
    if (!m_failureLabel) {
        m_failureLabel = new QLabel(this);
        m_failureLabel->setFont(QEVAppStyle::systemFont(16));
        m_failureLabel->setAlignment(Qt::AlignCenter);
        m_failureLabel->setWordWrap(true);
        m_failureLabel->setStyleSheet(QStringLiteral("color: #555555; background: transparent;"));
        m_failureLabel->hide();
    }
    return m_failureLabel;
}

QPushButton* QEVSyncUserDataViewController::retryButton()
{
    if (!m_retryButton) {
        m_retryButton = new QPushButton(QStringLiteral("重试"), this);
        m_retryButton->setFont(QEVAppStyle::boldSystemFont(16));
        m_retryButton->setStyleSheet(
            QStringLiteral("QPushButton { color: white; border: none; background: %1; }")
                .arg(QEVAppStyle::buttonColor().name()));
        m_retryButton->hide();
        connect(m_retryButton, &QPushButton::clicked, this, [this] {
            setFailureShown(false);
            Q_EMIT retryRequested();
        });
    }
    return m_retryButton;
}

void QEVSyncUserDataViewController::setFailureShown(bool shown)
{
    progressLable()->setVisible(!shown);
    failureLabel()->setVisible(shown);
    retryButton()->setVisible(shown);
}

bool QEVSyncUserDataViewController::isShowingFailure() const
{
    return m_retryButton && !m_retryButton->isHidden();
}

void QEVSyncUserDataViewController::showFailure(const QString& reason)
{
    failureLabel()->setText(reason);
    setFailureShown(true);
}

void QEVSyncUserDataViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    // The background (247, 247, 247) is the base screen's; it also fills the status bar strip.
    fullScreenImageView();
    progressLable();
    failureLabel();
    retryButton();
    layoutViews();
}

void QEVSyncUserDataViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    if (isViewLoaded())
        layoutViews();
}

void QEVSyncUserDataViewController::layoutViews()
{
    const qreal w = width();
    const qreal h = height();
    const QRectF image((w - kImageWidth) / 2 + 5, (h - kImageHeight) / 2 - 20, kImageWidth,
                       kImageHeight);
    m_imageView->setGeometry(image.toRect());
    m_progressLable->setGeometry(0, qRound(image.bottom() + 10), int(w), 50);
    m_failureLabel->setGeometry(20, qRound(image.bottom() + 10), int(w) - 40, 50);
    m_retryButton->setGeometry(qRound(w / 2 - 60), qRound(image.bottom() + 70), 120, 40);
}

void QEVSyncUserDataViewController::updateProgress(float progress)
{
    progressLable()->setText(progressText(progress));
    setFailureShown(false);
}
