// The chosen-picture preview: position in the title, deleting from the caller's list, popping
// after the last picture, and the navigation bar's fade.
#include "../../ui/UiTestSupport.h"

#include "screens/media/QEVImagePickerPhotoView.h"
#include "screens/media/QEVSelectedImagePreviewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVPagingScrollView.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QTest>

using falen::test::KeyWindowTest;

namespace {

// The order matters, because a page is recognised by its colour: index 0 is red, 1 green, 2 blue
// and 3 yellow.
const QList<QColor> kColours = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// Each test starts with four one-coloured pictures and a navigation stack holding only `root`. The
// picture list is shared with the preview through a `shared_ptr`, so a deletion made in the
// preview shows up directly in `pictures`, while `changes` counts the preview's callbacks.
class SelectedImagePreviewTest : public KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        for (const QColor& colour : kColours) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(colour);
            *pictures << image;
        }
        root = new QEVViewController();
        navigation = new QEVNavigationViewController(root);
        window->setRootViewController(navigation);
        QCoreApplication::processEvents();
    }
    // Hands over the list, the index and the callback before the push, so the preview has them all
    // by the time it is shown. The push is not animated and pending events are run, so callers can
    // inspect the page at once.
    QEVSelectedImagePreviewController* open(int index)
    {
        auto* preview = new QEVSelectedImagePreviewController();
        preview->setSelectedImages(pictures);
        preview->setCurrentIndex(index);
        preview->imageDidChangeBlock = [this] { ++changes; };
        navigation->pushViewController(preview, false);
        QCoreApplication::processEvents();
        return preview;
    }
    //! The colour of the picture on the page in view.
    static QColor shown(QEVSelectedImagePreviewController* preview)
    {
        // The cast is unchecked and relies on the pages being photo views. With no page at that
        // index the result is an invalid colour, which equals none of the four, so the comparison
        // fails instead of crashing.
        auto* page = static_cast<QEVImagePickerPhotoView*>(
            preview->scrollView()->visiblePage(preview->currentIndex()));
        return page ? page->imageView()->image().toImage().pixelColor(5, 5) : QColor();
    }
    //! Taps the bar's delete button and answers the sheet with `index`.
    static void deleteShown(QEVSelectedImagePreviewController* preview, int index)
    {
        emit preview->navigationRightItem()->triggered();
        const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
        // A failed ASSERT returns from this helper only, so `first()` is not reached on an empty
        // list, but the calling test carries on.
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets.first()->title(), QStringLiteral("要删除这张照片吗？"));
        // Button 0 confirms the deletion and button 1 cancels, as the calls below rely on.
        QTest::mouseClick(sheets.first()->buttonAt(index), Qt::LeftButton);
        QCoreApplication::processEvents();
        falen::test::flushDeletes();
    }

    std::shared_ptr<QList<QImage>> pictures = std::make_shared<QList<QImage>>();
    QEVViewController* root = nullptr;
    QEVNavigationViewController* navigation = nullptr;
    int changes = 0;
};

TEST_F(SelectedImagePreviewTest, DeletingThinsTheCallersListAndTheLastPicturePops)
{
    QEVSelectedImagePreviewController* preview = open(2);
    EXPECT_EQ(preview->title(), QStringLiteral("3/4"));
    EXPECT_EQ(shown(preview), QColor(Qt::blue));
    window->grab().save(falen::test::screenshotDirectory()
                        + QStringLiteral("/selected-image-preview.png"));

    // Cancel changes nothing.
    deleteShown(preview, 1);
    EXPECT_EQ(pictures->size(), 4);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(preview->title(), QStringLiteral("3/4"));

    // Paging back to the second, then deleting it: the third moves into view as 2/3.
    preview->scrollView()->setContentOffset(QPointF(preview->scrollView()->width(), 0));
    // An offset of one page width is index 1, hence "2/4". No events are run in between, so the
    // title has to follow the offset immediately.
    EXPECT_EQ(preview->title(), QStringLiteral("2/4"));
    deleteShown(preview, 0);
    EXPECT_EQ(pictures->size(), 3);
    EXPECT_EQ(changes, 1);
    // Removing green leaves red, blue, yellow. The index stays 1, which is now blue, and the title
    // counts three.
    EXPECT_EQ(preview->title(), QStringLiteral("2/3"));
    EXPECT_EQ(shown(preview), QColor(Qt::blue));

    // Deleting the last page moves to the new last one.
    preview->scrollView()->setContentOffset(QPointF(2 * preview->scrollView()->width(), 0));
    deleteShown(preview, 0);
    // Two page widths showed yellow at index 2. With only red and blue left that index is past the
    // end, so it drops to 1.
    EXPECT_EQ(preview->currentIndex(), 1);
    EXPECT_EQ(preview->title(), QStringLiteral("2/2"));
    EXPECT_EQ(shown(preview), QColor(Qt::blue));

    deleteShown(preview, 0);
    EXPECT_EQ(preview->title(), QStringLiteral("1/1"));
    // One picture is left, so the preview is still on the stack above `root`; only the next
    // deletion pops it.
    EXPECT_EQ(navigation->viewControllers().size(), 2);
    deleteShown(preview, 0);
    EXPECT_TRUE(pictures->isEmpty());
    // Four confirmed deletions; the cancelled one is not counted.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(navigation->viewControllers(), QList<QEVViewController*>{root});
}

TEST_F(SelectedImagePreviewTest, TapFadesTheBarAndLeavingShowsItAgain)
{
    QEVSelectedImagePreviewController* preview = open(0);
    QWidget* bar = navigation->navigationBar();
    // A missing or disabled effect counts as fully opaque, so the checks hold whether the bar is
    // restored by setting opacity to 1 or by dropping the effect.
    const auto opacity = [bar] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    };
    preview->toggleChrome();
    EXPECT_TRUE(preview->isHidenNavigationBar());
    EXPECT_EQ(opacity(), 0.0);
    // The faded bar is transparent but still a visible widget, so hiding it with `hide()` would
    // fail here.
    EXPECT_TRUE(bar->isVisible());
    preview->toggleChrome();
    EXPECT_EQ(opacity(), 1.0);

    // Fades the bar once more, so that the pop starts from opacity 0. Without this the last check
    // would pass on a bar that was already showing.
    preview->toggleChrome();
    navigation->popViewController(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(opacity(), 1.0);
}

} // namespace
