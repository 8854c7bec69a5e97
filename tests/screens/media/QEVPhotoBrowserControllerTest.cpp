// The photo browser offscreen, over pictures the local service serves over HTTP.
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/media/QEVPhotoView.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVPageControl.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVViewController.h"

#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using falen::test::DevServer;
using falen::test::ManualAnimations;

namespace {

// Side of the square thumbnails that SetUp lays out 90 points apart, which leaves a gap of 20
// between them.
constexpr int kThumbnailSide = 70;

// A picture with lines and a mark, so a zoomed screenshot shows where it is.
QImage drawnPicture(QSize size, QColor colour, const QString& mark)
{
    // Format_RGB32 has no alpha channel, which suits a picture that is stored as JPEG; the
    // half-transparent grid pen below is blended into the fill colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 3));
    for (int x = 0; x < size.width(); x += 100)
        painter.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 100)
        painter.drawLine(0, y, size.width(), y);
    painter.setBrush(QColor(250, 200, 40));
    // The radii are a quarter of the height, so a 1200 x 900 picture gets a circle of radius 225
    // around (600, 450).
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 4,
                        size.height() / 4);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 6);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(), size), Qt::AlignHCenter | Qt::AlignBottom, mark);
    return image;
}

// Fixture for the browser tests. The ten pictures and the server that serves them are made once
// for the suite, while each test gets its own root controller, ten thumbnails and a reset image
// loader. A test builds items that pair a picture address with a thumbnail, opens a browser on
// them, and then drives it with mouse events. Animations are stepped by
// ManualAnimations::runPending(), but loading runs over real HTTP, so its results have to be
// waited for.
class QEVPhotoBrowserTest : public falen::test::KeyWindowTest {
protected:
    static void SetUpTestSuite()
    {
        s_pictures = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < 10; ++i) {
            // Names run from p0.jpg to p9.jpg, and the mark drawn into each matches its number, so
            // a screenshot tells which item it shows. Any other name, such as missing.jpg, has no
            // file in this directory.
            drawnPicture({1200, 900}, QColor(30, 110, 200), QStringLiteral("P%1").arg(i))
                .save(s_pictures->filePath(QStringLiteral("p%1.jpg").arg(i)), "JPEG", 80);
        }
        s_server = std::make_unique<DevServer>(
            QStringList{QStringLiteral("--pictures"), s_pictures->path()});
    }
    static void TearDownTestSuite()
    {
        // The server goes before the directory it was told to serve from, so the files outlive
        // their reader.
        s_server.reset();
        s_pictures.reset();
    }

    void SetUp() override
    {
        KeyWindowTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a server that did not
        // start is reported here with its output and not as a series of load timeouts.
        ASSERT_TRUE(s_server->isRunning()) << qPrintable(s_server->output());
        // The loader is shared by the whole process. Without the reset, pictures cached by an
        // earlier test would hide fetches, and checks on fetchCount() would depend on test order.
        QEVImageLoader::resetForTesting();
        root = new QEVViewController();
        window->setRootViewController(root);
        for (int i = 0; i < 10; ++i) {
            auto* thumbnail = new QEVImageView(root);
            // Four to a row: thumbnail 5 is in column 1 of row 1, so it lies at (105, 170). Tests
            // compare these rectangles with positions in the window when a picture grows out of a
            // thumbnail or shrinks into it.
            thumbnail->setGeometry(15 + (i % 4) * 90, 80 + (i / 4) * 90, kThumbnailSide,
                                   kThumbnailSide);
            QPixmap picture(kThumbnailSide, kThumbnailSide);
            // The blue part differs for each thumbnail, from 120 for the first to 210 for the
            // last, so a single pixel tells which thumbnail a picture came from.
            picture.fill(QColor(120, 120, 120 + i * 10));
            thumbnail->setImage(picture);
            thumbnail->show();
            thumbnails << thumbnail;
        }
    }
    void TearDown() override
    {
        QEVImageLoader::resetForTesting();
        KeyWindowTest::TearDown();
    }

    static QUrl pictureUrl(const QString& path)
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/pictures/%2")
                        .arg(s_server->httpPort())
                        .arg(path));
    }
    // Pairs an address with the thumbnail at the given position. value() yields null for a
    // position outside the list, so such an item simply has no thumbnail.
    std::shared_ptr<QEVPhoto> item(const QUrl& url, int thumbnail)
    {
        auto photo = std::make_shared<QEVPhoto>();
        photo->imageURL = url;
        photo->fromImageView = thumbnails.value(thumbnail);
        return photo;
    }
    // Item i gets picture i and thumbnail i. The count should stay within 10, as there are no more
    // pictures or thumbnails than that.
    QList<std::shared_ptr<QEVPhoto>> items(int count)
    {
        QList<std::shared_ptr<QEVPhoto>> list;
        for (int i = 0; i < count; ++i)
            list << item(pictureUrl(QStringLiteral("p%1.jpg").arg(i)), i);
        return list;
    }
    //! A browser shown over the window; the window owns it.
    QPointer<QEVPhotoBrowserController> open(const QList<std::shared_ptr<QEVPhoto>>& photos,
                                             int index = 0)
    {
        // Allocated without a parent because show() puts it into the window. The returned QPointer
        // turns null once the browser is deleted, which lets tests check that closing destroys it.
        // The list must not be empty: show() then adds nothing to the window, and nobody would own
        // the browser.
        auto* browser = new QEVPhotoBrowserController();
        browser->setPhotos(photos);
        browser->setCurrentIndex(index);
        browser->show();
        ManualAnimations::runPending(); // the pages come 0.25 s after showing
        return browser;
    }
    static bool waitLoaded(QEVPhotoView* page)
    {
        // qWaitFor keeps the event loop running, so network replies get through while it waits. A
        // load that fails leaves the image null and ends in false after 10 seconds, so tests of
        // failing addresses wait for note() instead.
        return QTest::qWaitFor([page]() { return !page->photo()->image.isNull(); }, 10000);
    }
    static QEVProgressHUD* note(QWidget* host)
    {
        // Looks at the last HUD in the host and accepts it only in Note mode, so a progress pie
        // that is still showing counts as no note.
        QEVProgressHUD* hud = QEVProgressHUD::lastIn(host);
        return hud && hud->mode() == QEVProgressHUD::Mode::Note ? hud : nullptr;
    }
    bool inWindow(QEVPhotoBrowserController* browser) const
    {
        // Being visible is not enough: the browser must also still be a direct child of the test
        // window, which stops being true once it has closed.
        return browser && browser->parentWidget() == window.get() && browser->isVisible();
    }
    void screenshot(const QString& name)
    {
        const QString dir = falen::test::screenshotDirectory();
        EXPECT_TRUE(window->grab().toImage().save(dir + QLatin1Char('/') + name));
    }

    static inline std::unique_ptr<QTemporaryDir> s_pictures;
    static inline std::unique_ptr<DevServer> s_server;
    // The thumbnails are children of this controller's widget, so the list below merely borrows
    // them. GoogleTest builds a new fixture object for each test, so the list starts empty every
    // time.
    QEVViewController* root = nullptr;
    QList<QEVImageView*> thumbnails;
};

TEST(QEVPhotoBrowserPrefetchTest, OnlyTheDirectNeighboursAreFetchedAhead)
{
    struct Case {
        int index;
        int count;
        QList<int> neighbours;
    };
    // Covers the middle, both ends, a single picture and an empty list. Index 3 of 10 gives 2 and
    // 4, while 0 and 9 each lose the neighbour that would fall outside the list.
    const Case cases[] = {
        {3, 10, {2, 4}}, {0, 10, {1}}, {9, 10, {8}}, {0, 1, {}}, {0, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QEVPhotoBrowserController::prefetchIndexes(c.index, c.count), c.neighbours)
            << c.index << " of " << c.count;
    }
}

TEST_F(QEVPhotoBrowserTest, AnEmptyListAddsNothingToTheWindow)
{
    // Lives on the stack, unlike the browsers made by open(), because with no photos the window
    // never takes it over.
    QEVPhotoBrowserController browser;
    browser.setPhotos({});
    browser.show();
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(browser.parentWidget(), nullptr);
    // Zero means that show() left no animation or delayed step waiting either.
    EXPECT_EQ(ManualAnimations::runPending(), 0);
}

TEST_F(QEVPhotoBrowserTest, OneLocalPictureShowsAtOnceWithoutDotsOrPie)
{
    // With an empty address and the image already set, the item needs no loading, so the page can
    // show it and allow scrolling at once.
    auto photo = item(QUrl(), 0);
    QPixmap local(300, 200);
    local.fill(Qt::darkGreen);
    photo->image = local;
    const QPointer<QEVPhotoBrowserController> browser = open({photo});
    ASSERT_TRUE(inWindow(browser));
    EXPECT_EQ(browser->parentViewController(), root);
    EXPECT_FALSE(browser->pageControl()->isVisible());
    ASSERT_EQ(browser->scrollView()->visiblePages().size(), 1);
    QEVPhotoView* page = browser->photoViewAt(0);
    ASSERT_NE(page, nullptr);
    // Equal cache keys mean that the page shows this very pixmap and not a copy that was scaled or
    // decoded again.
    EXPECT_EQ(page->imageView()->image().cacheKey(), local.cacheKey());
    EXPECT_EQ(page->hud(), nullptr);
    EXPECT_TRUE(page->isScrollEnabled());
    EXPECT_EQ(page->imageFrame(), zoomFit(page->size(), {300, 200}, 4.0)->frame);
    EXPECT_EQ(QEVImageLoader::shared()->fetchCount(), 0);
}

TEST_F(QEVPhotoBrowserTest, OpeningAtThreeGrowsOnlyItemThreeAndFetchesItsNeighbours)
{
    const QList<std::shared_ptr<QEVPhoto>> photos = items(10);
    auto* browser = new QEVPhotoBrowserController();
    browser->setPhotos(photos);
    browser->setCurrentIndex(3);
    // Checked before show(), because showing clears the flag on every item, as the loop further
    // down confirms.
    for (int i = 0; i < photos.size(); ++i)
        EXPECT_EQ(photos.at(i)->isFirstShow, i == 3) << i;

    // In real time, to catch the growth at its start.
    QEVAnimator::setManualForTesting(false);
    browser->show();
    // A page takes the window width plus a gap of 20, so index 3 starts at 3 * 395 = 1185.
    EXPECT_EQ(browser->scrollView()->contentOffset(), QPointF(3 * (375 + 20), 0));
    EXPECT_EQ(browser->pageControl()->currentPage(), 3);
    const QList<QEVZoomingPageView*> pages = browser->scrollView()->visiblePages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first()->tag(), 3 + kPagerTagOffset);
    auto* page = static_cast<QEVPhotoView*>(pages.first());
    // Mapped into window coordinates, the picture must cover thumbnail 3 exactly, at (285, 80)
    // with side 70. This has to be read before the event loop runs again, as the growth then moves
    // it away.
    const QEVImageView* picture = page->imageView();
    EXPECT_EQ(QRect(picture->mapTo(window.get(), QPoint()), picture->size()),
              thumbnails.at(3)->geometry());
    for (const auto& photo : photos)
        EXPECT_FALSE(photo->isFirstShow);

    ASSERT_TRUE(waitLoaded(page));
    // The target frame is computed from the size of the served picture, not of the thumbnail, so
    // reaching it shows that the loaded picture took over the layout.
    const QRectF fitted = zoomFit(page->size(), {1200, 900}, 4.0)->frame;
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->imageFrame() == fitted; }, 5000));
    EXPECT_TRUE(page->isScrollEnabled());
    QEVImageLoader* loader = QEVImageLoader::shared();
    const auto cached = [&](int i) {
        return !loader->cachedPicture(photos.at(i)->imageURL).isNull();
    };
    // Waiting for both neighbours first gives the two checks below their meaning: right after
    // show() nothing further away could have arrived anyway.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cached(2) && cached(4); }, 10000));
    EXPECT_FALSE(cached(1));
    EXPECT_FALSE(cached(5));
    // Fetching ahead fills the loader's cache but places no further pages.
    EXPECT_EQ(browser->scrollView()->visiblePages().size(), 1);
}

// A resized window keeps the picture it shows, fitted to the new size, and the dots at the bottom.
TEST_F(QEVPhotoBrowserTest, AResizedWindowKeepsThePictureShownFittedToItsSize)
{
    QPointer<QEVPhotoBrowserController> browser = open(items(10), 3);
    auto* page = static_cast<QEVPhotoView*>(browser->scrollView()->visiblePages().value(0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitLoaded(page));
    // The growth must have ended before the resize, otherwise the frame checked afterwards could
    // still be that of a running animation.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->imageFrame() == zoomFit(page->size(), {1200, 900}, 4.0)->frame; }));

    window->resize(700, 880);
    EXPECT_EQ(browser->geometry(), QRect(0, 0, 700, 880));
    // The offset has to be worked out anew for the new width: 3 * 720 = 2160. The old 1185 would
    // lie between pages 1 and 2.
    EXPECT_EQ(browser->scrollView()->contentOffset(), QPointF(3 * (700 + 20), 0));
    // The page itself is 700 wide, without the gap of 20, so it covers the window exactly.
    EXPECT_EQ(QRect(page->mapTo(window.get(), QPoint()), page->size()), QRect(0, 0, 700, 880));
    EXPECT_EQ(page->imageFrame(), zoomFit(QSizeF(700, 880), {1200, 900}, 4.0)->frame);
    // The dots keep their distance from the bottom edge: 880 - 40 puts them at y = 840, with a
    // height of 20.
    EXPECT_EQ(browser->pageControl()->geometry(), QRect(0, 880 - 40, 700, 20));
}

TEST_F(QEVPhotoBrowserTest, SwipingThroughTenKeepsAtMostTwoSparePagesAndEachPageItsOwnItem)
{
    const QList<std::shared_ptr<QEVPhoto>> photos = items(10);
    const QPointer<QEVPhotoBrowserController> browser = open(photos);
    QEVPagingScrollView* pager = browser->scrollView();
    ASSERT_EQ(pager->visiblePages().size(), 1);

    // A neighbour is placed once the pager moved more than 20 points into it.
    falen::test::dragWithoutRelease(pager, {300, 300}, {280, 300});
    EXPECT_EQ(pager->visiblePages().size(), 1);
    QTest::mouseMove(pager, {279, 300});
    EXPECT_EQ(pager->visiblePages().size(), 2);
    QTest::mouseRelease(pager, Qt::LeftButton, {}, {279, 300});
    EXPECT_EQ(pager->contentOffset().x(), 0); // back: not far enough

    for (int next = 1; next < 10; ++next) {
        // Each drag covers 260 points to the left and must move on by exactly one page, whose step
        // is the pager's own width, gap included.
        falen::test::drag(pager, {320, 300}, {60, 300});
        EXPECT_EQ(pager->contentOffset().x(), next * pager->width());
        EXPECT_EQ(browser->pageControl()->currentPage(), next);
        // Pages waiting for deferred deletion are still children of the pager, and findChildren
        // would count them, so they are flushed first.
        falen::test::flushDeletes();
        const QList<QEVPhotoView*> alive = pager->findChildren<QEVPhotoView*>();
        EXPECT_LE(alive.size(), pager->visiblePages().size() + kPagerMaxSparePages);
        for (QEVZoomingPageView* shown : pager->visiblePages()) {
            const int index = QEVPagingScrollView::indexOf(shown);
            // Pages are reused for other indexes, so the item is compared by pointer with the one
            // that belongs to the index in the page's tag. A reused page that kept its former item
            // would fail here.
            EXPECT_EQ(static_cast<QEVPhotoView*>(shown)->photo(), photos.at(index));
        }
    }
    falen::test::drag(pager, {320, 300}, {60, 300}); // past the last page: stays
    EXPECT_EQ(pager->contentOffset().x(), 9 * pager->width());
    EXPECT_EQ(browser->pageControl()->currentPage(), 9);
    // currentIndex() does not follow the swipes; the page control is what tells the page now
    // shown.
    EXPECT_EQ(browser->currentIndex(), 0); // the index it opened at
}

TEST_F(QEVPhotoBrowserTest, DoubleTapZoomsToFourAtThePointAndBackAndNeverCloses)
{
    const QPointer<QEVPhotoBrowserController> browser = open({item(pictureUrl(QStringLiteral("p0.jpg")), 0)});
    QEVPhotoView* page = browser->photoViewAt(0);
    ASSERT_TRUE(waitLoaded(page));
    // Kept to check that the second double tap returns to exactly this scale.
    const qreal fitZoom = page->zoomScale();
    const QPointF tapped(100, 300);
    // Turns the tap into a point of the unscaled picture: add the scroll offset, subtract the
    // frame's corner, divide by the scale. With offset 0, a frame at (0, 200) and a scale of 0.5,
    // for example, the tap at (100, 300) would be picture point (200, 200).
    const QPointF pictureAt = (tapped + page->contentOffset() - page->imageFrame().topLeft())
        / page->zoomScale();

    // Two clicks with no pending work run in between, so the second arrives while the first is
    // still waiting to count as a single tap.
    QTest::mouseClick(page, Qt::LeftButton, {}, tapped.toPoint());
    QTest::mouseClick(page, Qt::LeftButton, {}, tapped.toPoint());
    EXPECT_EQ(page->zoomScale(), 4.0);
    // The tapped point of the picture is now in the middle of the page.
    const QPointF nowAt = page->imageFrame().topLeft() + pictureAt * 4.0 - page->contentOffset();
    EXPECT_NEAR(nowAt.x(), page->width() / 2.0, 1);
    EXPECT_NEAR(nowAt.y(), page->height() / 2.0, 1);
    screenshot(QStringLiteral("photo-browser-zoomed.png"));

    // A zoomed picture pans under the finger, and the pager stays.
    const QPointF before = page->contentOffset();
    falen::test::drag(page, {200, 300}, {150, 260});
    // The content follows the finger, so the offset moves the other way: dragging by (-50, -40)
    // adds (50, 40).
    EXPECT_EQ(page->contentOffset(), before + QPointF(50, 40));
    EXPECT_EQ(browser->scrollView()->contentOffset().x(), 0);

    QTest::mouseClick(page, Qt::LeftButton, {}, tapped.toPoint());
    QTest::mouseClick(page, Qt::LeftButton, {}, tapped.toPoint());
    EXPECT_EQ(page->zoomScale(), fitZoom);
    // If a double tap had left a single tap waiting, running the pending work would now close the
    // browser.
    ManualAnimations::runPending();
    EXPECT_TRUE(inWindow(browser));
}

TEST_F(QEVPhotoBrowserTest, ASingleTapClosesIntoTheThumbnailAfterAFifthOfASecond)
{
    // Thumbnail 5 is used for the first and sole item, so the picture must find its way back
    // through the item's own thumbnail and not through the page index.
    const std::shared_ptr<QEVPhoto> photo = item(pictureUrl(QStringLiteral("p0.jpg")), 5);
    const QPointer<QEVPhotoBrowserController> browser = open({photo});
    QEVPhotoView* page = browser->photoViewAt(0);
    ASSERT_TRUE(waitLoaded(page));
    QTest::mouseClick(page, Qt::LeftButton, {}, {180, 300});
    EXPECT_TRUE(inWindow(browser)); // a second tap may still come
    EXPECT_TRUE(page->isSingleTapPending());
    // Taken before closing. The view has to be examined after the animation but before
    // flushDeletes(), which destroys it together with the browser.
    const QPointer<QEVImageView> picture = page->imageView();
    ManualAnimations::runPending();
    // It shrank into the thumbnail, which crops its picture: the snapshot stands in at the end.
    ASSERT_TRUE(picture);
    EXPECT_EQ(QRect(picture->mapTo(window.get(), QPoint()), picture->size()),
              thumbnails.at(5)->geometry());
    EXPECT_EQ(picture->contentMode(), QEVImageView::ContentMode::ScaleToFill);
    // The pixel must have the thumbnail's colour, (120, 120, 170), which the blue served picture
    // does not have there.
    EXPECT_EQ(picture->image().toImage().pixelColor(10, 10),
              thumbnails.at(5)->image().toImage().pixelColor(10, 10));
    // Leaving the window and the parent controller happens before the deletion, which is deferred
    // until flushDeletes() runs.
    EXPECT_FALSE(inWindow(browser));
    EXPECT_EQ(browser->parentViewController(), nullptr);
    falen::test::flushDeletes();
    EXPECT_FALSE(browser);

    // The item holds its picture only while a page shows it; opening it again shows the
    // picture at once all the same, from the loader's memory.
    EXPECT_TRUE(photo->image.isNull());
    // Counted before reopening, so an unchanged number afterwards proves that the picture came
    // from memory.
    const int fetches = QEVImageLoader::shared()->fetchCount();
    const QPointer<QEVPhotoBrowserController> again = open({photo});
    EXPECT_EQ(again->photoViewAt(0)->imageView()->image().size(), QSize(1200, 900));
    EXPECT_EQ(QEVImageLoader::shared()->fetchCount(), fetches);
}

TEST_F(QEVPhotoBrowserTest, AFailingAddressShowsTheErrorAndThePageCannotZoom)
{
    const QPointer<QEVPhotoBrowserController> browser =
        open({item(pictureUrl(QStringLiteral("missing.jpg")), 0)});
    QEVPhotoView* page = browser->photoViewAt(0);
    // The note is the signal that loading has ended, since a failed load never sets the item's
    // image.
    ASSERT_TRUE(QTest::qWaitFor([&] { return note(page) != nullptr; }, 10000));
    EXPECT_EQ(note(page)->text(), QStringLiteral("加载图片失败"));
    EXPECT_EQ(note(page)->iconName(), QStringLiteral("HUD_error.png"));
    EXPECT_EQ(page->hud(), nullptr);
    EXPECT_FALSE(page->isScrollEnabled());
    // The thumbnail's picture stays.
    EXPECT_EQ(page->imageView()->image().cacheKey(), thumbnails.at(0)->image().cacheKey());
    const qreal zoom = page->zoomScale();
    // The same two clicks that zoom a loaded picture must leave the scale alone here.
    QTest::mouseClick(page, Qt::LeftButton, {}, {180, 300});
    QTest::mouseClick(page, Qt::LeftButton, {}, {180, 300});
    EXPECT_EQ(page->zoomScale(), zoom);
    EXPECT_TRUE(page->photo()->image.isNull());
}

// Nothing to grow the page from: the failure is said all the same.
TEST_F(QEVPhotoBrowserTest, AFailingAddressIsSaidAlsoWithoutAThumbnailPicture)
{
    // Each case breaks the thumbnail at a different moment. A hook left empty is a std::function
    // that tests false, so the loop skips it.
    const struct {
        const char* name;
        std::function<void(QEVImageView*)> beforeShowing;
        std::function<void(QEVImageView*)> beforeThePages;
    } cases[] = {
        {"a thumbnail without a picture", [](QEVImageView* v) { v->setImage(QPixmap()); }, {}},
        {"a thumbnail gone before the pages come", {}, [](QEVImageView* v) { delete v; }},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case takes a thumbnail of its own, because the second one deletes the one it uses.
        QEVImageView* thumbnail = thumbnails.at(i);
        if (c.beforeShowing)
            c.beforeShowing(thumbnail);
        // Does the steps of open() by hand, as beforeThePages has to run between show() and
        // runPending().
        auto* shown = new QEVPhotoBrowserController();
        const QPointer<QEVPhotoBrowserController> browser = shown;
        // The address differs per case too, so the second failure comes from a request of its own.
        shown->setPhotos({item(pictureUrl(QStringLiteral("missing%1.jpg").arg(i)), i)});
        shown->show();
        if (c.beforeThePages)
            c.beforeThePages(thumbnail);
        ManualAnimations::runPending();
        QEVPhotoView* page = browser->photoViewAt(0);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return note(page) != nullptr; }, 10000));
        EXPECT_EQ(note(page)->text(), QStringLiteral("加载图片失败"));
        EXPECT_EQ(page->hud(), nullptr);
        // A single tap still closes it.
        QTest::mouseClick(page, Qt::LeftButton, {}, {180, 300});
        // Keeps running animations and deferred deletions until the browser is gone, so the next
        // case starts without the previous one in the window.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ManualAnimations::runPending();
                falen::test::flushDeletes();
                return browser.isNull();
            },
            10000));
    }
}

TEST_F(QEVPhotoBrowserTest, ASlowPictureShowsItsPieRisingThenThePicture)
{
    const QPointer<QEVPhotoBrowserController> browser =
        open({item(pictureUrl(QStringLiteral("slow/p1.jpg")), 0)});
    QEVPhotoView* page = browser->photoViewAt(0);
    // The pie is waited for because loading goes on in the event loop; the checks that follow need
    // it while the slow picture is still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->hud() != nullptr; }, 10000));
    EXPECT_EQ(page->hud()->mode(), QEVProgressHUD::Mode::Pie);
    EXPECT_EQ(page->hud()->text(), QStringLiteral("加载中..."));
    EXPECT_FALSE(page->isScrollEnabled());
    QList<qreal> seen;
    bool screenshotTaken = false;
    // Samples the progress about every 20 ms and notes a value only when it differs from the last
    // one. The loop ends when hud() turns null, and qWait lets the download go on in the meantime.
    while (QEVProgressHUD* pie = page->hud()) {
        if (seen.isEmpty() || pie->progress() != seen.last())
            seen << pie->progress();
        // The first sample from 0.3 upwards is used, so that the screenshot shows a partly filled
        // pie.
        if (!screenshotTaken && pie->progress() >= 0.3) {
            screenshot(QStringLiteral("photo-browser-loading.png"));
            screenshotTaken = true;
        }
        QTest::qWait(20);
    }
    // Three different values rule out a pie that jumps straight from empty to full, and the sorted
    // check rules out one that falls back, such as 0.2, 0.5, 0.4.
    EXPECT_GE(seen.size(), 3);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(screenshotTaken);
    ASSERT_TRUE(waitLoaded(page));
    EXPECT_TRUE(page->isScrollEnabled());
    EXPECT_EQ(page->imageView()->image().size(), QSize(1200, 900));
}

TEST_F(QEVPhotoBrowserTest, SavingWritesTheAlbumFileBeforeTellingSo)
{
    QTemporaryDir album;
    // Sends saved pictures into a temporary directory, where they can be counted, instead of the
    // user's own album.
    FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"), album.path());
    // One saving attempt: which picture is opened, whether the saver is made to fail, how many
    // files the album must hold afterwards, and which note must be shown.
    struct Case {
        QString picture;
        bool failingSaver;
        int files;
        QString icon;
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral("p2.jpg"), false, 1, QStringLiteral("HUD_success.png"),
         QStringLiteral("已保存到手机相册")},
        {QStringLiteral("p2.jpg"), true, 0, QStringLiteral("HUD_error.png"),
         QStringLiteral("保存失败")},
        // Its load failed: the page shows the thumbnail's placeholder, which is not saved.
        {QStringLiteral("missing.jpg"), false, 0, QStringLiteral("HUD_error.png"),
         QStringLiteral("图片未加载，无法保存")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Declared outside the if so that the fakes last until the end of the iteration. The other
        // cases leave it null and use the saver that writes real files.
        std::unique_ptr<QEVRecordingPlatform> fakes;
        if (c.failingSaver) {
            fakes = std::make_unique<QEVRecordingPlatform>();
            fakes->albumSaver->failure = QStringLiteral("disk full");
        }
        const QPointer<QEVPhotoBrowserController> browser = open({item(pictureUrl(c.picture), 0)});
        QEVPhotoView* page = browser->photoViewAt(0);
        // Either outcome ends the wait, because the last case has no picture to wait for and shows
        // an error note instead.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->photo()->image.isNull() || note(page); },
                                    10000));

        // Created before the press, so the long press can be reached by advancing 500 ms without
        // waiting in real time. The button stays down until the sheet has been checked.
        QEVManualTimeline timeline;
        QTest::mousePress(page, Qt::LeftButton, {}, {180, 300});
        timeline.advance(500);
        const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets.first()->title(), QStringLiteral("保存图片"));
        EXPECT_EQ(sheets.first()->buttonTitles(),
                  QStringList({QStringLiteral("确定"), QStringLiteral("取消")}));
        if (!c.failingSaver)
            screenshot(QStringLiteral("photo-browser-save-sheet.png"));
        QTest::mouseRelease(page, Qt::LeftButton, {}, {180, 300});
        EXPECT_FALSE(page->isSingleTapPending()); // the long press was no tap
        // Button 0 confirms. The files are counted straight after the click with no wait in
        // between, so the save must be finished by then.
        sheets.first()->buttonAt(0)->click();

        const QStringList saved = QDir(album.path()).entryList(QDir::Files);
        EXPECT_EQ(saved.size(), c.files);
        ASSERT_NE(note(page), nullptr);
        EXPECT_EQ(note(page)->iconName(), c.icon);
        // In the last case the page already had a note about the failed load, so comparing the
        // text makes sure that this is the newer one about saving.
        EXPECT_EQ(note(page)->text(), c.text);
        if (c.failingSaver) {
            EXPECT_TRUE(fakes->albumSaver->saved.isEmpty());
        }
        // Empties the album for the next case, since the failing saver is expected to leave 0
        // files and not the one saved before. The directory goes too, so it is made again.
        QDir(album.path()).removeRecursively();
        QDir().mkpath(album.path());
        // Removes this browser so that the next case does not open on top of it.
        browser->deleteLater();
        falen::test::flushDeletes();
    }
    // The setting points into a directory that disappears at the end of this test, so it must not
    // reach the tests that run later.
    FalenConfig::resetForTesting();
}

} // namespace
