// The image picker: its size and text rules, the asset manager on a folder tree, and the album
// list, grid, preview and facade offscreen with QTest input.
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "screens/media/ImagePickerTestSupport.h"

#include "foundation/FalenConfig.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "screens/media/QEVImageGroupCell.h"
#include "screens/media/QEVImagePickerAlbumsController.h"
#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerCheckButton.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/media/QEVImagePickerHeaderBar.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerPhotoView.h"
#include "screens/media/QEVImagePickerPreviewController.h"
#include "screens/media/QEVImagePickerStyle.h"
#include "screens/media/QEVImagePickerThumbCell.h"
#include "screens/media/QEVImagePickerThumbController.h"
#include "screens/media/QEVImageSquareEditController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVViewController.h"
#include "support/WindowPointer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using falen::test::ManualAnimations;

namespace {

// A picture of one colour with its name written on it, so screenshots tell them apart.
QImage namedPicture(QSize size, const QColor& colour, const QString& name)
{
    // RGB32 has no alpha channel, so the colour read back from a saved file or a screenshot is the
    // plain fill colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    QFont font = painter.font();
    // A quarter of the height, but at least 10 pixels, so the name stays drawable on a small
    // picture: 40 high gives 10, and 300 high gives 75.
    font.setPixelSize(qMax(10, size.height() / 4));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(), size), Qt::AlignCenter, name);
    return image;
}

// Writes a picture with the given age, so the library's oldest-first order is known.
QString writePicture(const QString& folder, const QString& name, QSize size, int ageSeconds,
    const QColor& colour = QColor(40, 120, 200))
{
    // QImage::save does not create missing folders, so the folder is made first. mkpath also
    // succeeds when the folder is already there.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    // The file format follows from the suffix in the name, which is how the tests get both PNG and
    // JPEG files from one helper.
    namedPicture(size, colour, QFileInfo(name).baseName()).save(path);
    // The modification time can only be set on an open file. ReadWrite is used because WriteOnly
    // alone would empty the picture that was just saved.
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    // A larger age means an older file: 100 puts the time 100 seconds back, 0 leaves it at now.
    // The time is set after the save, since saving would overwrite it.
    file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
        QFileDevice::FileModificationTime);
    // The tests compare this path as a string with the assets the manager lists, so it has to be
    // the absolute form.
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

// Rules -------------------------------------------------------------------------------------------

TEST(QEVImagePickerRules, SizeRuleOnAPhoneScreenAtScaleTwo)
{
    // The bound is the screen size in device pixels: 375 × 2 = 750 and 667 × 2 = 1334.
    const QSizeF bounds = QEVImagePickerController::defaultScaleAspectFitSize({375, 667}, 2);
    EXPECT_EQ(bounds, QSizeF(750, 1334));
    // With scale 0 the minimum and the bound decide. A picture shrinks only when both sides exceed
    // the bound, and then by the larger ratio: 3000 × 2000 gives 750/3000 = 0.25 and 1334/2000 =
    // 0.667, so it becomes 2001 × 1334 and still covers the bound. A short side under 160 grows to
    // 160: 100 × 50 times 3.2 is 320 × 160. Any other scale in the table is a plain factor that
    // ignores both limits, so 100 × 50 at 0.5 may end at 50 × 25.
    const QSizeF minimum(160, 160);
    const struct {
        QSize picture;
        qreal scale;
        QSize expected;
    } cases[] = {
        {{3000, 2000}, 0, {2001, 1334}},
        {{2000, 500}, 0, {2000, 500}}, // only its width is beyond the bound
        {{500, 400}, 0, {500, 400}},
        {{100, 50}, 0, {320, 160}},
        {{3000, 2000}, 0.5, {1500, 1000}},
        {{100, 50}, 0.5, {50, 25}},
        {{500, 400}, 2, {1000, 800}},
    };
    for (const auto& c : cases) {
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QImage scaled =
            QEVImagePickerManager::scaledImage(picture, minimum, bounds, c.scale);
        EXPECT_EQ(scaled.size(), c.expected) << c.picture.width() << "x" << c.picture.height()
                                             << " scale " << c.scale;
    }
    // A null picture has no size to divide by; it has to come back null instead of as an empty
    // canvas.
    EXPECT_TRUE(QEVImagePickerManager::scaledImage(QImage(), minimum, bounds, 0).isNull());
}

// These checks call static functions with plain numbers, so they need no window, folder tree or
// event loop.
TEST(QEVImagePickerRules, TextsAndGeometry)
{
    // The size is given in K. Up to 1023 it is shown as it is; from 1024 on it is divided by 1024
    // and shown with two decimals, so 2560 reads 2.50M.
    EXPECT_EQ(QEVImagePickerController::videoSizeMessage(1023),
        QStringLiteral("视频压缩后文件大小为1023K, 确定要发送吗？"));
    EXPECT_EQ(QEVImagePickerController::videoSizeMessage(1024),
        QStringLiteral("视频压缩后文件大小为1.00M, 确定要发送吗？"));
    EXPECT_EQ(QEVImagePickerController::videoSizeMessage(2560),
        QStringLiteral("视频压缩后文件大小为2.50M, 确定要发送吗？"));
    EXPECT_EQ(QEVImagePickerStyle::maxSeleteAlertTitle(9), QStringLiteral("你最多只能选择9张照片"));
    EXPECT_EQ(QEVImagePickerStyle::maxSeleteAlertTitle(0), QStringLiteral("你最多只能选择0张照片"));

    // The index is that of the album with the most pictures. On a tie the earlier one wins, so 300
    // at index 1 beats 300 at index 2, and an empty list gives -1, which callers must not use as
    // an index.
    EXPECT_EQ(QEVImagePickerAlbumsController::firstAlbumIndex({120, 300, 300}), 1);
    EXPECT_EQ(QEVImagePickerAlbumsController::firstAlbumIndex({5}), 0);
    EXPECT_EQ(QEVImagePickerAlbumsController::firstAlbumIndex({}), -1);
    EXPECT_DOUBLE_EQ(QEVImagePickerThumbController::thumbSide(375), 87.5);
    // This is where 87.5 comes from: four cells, three gaps of 5 between them and a margin of 5 at
    // either side fill the width of 375 exactly.
    EXPECT_DOUBLE_EQ(4 * 87.5 + 3 * 5 + 2 * 5, 375.0);

    // The square editor takes the part under its frame, in picture pixels.
    EXPECT_EQ(QEVImageSquareEditController::coveringZoom({300, 200}, 375), 375.0 / 200);
    // At zoom 375/200 = 1.875 the picture is 562.5 wide and overhangs the 375 frame by 93.75 on
    // either side. Dividing by the zoom leads back to picture pixels: 93.75 / 1.875 = 50 for the
    // left edge and 375 / 1.875 = 200 for the side.
    EXPECT_EQ(QEVImageSquareEditController::cropRect({300, 200}, 375.0 / 200, {-93.75, 0}, 375),
        QRectF(50, 0, 200, 200));
}

// Asset manager on a folder tree ------------------------------------------------------------------

class QEVImagePickerManagerTest : public ImagePickerPresenterTest {
protected:
    // The base class goes first because the tests rely on its window, its presenter and its folder
    // root. The manager is a shared object that is only borrowed here, so it must not be deleted
    // by the fixture.
    void SetUp() override
    {
        ImagePickerPresenterTest::SetUp();
        manager = QEVImagePickerManager::defaultManager();
    }
    // Loading is asynchronous, so this spins the event loop until the completion has run. It
    // returns false after five seconds, and callers assert on that before they look at albums().
    bool loadAlbums()
    {
        bool done = false;
        manager->fetchAlbumsWithCompletion(window.get(), [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 5000);
    }
    QString folder(const QString& name) const { return root.filePath(name); }

    QEVImagePickerManager* manager = nullptr;
};

// The file names sort the other way round from the ages, so neither an order by name nor an order
// of writing could pass for oldest first.
TEST_F(QEVImagePickerManagerTest, AlbumsAreTheRootThenFoldersWithPicturesOldestFirst)
{
    const QString newer = writePicture(root.path(), QStringLiteral("newer.png"), {80, 60}, 10);
    const QString older = writePicture(root.path(), QStringLiteral("older.png"), {60, 80}, 100);
    // Files that are not pictures must neither appear among the root's assets nor, further down,
    // turn a folder into an album.
    QFile(root.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    const QString a2 = writePicture(folder("a"), QStringLiteral("2.png"), {40, 40}, 20);
    const QString a1 = writePicture(folder("a"), QStringLiteral("1.jpg"), {300, 100}, 30);
    const QString b1 = writePicture(folder("b"), QStringLiteral("only.png"), {40, 40}, 5);
    // A folder without pictures yields no album, whether it is empty or holds only text. That is
    // why five places with files or folders end up as three albums.
    QDir().mkpath(folder("empty"));
    QDir().mkpath(folder("textOnly"));
    QFile(folder("textOnly") + QStringLiteral("/x.txt")).open(QIODevice::WriteOnly);

    ASSERT_TRUE(loadAlbums());
    const QList<QEVImagePickerAlbum> albums = manager->albums();
    ASSERT_EQ(albums.size(), 3);
    EXPECT_EQ(albums.at(0).title, QStringLiteral("图片"));
    EXPECT_EQ(albums.at(0).assets, QStringList({older, newer}));
    EXPECT_EQ(albums.at(1).title, QStringLiteral("a"));
    EXPECT_EQ(albums.at(1).assets, QStringList({a1, a2}));
    EXPECT_EQ(albums.at(2).assets, QStringList({b1}));
    // Posters are the oldest picture fitted into 55 × 55.
    EXPECT_EQ(albums.at(0).posterImage.size(), QSize(41, 55));
    // The longer side decides: 300 × 100 becomes 55 × 18 and the root's 60 × 80 becomes 41 × 55. A
    // picture that already fits, like the 40 × 40 one, is not enlarged.
    EXPECT_EQ(albums.at(1).posterImage.size(), QSize(55, 18));
    EXPECT_EQ(albums.at(2).posterImage.size(), QSize(40, 40));

    // The cache stays until the library changes; a change in a watched folder drops it.
    QSignalSpy changed(manager, &QEVImagePickerManager::albumsChanged);
    // The spy has to exist before this write, otherwise a signal sent early would be missed.
    writePicture(folder("a"), QStringLiteral("3.png"), {40, 40}, 0);
    // An empty list is the sign that the cache was dropped. Nothing reloads it by itself, so the
    // test has to call loadAlbums() again before it reads the albums.
    ASSERT_TRUE(QTest::qWaitFor([this] { return manager->albums().isEmpty(); }, 5000));
    // Only a lower bound is checked, since creating a file, filling it and setting its time can be
    // reported as more than one change.
    EXPECT_GE(changed.count(), 1);
    ASSERT_TRUE(loadAlbums());
    EXPECT_EQ(manager->albums().at(1).assets.size(), 3);
}

// Four good pictures of different sizes surround one broken file, so the delivered sizes alone
// tell which pictures arrived and in which order.
TEST_F(QEVImagePickerManagerTest, BatchScalingKeepsOrderAndSkipsAnUnreadableFile)
{
    QStringList assets;
    const QList<QSize> sizes = {{300, 200}, {200, 300}, {250, 250}, {120, 180}};
    for (int i = 0; i < sizes.size(); ++i) {
        assets << writePicture(root.path(), QStringLiteral("p%1.png").arg(i), sizes.at(i), 0);
    }
    const QString broken = root.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    // The broken file sits in the middle, at index 2. A slip in the order, or an empty image left
    // in its place, would show in the list of sizes.
    assets.insert(2, broken);

    QList<QImage> result;
    bool done = false;
    // Scale 0 selects the rule with minimum and bound. The first three pictures lie between the
    // two and keep their size.
    manager->scaleImagesForAssets(assets, {160, 160}, {750, 1334}, 0, window.get(),
        [&](const QList<QImage>& images) {
            result = images;
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
    QList<QSize> delivered;
    // Sizes are compared instead of pixels; each source has a size of its own, so a size is enough
    // to identify it.
    for (const QImage& image : result)
        delivered << image.size();
    // 120 × 180 grows until its short side covers 160.
    EXPECT_EQ(delivered, QList<QSize>({{300, 200}, {200, 300}, {250, 250}, {160, 240}}));

    // A big picture is read at screen size (375 × 667 fitted) before the rule applies.
    const QString big = writePicture(root.path(), QStringLiteral("big.jpg"), {3000, 2000}, 0);
    // The flag is reused, so it must be cleared first, or the next wait would return at once with
    // the result of the first batch.
    done = false;
    manager->scaleImagesForAssets({big}, {160, 160}, {750, 1334}, 0, window.get(),
        [&](const QList<QImage>& images) {
            result = images;
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
    ASSERT_EQ(result.size(), 1);
    // Fitting 3000 × 2000 into 375 × 667 uses the factor 0.125 and gives 375 × 250. That lies
    // between the minimum and the bound, so the rule leaves it alone; scaling the full picture
    // instead would have given 2001 × 1334.
    EXPECT_EQ(result.at(0).size(), QSize(375, 250));
}

// A picture of one palette colour keeps that colour when it is read smaller: scaling in its
// palette would dither it into black and white.
TEST_F(QEVImagePickerManagerTest, APalettedPictureKeepsItsColourWhenReadSmaller)
{
    const QColor blue(48, 144, 208);
    // One bit per pixel with two palette entries: index 0 is the blue, index 1 is white. Filling
    // with 0 therefore makes the whole picture blue although its format is called mono.
    QImage paletted(400, 300, QImage::Format_Mono);
    paletted.setColorTable({blue.rgb(), QColor(Qt::white).rgb()});
    paletted.fill(0);
    const QString path = root.filePath(QStringLiteral("plain.png"));
    ASSERT_TRUE(paletted.save(path));

    // Covering 80 × 80 turns 400 × 300 into about 107 × 80, and fitting into 100 × 100 turns it
    // into 100 × 75, so both readers really have to scale.
    for (const QImage& image : {QEVImagePickerManager::readImageCovering(path, {80, 80}),
                                QEVImagePickerManager::readImageFitting(path, {100, 100})}) {
        ASSERT_FALSE(image.isNull());
        // The limit of 110 leaves room for the rounding of the covering case and still proves that
        // the picture was not returned at its full 400.
        EXPECT_LE(image.width(), 110);
        // A corner and the centre are compared exactly; dithering would replace single pixels by
        // another colour of the palette.
        for (const QPoint at : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2)})
            EXPECT_EQ(image.pixelColor(at).rgb(), blue.rgb()) << at.x() << "," << at.y();
    }
}

// Each status is tried on the album and the camera together. NotDetermined ends in the block just
// as Authorized does, while Restricted and Denied end in an alert.
TEST_F(QEVImagePickerManagerTest, AccessStatesDecideBetweenTheBlockAndTheAlert)
{
    // The recording platform supplies the permission answers, so each status can be set directly
    // without a system dialog.
    QEVRecordingPlatform platform;
    const struct {
        QEVAuthorizationStatus status;
        bool opens;
    } cases[] = {
        {QEVAuthorizationStatus::NotDetermined, true},
        {QEVAuthorizationStatus::Restricted, false},
        {QEVAuthorizationStatus::Denied, false},
        {QEVAuthorizationStatus::Authorized, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.status));
        platform.photoLibrary->status = c.status;
        platform.camera->status = c.status;
        int albumCalls = 0;
        int cameraCalls = 0;
        manager->albumAuthorizationWithAvailableCompletion([&albumCalls] { ++albumCalls; });
        manager->cameraAuthorizationWithAvailableCompletion([&cameraCalls] { ++cameraCalls; });
        // The answers come through the event loop. Two rounds are run so that a call which itself
        // queues another one is still counted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(albumCalls, c.opens ? 1 : 0);
        EXPECT_EQ(cameraCalls, c.opens ? 1 : 0);
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        if (c.opens) {
            EXPECT_TRUE(alerts.isEmpty());
            // The remaining checks concern the alerts, and an allowed status has none to look at
            // or dismiss.
            continue;
        }
        // One alert comes from the album call and one from the camera call, listed in the order of
        // the calls.
        ASSERT_EQ(alerts.size(), 2);
        EXPECT_EQ(alerts.at(0)->title(), QStringLiteral("提示"));
        EXPECT_EQ(alerts.at(0)->message(), QEVImagePickerManager::albumUnAuthorizedMessage());
        EXPECT_TRUE(alerts.at(0)->message().contains(QStringLiteral("\"设置-稳私-照片\"")));
        EXPECT_EQ(alerts.at(1)->message(), QEVImagePickerManager::cameraUnAuthorizedMessage());
        // The alerts have to be gone before the next status is tried, because that round counts
        // the visible ones from zero. flushDeletes then removes the dismissed objects.
        for (QEVAlertView* alert : alerts)
            alert->dismissWithClickedButtonIndex(0);
        falen::test::flushDeletes();
    }
}

// Screens ---------------------------------------------------------------------------------------

class QEVImagePickerScreensTest : public QEVImagePickerManagerTest {
protected:
    //! An album of `count` pictures, each a size of its own (width 100 + i) so a delivered
    //! picture tells which it was; the first is the oldest.
    QStringList makeAlbum(int count, const QString& name = QStringLiteral("album"))
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // Picture i is 200 + i wide and 300 high, a size the scaling rule leaves alone, so a
            // delivered width of 202 means picture 2. The ages fall by one second per picture and
            // the names are padded to three digits, so order by age and order by name agree.
            paths << writePicture(folder(name), QStringLiteral("%1.png").arg(i, 3, 10, QChar('0')),
                {200 + i, 300}, 1000 - i, pictureColour(i));
        }
        return paths;
    }
    // The hue moves 37 degrees per picture and wraps at 360, which keeps neighbours clearly apart:
    // picture 11 has hue 47 and picture 39 has hue 3. Tests use it to recognise a picture on the
    // screen.
    static QColor pictureColour(int i) { return QColor::fromHsv((i * 37) % 360, 160, 200); }

    //! Presents a facade of source 0 and waits until its grid stands at the newest picture.
    QEVImagePickerThumbController* openPicker(int maxImageCount = 9,
        QEVImagePickerController::SeletedLimitBlock limit = {})
    {
        // The facade is filled in completely before it is presented, since ownership moves away
        // with the call and the local pointer is empty afterwards.
        auto picker = std::make_unique<QEVImagePickerController>();
        picker->sourceType = 0;
        picker->maxImageCount = maxImageCount;
        picker->seletedLimitBlock = std::move(limit);
        // The block notes at the moment of delivery whether something is still presented. Checked
        // later, that would no longer tell whether the picker closed before or after delivering.
        picker->selectedFinishBlock = [this](const QList<QImage>& images) {
            delivered = images;
            ++deliveries;
            pickerOpenAtDelivery = presenter->presentedViewController() != nullptr;
        };
        QEVImagePickerController::presentImagePickerInViewController(std::move(picker), presenter);
        // The grid appears only after the albums were read, so it is waited for; a timeout returns
        // null and the callers assert on it.
        const bool shown = QTest::qWaitFor([this] { return grid() != nullptr; }, 5000);
        if (!shown)
            return nullptr;
        // Animations stand still in these tests until they are run by hand. Without this the grid
        // would be left in the middle of its presentation.
        ManualAnimations::runPending();
        QCoreApplication::processEvents();
        return grid();
    }
    QEVNavigationViewController* stack() const
    {
        // qobject_cast gives null for a null pointer or another type, so this can be called while
        // nothing is presented. grid() and preview() build on that and are null unless their own
        // screen is on top.
        return qobject_cast<QEVNavigationViewController*>(presenter->presentedViewController());
    }
    QEVImagePickerThumbController* grid() const
    {
        return stack() ? qobject_cast<QEVImagePickerThumbController*>(stack()->topViewController())
                       : nullptr;
    }
    QEVImagePickerPreviewController* preview() const
    {
        return stack()
            ? qobject_cast<QEVImagePickerPreviewController*>(stack()->topViewController())
            : nullptr;
    }
    QEVImagePickerThumbCell* cellFor(QEVImagePickerThumbController* thumbs, const QString& asset)
    {
        // Only cells on the screen are searched, so a picture that is scrolled away gives null.
        // Tests must pick pictures in the visible rows.
        for (QEVCollectionViewCell* cell : thumbs->collectionView()->visibleCells()) {
            // The static cast relies on the grid using no other kind of cell.
            auto* thumb = static_cast<QEVImagePickerThumbCell*>(cell);
            if (thumb->asset() == asset)
                return thumb;
        }
        return nullptr;
    }
    // This is a real click on the check button and therefore a toggle: a second call for the same
    // picture takes the tick away. The ASSERT leaves only this helper, not the test that called
    // it.
    void tick(QEVImagePickerThumbController* thumbs, const QString& asset)
    {
        QEVImagePickerThumbCell* cell = cellFor(thumbs, asset);
        ASSERT_NE(cell, nullptr) << qPrintable(asset);
        QTest::mouseClick(cell->checkedButton(), Qt::LeftButton);
    }
    static QList<int> widths(const QList<QImage>& images)
    {
        QList<int> list;
        for (const QImage& image : images)
            list << image.width();
        return list;
    }
    bool waitForDelivery(int count = 1)
    {
        // Animations are run on every poll because the delivery waits for the picker to close,
        // which may need several of them in turn. The count is the total since the test began, so
        // a second delivery is awaited with 2.
        return QTest::qWaitFor([&] {
            ManualAnimations::runPending();
            return deliveries >= count;
        }, 5000);
    }

    QList<QImage> delivered;
    int deliveries = 0;
    // It starts as true so that a check for false can pass only if the finish block really ran and
    // found the picker closed.
    bool pickerOpenAtDelivery = true;
};

// The pictures are ticked in an order that differs from the album's, which separates tick order
// from the order by age.
TEST_F(QEVImagePickerScreensTest, TickedPicturesArriveInTickOrderAfterThePickerClosed)
{
    // A second, smaller album that comes later by name makes the opening choice visible: the one
    // with 12 pictures has to win over the one with 3.
    makeAlbum(3, QStringLiteral("small"));
    const QStringList paths = makeAlbum(12);
    QEVImagePickerThumbController* thumbs = openPicker();
    ASSERT_NE(thumbs, nullptr);
    // The biggest album opens first, its newest row at the bottom.
    EXPECT_EQ(thumbs->title(), QStringLiteral("album"));
    EXPECT_EQ(thumbs->assets(), paths);
    EXPECT_TRUE(falen::test::showsPictureWhole(thumbs, paths.last(), pictureColour(11)));
    EXPECT_FALSE(thumbs->footerView()->confirmButton()->isEnabled());

    const QString a = paths.at(0), b = paths.at(1), c = paths.at(2);
    tick(thumbs, c);
    // The ticks run c, a, b, that is pictures 2, 0, 1. The expected widths 202, 200, 201 below
    // follow from this order.
    tick(thumbs, a);
    tick(thumbs, b);
    EXPECT_EQ(*thumbs->selectedAssets(), QStringList({c, a, b}));
    EXPECT_EQ(thumbs->footerView()->countLabel()->badgeValue(), 3);
    // Thumbnails are read in the background; the screenshot would show unfinished cells without
    // this wait.
    ASSERT_TRUE(falen::test::thumbnailsRead(thumbs));
    screenshot(QStringLiteral("image-picker-grid.png"));

    QTest::mouseClick(thumbs->footerView()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(widths(delivered), QList<int>({202, 200, 201}));
    EXPECT_FALSE(pickerOpenAtDelivery);
    // The finish block must run once per confirmation, not once per picture.
    EXPECT_EQ(deliveries, 1);
}

// A file of the album that cannot be read is marked as such in the grid; ticked with others, it
// is left out of what is delivered and the parent is told so.
TEST_F(QEVImagePickerScreensTest, AnUnreadablePictureIsMarkedAndItsLeavingOutSaid)
{
    const QStringList paths = makeAlbum(2);
    const QString broken = folder(QStringLiteral("album")) + QStringLiteral("/broken.png");
    {
        // The inner block closes the file at its end, so the text is on disk before the picker
        // reads the folder.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    }
    QEVImagePickerThumbController* thumbs = openPicker();
    ASSERT_NE(thumbs, nullptr);
    // The listing goes by the file and not by its contents, so the broken picture still takes a
    // place in the album. It is recognised only when its thumbnail is read.
    ASSERT_TRUE(thumbs->assets().contains(broken));
    ASSERT_TRUE(falen::test::thumbnailsRead(thumbs));
    QEVImagePickerThumbCell* brokenCell = cellFor(thumbs, broken);
    ASSERT_NE(brokenCell, nullptr);
    // The mark is set after a failed read that runs in the background, hence the wait instead of a
    // direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return brokenCell->isUnreadable(); }, 5000));
    // The placeholder is compared as pixels at the cell's own size, because two pixmaps cannot be
    // compared directly.
    EXPECT_EQ(brokenCell->imageView()->image().toImage(),
              QEVImagePickerStyle::unreadableThumbnail(
                  QEVImagePickerThumbCell::sizeForCell().toSize())
                  .toImage());
    EXPECT_FALSE(cellFor(thumbs, paths.first())->isUnreadable());
    screenshot(QStringLiteral("image-picker-unreadable.png"));

    tick(thumbs, paths.first());
    tick(thumbs, broken);
    QTest::mouseClick(thumbs->footerView()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForDelivery());
    // Only the readable picture 0, which is 200 wide, is delivered. The failure of one file does
    // not hold back the others.
    EXPECT_EQ(widths(delivered), QList<int>({200}));
    const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
    // One alert covers the whole batch and names the number of pictures left out, here 1.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.at(0)->message(), QEVImagePickerStyle::leftOutText(1));
    alerts.at(0)->dismissWithClickedButtonIndex(0);
    falen::test::flushDeletes();
}

// The three cases cover a picker without a limit block, one whose block suppresses the alert, and
// one whose block leaves the alert to the picker.
TEST_F(QEVImagePickerScreensTest, TicksBeyondTheLimitAreUndone)
{
    // Twelve pictures are enough for the largest case, which clicks ten, and few enough for all
    // the clicked cells to be visible.
    const QStringList paths = makeAlbum(12);
    const struct {
        int limit;
        bool blockClearsFlag;
        bool useBlock;
    } cases[] = {{9, false, false}, {9, true, true}, {2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        int blockCalls = 0;
        QEVImagePickerController::SeletedLimitBlock limit;
        if (c.useBlock) {
            // The block receives the limit and a flag that is already true. Clearing the flag
            // through the pointer suppresses the built-in alert; leaving it alone keeps it.
            limit = [&blockCalls, &c](int max, bool* showAlert) {
                ++blockCalls;
                EXPECT_EQ(max, c.limit);
                EXPECT_TRUE(*showAlert);
                if (c.blockClearsFlag)
                    *showAlert = false;
            };
        }
        QEVImagePickerThumbController* thumbs = openPicker(c.limit, limit);
        ASSERT_NE(thumbs, nullptr);
        // The loop includes the limit itself, so it clicks one picture too many: with a limit of 9
        // it clicks pictures 0 to 9, and the tenth click is the one undone.
        for (int i = 0; i <= c.limit; ++i)
            tick(thumbs, paths.at(i));
        EXPECT_EQ(thumbs->selectedAssets()->size(), c.limit);
        // The refused cell must lose its tick as well, otherwise the grid would show more ticks
        // than the selection and the badge count.
        EXPECT_FALSE(cellFor(thumbs, paths.at(c.limit))->isChecked());
        EXPECT_EQ(thumbs->footerView()->countLabel()->badgeValue(), c.limit);
        EXPECT_EQ(blockCalls, c.useBlock ? 1 : 0);
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        if (c.blockClearsFlag) {
            EXPECT_TRUE(alerts.isEmpty());
        } else {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.at(0)->title(), QEVImagePickerStyle::maxSeleteAlertTitle(c.limit));
            EXPECT_EQ(alerts.at(0)->buttonTitles(), QStringList({QStringLiteral("我知道了")}));
            alerts.at(0)->dismissWithClickedButtonIndex(0);
        }
        // Each case needs a new facade with its own limit, so the open one is cancelled, its
        // closing animation run and its objects deleted first.
        thumbs->cancel();
        ManualAnimations::runPending();
        falen::test::flushDeletes();
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
    }
    // Cancelling delivers nothing, even though pictures were ticked in each of the three cases.
    EXPECT_EQ(deliveries, 0);
}

TEST_F(QEVImagePickerScreensTest, UntickingInThePreviewShowsInTheGrid)
{
    // More rows than the screen holds: the grid comes back scrolled to its end.
    const QStringList paths = makeAlbum(40);
    QEVImagePickerThumbController* thumbs = openPicker();
    ASSERT_NE(thumbs, nullptr);
    EXPECT_TRUE(falen::test::showsPictureWhole(thumbs, paths.last(), pictureColour(39)));
    // With four cells in a row these pictures lie in the last two rows, 8 and 9 counted from 0.
    // The grid opens at its end, so their cells can be clicked without scrolling.
    for (int i : {33, 35, 37})
        tick(thumbs, paths.at(i));
    QTest::mouseClick(thumbs->footerView()->previewButton(), Qt::LeftButton);
    ManualAnimations::runPending();
    QEVImagePickerPreviewController* pager = preview();
    ASSERT_NE(pager, nullptr);
    EXPECT_TRUE(stack()->isNavigationBarHidden());
    // The preview button shows the ticked pictures only, so page 0 is picture 33. A preview opened
    // from a single picture pages through the whole album instead.
    EXPECT_EQ(pager->assets(), QStringList({paths.at(33), paths.at(35), paths.at(37)}));
    EXPECT_EQ(pager->currentIndex(), 0);
    EXPECT_TRUE(pager->headerView()->checkButton()->isSelected());
    // The page view may not exist yet and its picture is read in the background, so both are
    // checked on every poll.
    ASSERT_TRUE(QTest::qWaitFor([pager] {
        return pager->photoViewAt(0) && !pager->photoViewAt(0)->imageView()->image().isNull();
    }, 5000));
    screenshot(QStringLiteral("image-picker-preview.png"));

    // The tick of page 0 off: the page stays, the badge drops to 2.
    QTest::mouseClick(pager->headerView()->checkButton(), Qt::LeftButton);
    EXPECT_FALSE(pager->headerView()->checkButton()->isSelected());
    // The unticked picture stays among the pages and can be ticked again; only the selection
    // shrinks from 3 to 2.
    EXPECT_EQ(pager->footerView()->countLabel()->badgeValue(), 2);
    // The grid's selection changes while the preview is still open, so nothing has to be handed
    // back when it closes.
    EXPECT_EQ(*thumbs->selectedAssets(), QStringList({paths.at(35), paths.at(37)}));

    QTest::mouseClick(pager->headerView()->backButton(), Qt::LeftButton);
    ManualAnimations::runPending();
    // This deletes the popped preview, so pager must not be used from here on.
    falen::test::flushDeletes();
    // It has to be the same grid object as before, which keeps thumbs valid for the checks that
    // follow.
    ASSERT_EQ(grid(), thumbs);
    EXPECT_FALSE(stack()->isNavigationBarHidden());
    EXPECT_FALSE(cellFor(thumbs, paths.at(33))->isChecked());
    EXPECT_TRUE(cellFor(thumbs, paths.at(35))->isChecked());
    EXPECT_EQ(thumbs->footerView()->countLabel()->badgeValue(), 2);
    // Once the bar is back over it, the grid still ends at the newest picture.
    EXPECT_TRUE(falen::test::showsPictureWhole(thumbs, paths.last(), pictureColour(39)));

    // Unticking the rest turns both buttons off and hides the badge.
    tick(thumbs, paths.at(35));
    // Both pictures are still ticked from before, so these clicks take the last ticks away and the
    // selection becomes empty.
    tick(thumbs, paths.at(37));
    EXPECT_FALSE(thumbs->footerView()->previewButton()->isEnabled());
    EXPECT_FALSE(thumbs->footerView()->confirmButton()->isEnabled());
    EXPECT_TRUE(thumbs->footerView()->countLabel()->isHidden());
}

TEST_F(QEVImagePickerScreensTest, PreviewStartsAtTheTappedPictureAndTogglesItsBars)
{
    const QStringList paths = makeAlbum(40);
    QEVImagePickerThumbController* thumbs = openPicker();
    ASSERT_NE(thumbs, nullptr);
    // The preview is opened by index because picture 4 is scrolled out of view in a grid that
    // stands at its end.
    thumbs->previewPhotosWithIndex(4);
    ManualAnimations::runPending();
    QEVImagePickerPreviewController* pager = preview();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->currentIndex(), 4);
    QEVPagingScrollView* scroll = pager->scrollView();
    const qreal slot = scroll->width();
    // Each page takes the window's width plus a gap of 20, so page n rests at offset n × slot.
    EXPECT_EQ(slot, QEVWindow::kWidth + 20);
    // Lists the page numbers that the scroll view currently holds as visible, read off the page
    // views themselves.
    auto indexes = [scroll] {
        QList<int> list;
        for (QEVZoomingPageView* page : scroll->visiblePages())
            list << QEVPagingScrollView::indexOf(page);
        return list;
    };
    EXPECT_EQ(indexes(), QList<int>({4}));
    scroll->setContentOffset(QPointF(4 * slot + 20, 0));
    EXPECT_EQ(indexes(), QList<int>({4}));
    // The neighbour joins only once the offset has passed the gap of 20: at 20 page 4 is still
    // alone, at 21 page 5 is added. Likewise page 3 is there at 21 before the resting place.
    scroll->setContentOffset(QPointF(4 * slot + 21, 0));
    EXPECT_EQ(indexes(), QList<int>({4, 5}));
    scroll->setContentOffset(QPointF(4 * slot - 21, 0));
    EXPECT_EQ(indexes(), QList<int>({3, 4}));
    // The scroll view goes back to rest on page 4, so that the taps below meet that page alone.
    scroll->setContentOffset(QPointF(4 * slot, 0));

    // A single tap hides both bars, another shows them.
    QEVImagePickerPhotoView* page = pager->photoViewAt(4);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->maximumZoomScale(), 1.5);
    QTest::mouseClick(page, Qt::LeftButton, {}, page->rect().center());
    ManualAnimations::runPending();
    EXPECT_TRUE(pager->headerView()->isHidden());
    EXPECT_TRUE(pager->footerView()->isHidden());
    // A second click within the double-click interval would count as a double tap, not as a new
    // single tap, so the test waits until the interval is over.
    QTest::qWait(QApplication::doubleClickInterval() + 10);
    QTest::mouseClick(page, Qt::LeftButton, {}, page->rect().center());
    ManualAnimations::runPending();
    EXPECT_FALSE(pager->headerView()->isHidden());
    EXPECT_FALSE(pager->footerView()->isHidden());
}

// The root holds no pictures of its own here, so it gives no album and the list has just the two
// folders.
TEST_F(QEVImagePickerScreensTest, AlbumListShowsEveryAlbumWithItsCount)
{
    makeAlbum(3, QStringLiteral("children"));
    makeAlbum(5, QStringLiteral("trip"));
    QEVImagePickerThumbController* thumbs = openPicker();
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->title(), QStringLiteral("trip"));
    // The album list lies beneath the grid in the same stack, so popping the grid is enough to
    // reach it.
    stack()->popViewController(false);
    ManualAnimations::runPending();
    auto* albums = qobject_cast<QEVImagePickerAlbumsController*>(stack()->topViewController());
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(albums->title(), QStringLiteral("照片"));
    EXPECT_EQ(stack()->navigationBar()->title(), QStringLiteral("照片"));
    ASSERT_EQ(albums->table()->numberOfRowsInSection(0), 2);
    // Rows keep the order of the library, not the order of size: the album with 3 pictures comes
    // first here although the one with 5 was opened.
    auto* first = qobject_cast<QEVImageGroupCell*>(albums->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->titleLabel()->text(), QStringLiteral("children (3)"));
    screenshot(QStringLiteral("image-picker-albums.png"));
}

// The list of albums is read anew at every opening, not taken from what the last opening read:
// an album whose folder went in a way no watch reported (here the library simply stops listing
// it) is not offered.
TEST_F(QEVImagePickerScreensTest, EveryOpeningReadsTheAlbumsAgain)
{
    // With the recording platform the list of albums is set by hand, so the test decides what the
    // library reports, whatever lies on the disk.
    QEVRecordingPlatform platform;
    const QStringList trip = makeAlbum(5, QStringLiteral("trip"));
    const QStringList children = makeAlbum(3, QStringLiteral("children"));
    platform.photoLibrary->albumList = {
        {QStringLiteral("trip"), folder(QStringLiteral("trip")), trip},
        {QStringLiteral("children"), folder(QStringLiteral("children")), children}};
    QEVImagePickerThumbController* thumbs = openPicker();
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->title(), QStringLiteral("trip"));
    presenter->presentedViewController()->dismissViewController(false);
    ManualAnimations::runPending();
    // The first picker must be gone completely before the second opening, or thumbs and the
    // presented controller could still be those of the first.
    falen::test::flushDeletes();
    ASSERT_EQ(presenter->presentedViewController(), nullptr);

    // The trip folder and its files stay on disk. Had the list of the first opening been kept,
    // trip would win again with 5 pictures against 3.
    platform.photoLibrary->albumList = {
        {QStringLiteral("children"), folder(QStringLiteral("children")), children}};
    thumbs = openPicker();
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->title(), QStringLiteral("children"));
    stack()->popViewController(false);
    ManualAnimations::runPending();
    auto* albums = qobject_cast<QEVImagePickerAlbumsController*>(stack()->topViewController());
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(albums->table()->numberOfRowsInSection(0), 1);
}

TEST_F(QEVImagePickerScreensTest, RefusedAccessAndUnknownSourcesOpenNothing)
{
    QEVRecordingPlatform platform;
    makeAlbum(2);
    // The library is present, so it is the denied status and not a missing library that stops the
    // picker.
    platform.photoLibrary->available = true;
    // Sources 0 and 1 both read from the album and must give the same refusal with the album's
    // message.
    for (int source : {0, 1}) {
        platform.photoLibrary->status = QEVAuthorizationStatus::Denied;
        auto picker = std::make_unique<QEVImagePickerController>();
        picker->sourceType = source;
        picker->selectedFinishBlock = [this](const QList<QImage>&) { ++deliveries; };
        QEVImagePickerController::presentImagePickerInViewController(std::move(picker), presenter);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
        ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
        EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->message(),
            QEVImagePickerManager::albumUnAuthorizedMessage());
        QEVAlertView::visibleAlerts().at(0)->dismissWithClickedButtonIndex(0);
        falen::test::flushDeletes();
    }

    // A QPointer turns null when its object is deleted, so it can tell later whether the facade
    // from the loop was released.
    QPointer<QEVImagePickerController> previous = QEVImagePickerController::instance();
    auto picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = 5;
    picker->selectedFinishBlock = [this](const QList<QImage>&) { ++deliveries; };
    // The call takes ownership and returns a plain pointer to the facade it keeps, which is
    // compared with instance() below.
    QEVImagePickerController* kept =
        QEVImagePickerController::presentImagePickerInViewController(std::move(picker), presenter);
    QCoreApplication::processEvents();
    // Deletions may be deferred to the event loop, so they are carried out before the old facade
    // is checked.
    falen::test::flushDeletes();
    // The new facade is kept, the one before released.
    EXPECT_EQ(QEVImagePickerController::instance(), kept);
    EXPECT_TRUE(previous.isNull());
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
    // An unknown source must not fall through to the camera either.
    EXPECT_EQ(platform.camera->shotsRequested, 0);
    EXPECT_EQ(deliveries, 0);
}

// The steps share one delivery counter: the two unreadable files leave it at 0, the edited picture
// makes it 1 and the camera picture 2.
TEST_F(QEVImagePickerScreensTest, SinglePictureSourcesDeliverScaledOrEditedPictures)
{
    const QString file = writePicture(root.path(), QStringLiteral("wide.png"), {300, 200}, 0);
    const QString broken = QDir(root.path()).filePath(QStringLiteral("broken.jpg"));
    {
        QFile garbage(broken);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a picture");
    }
    // Wider than any picture the client decodes.
    const QString huge =
        writePicture(root.path(), QStringLiteral("huge.png"), {Utils::kMaxImageSide + 1, 10}, 0);
    falen::test::WindowPointer finger(window.get());

    // Source 1 is the album picker for one picture; one that cannot be read is said so.
    for (const QString& unreadable : {broken, huge}) {
        // Both files take the same path: the picker closes, one alert appears and the finish block
        // is not called. A file that is not a picture and one that is too wide look alike to the
        // user.
        auto picker = std::make_unique<QEVImagePickerController>();
        picker->sourceType = 1;
        picker->selectedFinishBlock = [this](const QList<QImage>&) { ++deliveries; };
        QEVImagePickerController::presentImagePickerInViewController(std::move(picker), presenter);
        ASSERT_TRUE(falen::test::pickPicture(presenter, unreadable)) << qPrintable(unreadable);
        ASSERT_TRUE(QTest::qWaitFor([] {
            ManualAnimations::runPending();
            return !QEVAlertView::visibleAlerts().isEmpty();
        }, 5000)) << qPrintable(unreadable);
        EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->message(),
            QStringLiteral("无法读取这张图片"));
        QEVAlertView::visibleAlerts().at(0)->dismissWithClickedButtonIndex(0);
        falen::test::flushDeletes();
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
        EXPECT_EQ(deliveries, 0);
    }

    // With editing: the square under the frame is delivered once the editor closed.
    auto picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = 1;
    picker->allowsEditing = true;
    picker->selectedFinishBlock = [this](const QList<QImage>& images) {
        delivered = images;
        ++deliveries;
        pickerOpenAtDelivery = presenter->presentedViewController() != nullptr;
    };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), presenter);
    ASSERT_TRUE(falen::test::pickPicture(presenter, file));
    QEVImageSquareEditController* editor = nullptr;
    // The editor is presented once the picker has closed, so pending animations are run on each
    // poll and editor is set by the condition itself.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ManualAnimations::runPending();
        editor = qobject_cast<QEVImageSquareEditController*>(presenter->presentedViewController());
        return editor != nullptr;
    }, 5000));
    screenshot(QStringLiteral("image-picker-square-editor.png"));
    QPushButton* choose = nullptr;
    // The button is found by its caption among all descendants of the editor, so a change of that
    // text has to be made here too.
    for (QPushButton* button : editor->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("选取"))
            choose = button;
    }
    ASSERT_NE(choose, nullptr);
    finger.tap(choose);
    ASSERT_TRUE(waitForDelivery());
    ASSERT_EQ(delivered.size(), 1);
    // The 300 × 200 picture starts centred under the square frame, which covers its middle 200 ×
    // 200. That is above the minimum of 160, so it is not scaled further.
    EXPECT_EQ(delivered.at(0).size(), QSize(200, 200));
    EXPECT_FALSE(pickerOpenAtDelivery);

    // Source 2 without a camera (the headless stand-in) tells so and opens nothing.
    picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = 2;
    picker->selectedFinishBlock = [this](const QList<QImage>&) { ++deliveries; };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), presenter);
    // No events are processed before this check: the alert has to be there as soon as the call
    // returns.
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->title(), QStringLiteral("提示!"));
    EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->message(), QStringLiteral("该设备不支持拍照功能!"));
    QEVAlertView::visibleAlerts().at(0)->dismissWithClickedButtonIndex(0);
    falen::test::flushDeletes();

    // With a camera, its picture comes through the size rule: 100 × 50 grows to 320 × 160.
    QEVRecordingPlatform platform;
    picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = 2;
    picker->selectedFinishBlock = [this](const QList<QImage>& images) {
        delivered = images;
        ++deliveries;
    };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), presenter);
    // The shot is requested through the event loop; finish() may be called only once a request is
    // pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.camera->pendingShots() == 1; }, 5000));
    QImage shot(100, 50, QImage::Format_RGB32);
    shot.fill(Qt::green);
    ASSERT_TRUE(platform.camera->finish(shot));
    // The edited picture was the first delivery, so a wait with the default count of 1 would
    // return at once and leave the old picture in delivered.
    ASSERT_TRUE(waitForDelivery(2));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.at(0).size(), QSize(320, 160));
}
