// Pictures as a parent picks and saves them in the running client, against the local service and
// a pictures folder on disk, every tap through the window: the album grid opens at its newest
// picture (first, again, and back from the preview), the new topic's preview shows its first
// picture whole, a chat picture that did not load is not saved, without a pictures folder the
// album says it has nothing, and pictures from phones show upright in the chat, the feed and the
// photo browser.
#include "EndToEndTest.h"
#include "FeedRows.h"
#include "screens/media/ImagePickerTestSupport.h"
#include "support/PhonePictures.h"

#include "devserver/DevRawClient.h"
#include "foundation/platform/QEVAlbumSaver.h"
#include "foundation/platform/QEVPhotoLibrary.h"
#include "foundation/platform/QEVPlatform.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVPostImagePreViewController.h"
#include "screens/forum/QEVPostTopicViewController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/media/QEVImagePickerAlbumsController.h"
#include "screens/media/QEVImagePickerHeaderBar.h"
#include "screens/media/QEVImagePickerPreviewController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/media/QEVPhotoView.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "support/TestSupport.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTableView.h"
#include "ui/QEVZoomingPageView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using falen::test::EndToEndTest;
using falen::test::ManualAnimations;
using falen::test::WindowPointer;

namespace {

constexpr int kWaitMs = 30000;
constexpr int kClassTab = 1;
constexpr qint64 kMe = 3001;
constexpr qint64 kOtherParent = 3002;

//! The colour of picture `i` of an album: each its own, so the screen tells them apart.
QColor colourOf(int i)
{
    return QColor::fromHsv((i * 47) % 360, 200, 190);
}

//! The bounding box of what the window picture `window` shows in `colour` within `area` (both in
//! the window's points).
QRect shownArea(const QImage& window, const QRect& area, const QColor& colour)
{
    const qreal ratio = window.devicePixelRatio();
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QPoint pixel(int(x * ratio), int(y * ratio));
            if (window.valid(pixel) && falen::test::showsColour(window.pixelColor(pixel), colour))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

//! Whether the window picture `window` shows, over `view`, the quarters of a picture upright:
//! red and green over blue and yellow (a view that crops a wider picture to a square still shows
//! them where its quarters' middles are).
bool showsQuartersUpright(const QImage& window, const QWidget* view)
{
    const QRect frame(view->mapTo(view->window(), QPoint(0, 0)), view->size());
    const qreal ratio = window.devicePixelRatio();
    const QImage seen = falen::test::pictures::quarters({4, 2});
    const struct {
        QPointF at;
        QPoint in;
    } probes[] = {{{0.25, 0.25}, {0, 0}}, {{0.75, 0.25}, {3, 0}}, {{0.25, 0.75}, {0, 1}},
                  {{0.75, 0.75}, {3, 1}}};
    for (const auto& probe : probes) {
        const QPoint point(int((frame.x() + frame.width() * probe.at.x()) * ratio),
                           int((frame.y() + frame.height() * probe.at.y()) * ratio));
        const QColor shown = window.pixelColor(point);
        const QColor expected = seen.pixelColor(probe.in);
        if (std::abs(shown.red() - expected.red()) > 40
            || std::abs(shown.green() - expected.green()) > 40
            || std::abs(shown.blue() - expected.blue()) > 40) {
            ADD_FAILURE() << "at " << probe.at.x() << "," << probe.at.y() << " shows "
                          << qPrintable(shown.name()) << " for " << qPrintable(expected.name());
            return false;
        }
    }
    return true;
}

class PicturesEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        // The desktop's own photo library and album: folders and files on disk.
        m_pictures = m_root.path() + QStringLiteral("/Pictures");
        FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"), m_pictures);
        QEVPlatform::setPhotoLibrary(QEVPhotoLibrary::createDefault());
        QEVPlatform::setAlbumSaver(QEVAlbumSaver::createDefault());
        QEVImagePickerManager::resetForTesting();
    }
    void TearDown() override
    {
        for (QEVActionSheet* sheet : QEVActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        EndToEndTest::TearDown();
        QEVImagePickerManager::resetForTesting();
    }

    //! The demo school without its advert, the demo parent signed in on the sign-in screen.
    bool signIn()
    {
        startServer(falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("pics.json")));
        launch();
        return signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs);
    }
    //! The album "旅行": 12 pictures of last year, then 20 of this year; oldest first.
    QStringList tripAlbum()
    {
        const QString folder = m_pictures + QStringLiteral("/旅行");
        QDir().mkpath(folder);
        const QDateTime now = QDateTime::currentDateTime();
        QStringList paths;
        for (int i = 0; i < 32; ++i) {
            const QString path = folder + QStringLiteral("/%1.png").arg(i + 1, 2, 10, QChar('0'));
            QImage picture(600, 450, QImage::Format_RGB32);
            picture.fill(colourOf(i));
            QPainter painter(&picture);
            QFont font = painter.font();
            font.setPixelSize(150);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(i + 1));
            painter.end();
            EXPECT_TRUE(picture.save(path));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(i < 12 ? now.addYears(-1).addSecs(i) : now.addSecs(i - 40),
                             QFileDevice::FileModificationTime);
            paths << path;
        }
        return paths;
    }
    //! A finger's tap on the middle of `widget` (or at `at` in it), then what it set going run.
    void press(const QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        ASSERT_NE(widget, nullptr);
        WindowPointer finger(window());
        finger.tap(finger.pointOf(widget, at));
        m_timeline->advance(400);
        QCoreApplication::processEvents();
        ManualAnimations::runPending();
    }
    //! Lets every animation and delayed step run out, as a screen at rest has them.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            m_timeline->advance(400);
            ManualAnimations::runPending();
            QCoreApplication::processEvents();
        }
    }
    static QEVActionSheet* shownSheet()
    {
        (void)QTest::qWaitFor([] { return !QEVActionSheet::visibleSheets().isEmpty(); }, kWaitMs);
        const auto sheets = QEVActionSheet::visibleSheets();
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
    void choose(const QString& title)
    {
        QEVActionSheet* sheet = shownSheet();
        ASSERT_NE(sheet, nullptr) << qPrintable(title);
        const int index = int(sheet->buttonTitles().indexOf(title));
        ASSERT_GE(index, 0) << qPrintable(title);
        press(sheet->buttonAt(index));
        falen::test::flushDeletes();
    }

    //! The chat with the other parent of the class, opened from its row once a message of hers
    //! (`request`) has brought it to the list.
    QEVChatViewController* chatAfter(const QEVMessagePacket& request)
    {
        m_other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
        if (!m_other)
            return nullptr;
        m_other->send(request);
        auto* list =
            qobject_cast<QEVMessageViewController*>(stackOf(0)->viewControllers().value(0));
        QEVTableViewCell* row = nullptr;
        const bool listed = list && QTest::qWaitFor([&] {
            for (QEVTableViewCell* cell : list->table()->visibleCells()) {
                auto* conversation = qobject_cast<QEVTopicCell*>(cell);
                if (conversation && conversation->topic()
                    && conversation->topic()->mReceiverId == kOtherParent)
                    row = cell;
            }
            return row != nullptr;
        }, kWaitMs);
        if (!listed)
            return nullptr;
        press(row);
        return qobject_cast<QEVChatViewController*>(stackOf(0)->topViewController());
    }
    //! The chat's ⊕, then "相册".
    void openAlbumFrom(QEVChatViewController* chat)
    {
        press(chat->inputBarView()->rightOperButton());
        const QList<QEVButton*> pad = chat->otherInputPad()->buttonArray();
        ASSERT_FALSE(pad.isEmpty());
        ASSERT_EQ(pad.at(0)->text(), QStringLiteral("相册"));
        press(pad.at(0));
    }
    //! The picker's grid over `screen` once it shows and rests, its thumbnails read.
    QEVImagePickerThumbController* shownGrid(QEVViewController* screen)
    {
        QEVImagePickerThumbController* grid = falen::test::presentedPickerGrid(screen, kWaitMs);
        settle();
        return grid && falen::test::thumbnailsRead(grid, kWaitMs) ? grid : nullptr;
    }

    //! A finger on `thumbnail`, then the photo browser's page `index` once it shows its picture
    //! at rest; null when it does not.
    QEVPhotoView* browserPageFrom(QWidget* thumbnail, int index)
    {
        press(thumbnail);
        settle();
        auto* browser = window()->findChild<QEVPhotoBrowserController*>();
        QEVPhotoView* page = browser ? browser->photoViewAt(index) : nullptr;
        if (!page || !QTest::qWaitFor([&] {
                ManualAnimations::runPending();
                return !page->photo()->image.isNull();
            }, kWaitMs))
            return nullptr;
        settle();
        return page;
    }

    QString m_pictures;
    std::unique_ptr<falen::devserver::test::RawClient> m_other;
};

} // namespace

TEST_F(PicturesEndToEndTest, TheAlbumGridOpensAtItsNewestPictureEveryTimeAndAfterThePreview)
{
    const QStringList trip = tripAlbum();
    ASSERT_TRUE(signIn());
    QEVChatViewController* chat =
        chatAfter(falen::devserver::test::textRequest(1, kMe, QStringLiteral("照片发我一下")));
    ASSERT_NE(chat, nullptr);

    ASSERT_NO_FATAL_FAILURE(openAlbumFrom(chat));
    QEVImagePickerThumbController* grid = shownGrid(chat);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->title(), QStringLiteral("旅行"));
    EXPECT_TRUE(falen::test::showsPictureWhole(grid, trip.last(), colourOf(31)));
    saveScreenshot(QStringLiteral("pictures-album-newest.png"));

    // A picture of the top row opens in the preview; back, the grid stands at its end again.
    QEVCollectionViewCell* upper = nullptr;
    for (QEVCollectionViewCell* cell : grid->collectionView()->visibleCells()) {
        if (cell->isVisible() && cell->y() >= 0 && (!upper || cell->y() < upper->y()))
            upper = cell;
    }
    ASSERT_NE(upper, nullptr);
    press(upper, QPoint(10, upper->height() - 10));
    auto* stack = grid->navigationController();
    auto* preview = qobject_cast<QEVImagePickerPreviewController*>(stack->topViewController());
    ASSERT_NE(preview, nullptr);
    settle();
    press(preview->headerView()->backButton());
    settle();
    ASSERT_EQ(stack->topViewController(), grid);
    ASSERT_TRUE(falen::test::thumbnailsRead(grid, kWaitMs));
    EXPECT_TRUE(falen::test::showsPictureWhole(grid, trip.last(), colourOf(31)));
    saveScreenshot(QStringLiteral("pictures-album-after-preview.png"));

    // "取消", then the album again: the list of albums is read again and the grid comes as before.
    ASSERT_NE(stack->navigationBar()->rightWidget(), nullptr);
    press(stack->navigationBar()->rightWidget());
    settle();
    ASSERT_EQ(chat->presentedViewController(), nullptr);
    ASSERT_NO_FATAL_FAILURE(openAlbumFrom(chat));
    grid = shownGrid(chat);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(falen::test::showsPictureWhole(grid, trip.last(), colourOf(31)));
}

TEST_F(PicturesEndToEndTest, TheNewTopicsPreviewShowsItsFirstPictureWhole)
{
    const QStringList trip = tripAlbum();
    ASSERT_TRUE(signIn());
    tapTab(kClassTab);
    QCoreApplication::processEvents();
    auto* feed = qobject_cast<QEVTopicListViewController*>(stackOf(kClassTab)->topViewController());
    ASSERT_NE(feed, nullptr);
    tapBarButton(feed);
    settle();
    auto* composer = qobject_cast<QEVNavigationViewController*>(feed->presentedViewController());
    ASSERT_NE(composer, nullptr);
    auto* post = qobject_cast<QEVPostTopicViewController*>(composer->topViewController());
    ASSERT_NE(post, nullptr);

    // ＋ → 手机相册, the seven newest ticked, 完成.
    press(post->addButton());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("手机相册")));
    QEVImagePickerThumbController* grid = shownGrid(post);
    ASSERT_NE(grid, nullptr);
    for (int i = 25; i < 32; ++i)
        ASSERT_TRUE(falen::test::tickPicture(grid, trip.at(i))) << i;
    press(grid->footerView()->confirmButton());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ManualAnimations::runPending();
        return post->images()->size() == 7;
    }, kWaitMs));
    settle();

    press(post->pictureButtons().value(0));
    auto* preview = qobject_cast<QEVPostImagePreViewController*>(composer->topViewController());
    ASSERT_NE(preview, nullptr);
    settle();
    EXPECT_EQ(composer->navigationBar()->title(), QStringLiteral("1/7"));
    // The first picture (600 × 450) fitted into its page: as wide as the page, centred.
    QEVZoomingPageView* page = preview->scrollView()->visiblePage(0);
    ASSERT_NE(page, nullptr);
    const QRect pageArea(page->mapTo(window(), QPoint(0, 0)), page->size());
    const int height = pageArea.width() * 450 / 600;
    const QRect fitted(pageArea.left(), pageArea.top() + (pageArea.height() - height) / 2,
                       pageArea.width(), height);
    const QRect shown = shownArea(window()->grab().toImage(), pageArea, colourOf(25));
    EXPECT_LE(std::abs(shown.left() - fitted.left()), 1) << shown.left();
    EXPECT_LE(std::abs(shown.top() - fitted.top()), 1) << shown.top();
    EXPECT_LE(std::abs(shown.width() - fitted.width()), 2) << shown.width();
    EXPECT_LE(std::abs(shown.height() - fitted.height()), 2) << shown.height();
    saveScreenshot(QStringLiteral("pictures-post-preview-first.png"));
}

TEST_F(PicturesEndToEndTest, SavingAChatPictureThatDidNotLoadWritesNothingAndSaysSo)
{
    ASSERT_TRUE(signIn());
    const QByteArray notAPicture("these bytes are no picture at all");
    QEVChatViewController* chat = chatAfter(falen::devserver::test::mediaRequest(
        1, kMe, 2, QStringLiteral("jpg"), notAPicture));
    ASSERT_NE(chat, nullptr);
    // The row has tried its picture and is laid out for what came of it: a picture that gave
    // nothing shrinks to its mark, so a finger on it before then may land beside it.
    QEVChatMessageView* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int last = int(chat->messageItems().size()) - 1;
        row = last >= 0 ? chat->rowViewAt(last) : nullptr;
        return row && row->layout()->pictureLoaded
               && !QEVImageLoader::shared()->isWaiting(row->contentImageView())
               && row->contentImageView()->isVisible();
    }, kWaitMs));
    QCoreApplication::processEvents();
    // The browser tries the picture and says it failed. A note goes with the next run of the
    // delayed steps, so each is looked for before them.
    tapWithoutWaiting(row->contentImageView());
    QEVPhotoView* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* browser = window()->findChild<QEVPhotoBrowserController*>();
        page = browser ? browser->photoViewAt(0) : nullptr;
        if (page && falen::test::shownNote(page) == QStringLiteral("加载图片失败"))
            return true;
        ManualAnimations::runPending();
        return false;
    }, kWaitMs));
    EXPECT_TRUE(page->photo()->image.isNull());
    ManualAnimations::runPending();

    // Long press, "确定": no file, and the page says why.
    WindowPointer(window()).longPress(page);
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("保存图片"));
    tapWithoutWaiting(sheet->buttonAt(int(sheet->buttonTitles().indexOf(QStringLiteral("确定")))));
    QCoreApplication::processEvents();
    EXPECT_EQ(falen::test::shownNote(page), QStringLiteral("图片未加载，无法保存"));
    EXPECT_EQ(QEVProgressHUD::lastIn(page)->iconName(), QStringLiteral("HUD_error.png"));
    saveScreenshot(QStringLiteral("pictures-save-failed-picture.png"));
    EXPECT_TRUE(QDir(m_pictures).entryList(QDir::Files).isEmpty());
}

// Another parent's phone stores its pictures as the camera lay and says in the picture how to
// turn them. The bubble and the photo browser show the picture as it was taken: 240 × 160,
// stored turned a quarter (orientation 6).
TEST_F(PicturesEndToEndTest, APhonesPictureShowsUprightInTheChatAndItsBrowser)
{
    namespace pictures = falen::test::pictures;
    ASSERT_TRUE(signIn());
    const QImage seen = pictures::quarters({240, 160});
    QEVChatViewController* chat = chatAfter(falen::devserver::test::mediaRequest(
        1, kMe, 2, QStringLiteral("jpg"), pictures::phoneJpeg(pictures::storedFor(seen, 6), 6)));
    ASSERT_NE(chat, nullptr);
    QEVChatMessageView* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int last = int(chat->messageItems().size()) - 1;
        row = last >= 0 ? chat->rowViewAt(last) : nullptr;
        return row && row->layout()->pictureLoaded
               && !QEVImageLoader::shared()->isWaiting(row->contentImageView());
    }, kWaitMs));
    settle();
    row = chat->rowViewAt(int(chat->messageItems().size()) - 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->layout()->loadedPictureSize, QSizeF(240, 160));
    EXPECT_TRUE(showsQuartersUpright(window()->grab().toImage(), row->contentImageView()));
    saveScreenshot(QStringLiteral("pictures-phone-chat.png"));

    QEVPhotoView* page = browserPageFrom(row->contentImageView(), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->photo()->image.size(), QSize(240, 160));
    EXPECT_TRUE(showsQuartersUpright(window()->grab().toImage(), page->imageView()));
    saveScreenshot(QStringLiteral("pictures-phone-chat-browser.png"));
}

// The neighbour's topic with two pictures from a phone, stored turned a quarter (6) and a half
// (3): the feed's grid and the photo browser show both upright.
TEST_F(PicturesEndToEndTest, APhonesPicturesShowUprightInTheFeedAndItsBrowser)
{
    namespace pictures = falen::test::pictures;
    constexpr qint64 kBoard = 101;
    ASSERT_TRUE(signIn());
    m_other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                     QStringLiteral("parent3002"));
    ASSERT_NE(m_other, nullptr);
    const QImage seen = pictures::quarters({240, 160});
    QEVForumPublishTopicProtocol post;
    post.forumId = kBoard;
    post.text = QStringLiteral("手机拍的运动会照片");
    for (const int orientation : {6, 3}) {
        post.image << pictures::phoneJpeg(pictures::storedFor(seen, orientation),
                                          quint16(orientation));
        post.imageSuffixs << QStringLiteral("jpg");
    }
    ASSERT_TRUE(falen::devserver::test::ask(*m_other, 0x4105, post, 0x4106, false));

    tapTab(kClassTab);
    auto* feed = qobject_cast<QEVTopicListViewController*>(stackOf(kClassTab)->topViewController());
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::feedTopicWithText(feed, post.text) != nullptr; }, kWaitMs));
    const qint64 topicId = falen::test::feedTopicWithText(feed, post.text)->aId;
    QEVGirdImageView* grid = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        QEVTopicListCell* cell = falen::test::feedRowOf(feed, topicId);
        grid = cell ? cell->girdImageView() : nullptr;
        if (!grid || grid->pictureViews().size() != 2)
            return false;
        for (QEVImageView* view : grid->pictureViews()) {
            if (QEVImageLoader::shared()->isWaiting(view) || view->image().isNull())
                return false;
        }
        return true;
    }, kWaitMs));
    const QImage shown = window()->grab().toImage();
    for (QEVImageView* view : grid->pictureViews())
        EXPECT_TRUE(showsQuartersUpright(shown, view));
    saveScreenshot(QStringLiteral("pictures-phone-feed.png"));

    // Each picture in the browser, opened from its cell and closed with a tap.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QEVPhotoView* page = browserPageFrom(grid->pictureViews().at(i), i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->photo()->image.size(), QSize(240, 160));
        EXPECT_TRUE(showsQuartersUpright(window()->grab().toImage(), page->imageView()));
        saveScreenshot(QStringLiteral("pictures-phone-feed-browser-%1.png").arg(i));
        press(page);
        settle();
        falen::test::flushDeletes();
        ASSERT_EQ(window()->findChild<QEVPhotoBrowserController*>(), nullptr);
    }
}

TEST_F(PicturesEndToEndTest, WithoutAPicturesFolderTheAlbumShowsItHasNoAlbums)
{
    ASSERT_FALSE(QFileInfo::exists(m_pictures));
    ASSERT_TRUE(signIn());
    QEVChatViewController* chat =
        chatAfter(falen::devserver::test::textRequest(1, kMe, QStringLiteral("照片发我一下")));
    ASSERT_NE(chat, nullptr);
    ASSERT_NO_FATAL_FAILURE(openAlbumFrom(chat));
    settle();

    // The album list, as with a library without pictures: no album, and "取消" to close it.
    auto* stack = qobject_cast<QEVNavigationViewController*>(chat->presentedViewController());
    ASSERT_NE(stack, nullptr);
    auto* albums = qobject_cast<QEVImagePickerAlbumsController*>(stack->topViewController());
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(stack->navigationBar()->title(), QStringLiteral("照片"));
    EXPECT_EQ(albums->table()->numberOfRowsInSection(0), 0);
    saveScreenshot(QStringLiteral("pictures-no-folder.png"));
    press(stack->navigationBar()->rightWidget());
    settle();
    EXPECT_EQ(chat->presentedViewController(), nullptr);
}
