/*
 * Lays out a topic's pictures in rows of three and fills the cells with remote thumbnails or local
 * pixmaps. The static functions hold all the geometry and take plain numbers, so a caller can work
 * out a grid's height without building a widget. Filling with addresses creates one view and one
 * photo record per picture, tied together by a tag on the view. Mouse events of the views pass
 * through eventFilter, which turns a press and release into openBrowser, while a long press is
 * passed on as a signal.
 */
#include "screens/forum/QEVGirdImageView.h"

#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVTapRule.h"
#include "ui/QEVWindow.h"

#include <QMouseEvent>

#include <cmath>

namespace {

const char kPressedProperty[] = "qevGridPressed";

// Position and size are rounded separately, so all cells of a grid get the same pixel size and a
// gap may differ by one. With a side of 98.33 the cells start at 0, 103 and 207, each 98 wide,
// which leaves gaps of 5 and 6.
QRect pixelRect(const QRectF& frame)
{
    return QRect(int(std::round(frame.x())), int(std::round(frame.y())),
                 int(std::round(frame.width())), int(std::round(frame.height())));
}

} // namespace

qreal QEVGirdImageView::girdImageViewSize(qreal screenWidth)
{
    // The 10 is the two gaps between three pictures, and 85 is the width the grid leaves free. A
    // screen 395 wide gives a side of 100 and a grid of 310.
    return (screenWidth - 85 - 10) / 3;
}

qreal QEVGirdImageView::gridWidth(qreal screenWidth)
{
    return 3 * girdImageViewSize(screenWidth) + 2 * kGap;
}

// Frames come in picture order, left to right and then down. With a side of 100, four pictures
// start at (0,0), (105,0), (0,105) and (105,105), while a fifth picture would turn this into a row
// of three and a row of two.
QList<QRectF> QEVGirdImageView::pictureFrames(int count, qreal side, bool enlargeSingle)
{
    QList<QRectF> frames;
    if (count <= 0)
        return frames;
    if (count == 1 && enlargeSingle) {
        frames.append(QRectF(0, 0, 2 * side + kGap, 2 * side + kGap));
        return frames;
    }
    frames.reserve(count);
    qreal x = 0;
    qreal y = 0;
    for (int i = 0; i < count; ++i) {
        frames.append(QRectF(x, y, side, side));
        // Four pictures break only after the second. The fourth ends no row, which does no harm as
        // nothing follows it.
        const bool rowEnds = count == 4 ? i == 1 : (i + 1) % 3 == 0;
        if (rowEnds) {
            y += side + kGap;
            x = 0;
        } else {
            x += side + kGap;
        }
    }
    return frames;
}

qreal QEVGirdImageView::gridHeight(int count, qreal side, bool enlargeSingle)
{
    if (count <= 0)
        return 0;
    if (count == 1 && enlargeSingle)
        return 2 * side + kGap;
    // Adding 2 before dividing rounds up: 7 pictures give 9 / 3 = 3 rows, or 310 high with a side
    // of 100. This must agree with the row breaks in pictureFrames.
    const int rows = count == 4 ? 2 : (count + 2) / 3;
    return rows * side + (rows - 1) * kGap;
}

QStringList QEVGirdImageView::thumbnailsFor(const QStringList& thumbURLs,
                                            const QStringList& imageURLs)
{
    QStringList thumbnails;
    thumbnails.reserve(imageURLs.size());
    for (qsizetype i = 0; i < imageURLs.size(); ++i) {
        // The result follows the length of imageURLs, so surplus thumbnails are ignored. When the
        // list is too short, the reference keeps the temporary empty string alive to the end of
        // the loop body.
        const QString& own = i < thumbURLs.size() ? thumbURLs.at(i) : QString();
        thumbnails.append(own.isEmpty() ? imageURLs.at(i) : own);
    }
    return thumbnails;
}

QEVGirdImageView::QEVGirdImageView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Only the origin of the given frame counts. The width comes from the screen, and the height
    // stays 0 until pictures are set.
    setGeometry(frame.x(), frame.y(),
                int(std::round(gridWidth(QEVWindow::screenSize().width()))), 0);
}

QEVGirdImageView::~QEVGirdImageView() = default;

QEVImageView* QEVGirdImageView::addPicture(const QRectF& frame)
{
    auto* view = new QEVImageView(this);
    view->setContentMode(QEVImageView::ContentMode::AspectFill);
    view->setGeometry(pixelRect(frame));
    // A child added to a parent that is already visible stays hidden until it is shown.
    view->show();
    m_pictureViews.append(view);
    return view;
}

// Meant for one call per grid: tags start from kTagBase each time while m_photos only grows, so
// the index in a tag matches its photo only for the first filling.
void QEVGirdImageView::setThumbImageURLs(const QStringList& thumbURLs, const QStringList& imageURLs)
{
    m_imageURLs = imageURLs;
    const int count = int(imageURLs.size());
    if (count == 0)
        return;
    const qreal side = girdImageViewSize(QEVWindow::screenSize().width());
    const QList<QRectF> frames = pictureFrames(count, side, true);
    const QStringList thumbnails = thumbnailsFor(thumbURLs, imageURLs);
    const QPixmap placeholder = QEVImages::named(QStringLiteral("Thumb_Placeholder"));
    for (int i = 0; i < count; ++i) {
        QEVImageView* view = addPicture(frames.at(i));
        view->setUserInteractionEnabled(true);
        view->setProperty("tag", kTagBase + i);
        view->installEventFilter(this);
        QEVImageLoader::shared()->setImage(view, QUrl(thumbnails.at(i)), placeholder);
        auto* press = new QEVLongPressRecognizer(view);
        connect(press, &QEVLongPressRecognizer::pressBegan, this, [this, view] {
            // The fifth picture has tag 1004 and so index 4 in m_photos.
            const int index = view->property("tag").toInt() - kTagBase;
            if (index >= 0 && index < m_photos.size())
                Q_EMIT didLongPressGirdImageView(m_photos.at(index)->imageURL, view);
        });
        auto photo = std::make_shared<QEVPhoto>();
        photo->imageURL = QUrl(imageURLs.at(i));
        photo->fromImageView = view;
        m_photos.append(photo);
    }
    resize(width(), int(std::round(gridHeight(count, side, true))));
}

void QEVGirdImageView::setImages(const QList<QPixmap>& images)
{
    if (images.isEmpty())
        return;
    const qreal side = girdImageViewSize(QEVWindow::screenSize().width());
    // Passing false keeps a lone local picture at one side square. The height below must be asked
    // for with the same flag.
    const QList<QRectF> frames = pictureFrames(int(images.size()), side, false);
    for (qsizetype i = 0; i < images.size(); ++i)
        addPicture(frames.at(i))->setImage(images.at(i));
    resize(width(), int(std::round(gridHeight(int(images.size()), side, false))));
}

// Watches without consuming: false lets the view and its long press recognizer still get the
// event. The press is remembered on the view itself, so each picture keeps its own state.
bool QEVGirdImageView::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = qobject_cast<QEVImageView*>(watched);
    if (!view || (event->type() != QEvent::MouseButtonPress
                  && event->type() != QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        view->setProperty(kPressedProperty, true);
        return false;
    }
    // A long press keeps its release from the picture; a drag of the list is no tap.
    const bool wasPressed = view->property(kPressedProperty).toBool();
    // Cleared before the tap is judged, so a later release needs a new press to count.
    view->setProperty(kPressedProperty, false);
    if (wasPressed && QEVTapRule::isTap(view, mouse))
        openBrowser(view->property("tag").toInt() - kTagBase);
    return false;
}

void QEVGirdImageView::openBrowser(int index)
{
    if (index < 0 || index >= m_photos.size())
        return;
    // The browser gets the whole list, not just the tapped picture, so the index must be a
    // position in m_photos.
    auto* browser = new QEVPhotoBrowserController(window());
    browser->setPhotos(m_photos);
    browser->setCurrentIndex(index);
    browser->show();
}
