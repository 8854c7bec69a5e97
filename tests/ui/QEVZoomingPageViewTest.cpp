/*
 * Checks how a page zooms its picture under a pinch and how it shares horizontal drags with the
 * pager around it. A fitted picture is the starting point of both tests, and gestures are sent as
 * real events, so the results are read back from the page's zoom scale and content offset. The
 * first test maps a point of the picture to the page and back to show that it stays under the
 * fingers; the second moves the page to its right edge to see the pager take over.
 */
#include "UiTestSupport.h"

#include "ui/QEVImageView.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVZoomingPageView.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>

namespace {

// Fitting the width of 1200 into a page 375 wide takes a scale of 0.3125; four times that is 1.25,
// still below the limit of 4.
const QSize kPicture(1200, 900);

// A page showing a fitted picture, as the picture screens place it.
void showPicture(QEVZoomingPageView* page)
{
    // The page must have its size by now, because the fit is computed from it.
    QPixmap picture(kPicture);
    picture.fill(Qt::darkCyan);
    page->imageView()->setImage(picture);
    page->applyFit(*zoomFit(page->size(), picture.size(), page->maximumZoomScale()));
}

class QEVZoomingPageViewTest : public falen::test::KeyWindowTest {
protected:
    // The picture's point under `location`.
    QPointF pictureAt(const QEVZoomingPageView& page, const QPointF& location)
    {
        // Adding the offset turns a page point into a content point; taking off the image's origin
        // and dividing by the scale gives the picture's own point. shownAt() is the inverse.
        return (location + page.contentOffset() - page.imageFrame().topLeft()) / page.zoomScale();
    }
    QPointF shownAt(const QEVZoomingPageView& page, const QPointF& point)
    {
        return page.imageFrame().topLeft() + point * page.zoomScale() - page.contentOffset();
    }
    // `value` is the change relative to the present scale: 3.0 makes the picture four times as
    // large, -0.99 leaves a hundredth of it.
    void pinch(QEVZoomingPageView& page, const QPointF& at, qreal value)
    {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(),
                                  2, at, at, page.mapToGlobal(at), value, {});
        QApplication::sendEvent(&page, &event);
    }
};

TEST_F(QEVZoomingPageViewTest, APinchZoomsAboutTheFingersWithinTheLimits)
{
    QEVZoomingPageView page(4.0, window.get());
    page.setGeometry(0, 0, 375, 667);
    page.show();
    showPicture(&page);
    const qreal fit = page.zoomScale();
    const QPointF fingers(120, 330);
    const QPointF point = pictureAt(page, fingers);

    pinch(page, fingers, 3.0); // four times as large: larger than the page both ways
    EXPECT_DOUBLE_EQ(page.zoomScale(), fit * 4);
    const QPointF stays = shownAt(page, point);
    EXPECT_NEAR(stays.x(), fingers.x(), 0.5);
    EXPECT_NEAR(stays.y(), fingers.y(), 0.5);

    // Far beyond both limits: 101 times as large stops at the maximum of 4, and a hundredth of
    // that stops at the fit.
    pinch(page, fingers, 100);
    EXPECT_EQ(page.zoomScale(), 4.0);
    pinch(page, fingers, -0.99);
    EXPECT_EQ(page.zoomScale(), fit);
    // Back at the fit, the picture is centred again.
    EXPECT_EQ(page.imageFrame().topLeft(), zoomCentredOrigin(page.size(), page.contentSize()));

    page.setScrollEnabled(false);
    pinch(page, fingers, 1.0);
    EXPECT_EQ(page.zoomScale(), fit);
}

TEST_F(QEVZoomingPageViewTest, AZoomedPageKeepsAHorizontalDragUntilItsEdgeThenThePagerPages)
{
    QEVPagingScrollView pager(window.get());
    // Reaches 10 points past each side of a width of 375.
    pager.setGeometry(-10, 0, 395, 667);
    pager.setPageFactory([]() { return new QEVZoomingPageView(4.0); });
    pager.setPageCount(2);
    pager.show();
    pager.showPages();
    QEVZoomingPageView* page = pager.visiblePage(0);
    ASSERT_NE(page, nullptr);
    showPicture(page);
    page->zoomToLocation({180, 330});
    ASSERT_EQ(page->zoomScale(), 4.0);

    const QPointF before = page->contentOffset();
    falen::test::drag(page, {300, 300}, {200, 300});
    // The finger goes 100 to the left, so the offset grows by 100, and the pager does not move.
    EXPECT_EQ(page->contentOffset(), before + QPointF(100, 0));
    EXPECT_EQ(pager.contentOffset().x(), 0);

    // At its right edge the page has nowhere to go: the pager takes the drag.
    const qreal edge = page->contentSize().width() - page->width();
    page->setContentOffset({edge, page->contentOffset().y()});
    // The sign is the finger's direction: at the right edge a drag to the left has nothing more to
    // show, one to the right has.
    EXPECT_FALSE(page->canScroll(Qt::Horizontal, -1));
    EXPECT_TRUE(page->canScroll(Qt::Horizontal, 1));
    // A drag of 240 points, more than half the pager's 395, ends on the second page while the
    // picture keeps its offset.
    falen::test::drag(page, {300, 300}, {60, 300});
    EXPECT_EQ(pager.contentOffset().x(), pager.width());
    EXPECT_EQ(page->contentOffset().x(), edge);
}

} // namespace
