// What the image picker's screen tests share: a key window with a screen to present from, and
// driving a presented picker with a finger as the user does.
#pragma once

#include "ui/UiTestSupport.h"

#include "foundation/FalenConfig.h"
#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerCheckButton.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerThumbCell.h"
#include "screens/media/QEVImagePickerThumbController.h"
#include "screens/media/QEVImageSquareEditController.h"
#include "ui/QEVCollectionView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVViewController.h"
#include "support/WindowPointer.h"

#include <QColor>
#include <QDir>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

//! A shown key window whose root is a plain screen to present pickers from, a temporary
//! pictures root and a fresh picker manager.
class ImagePickerPresenterTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        ASSERT_TRUE(root.isValid());
        FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"), root.path());
        QEVImagePickerManager::resetForTesting();
        presenter = new QEVViewController();
        window->setRootViewController(presenter);
    }
    void TearDown() override
    {
        QEVImagePickerManager::resetForTesting();
        FalenConfig::resetForTesting();
        KeyWindowTest::TearDown();
    }
    //! The key window as a PNG in the build's screenshots folder.
    void screenshot(const QString& name)
    {
        const QString dir = falen::test::screenshotDirectory();
        EXPECT_TRUE(window->grab().toImage().save(dir + QLatin1Char('/') + name));
    }

    QTemporaryDir root;
    QEVViewController* presenter = nullptr;
};

namespace falen::test {

//! The picture grid of the picker over `presenter` once its cells show (the presentation run to
//! its end), else null.
inline QEVImagePickerThumbController* presentedPickerGrid(QEVViewController* presenter,
                                                          int timeoutMs = 10000)
{
    QEVImagePickerThumbController* grid = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        ManualAnimations::runPending();
        const auto* stack =
            qobject_cast<QEVNavigationViewController*>(presenter->presentedViewController());
        grid = stack ? qobject_cast<QEVImagePickerThumbController*>(stack->topViewController())
                     : nullptr;
        return grid && grid->collectionView()->isVisible()
            && !grid->collectionView()->visibleCells().isEmpty();
    }, timeoutMs);
    return shown ? grid : nullptr;
}

//! Waits until every cell the grid shows has its thumbnail; false when one does not come.
inline bool thumbnailsRead(QEVImagePickerThumbController* grid, int timeoutMs = 10000)
{
    return QTest::qWaitFor([grid] {
        for (QEVCollectionViewCell* cell : grid->collectionView()->visibleCells()) {
            if (static_cast<QEVImagePickerThumbCell*>(cell)->imageView()->image().isNull())
                return false;
        }
        return true;
    }, timeoutMs);
}

//! Taps the tick of the picture `asset`; false when no cell on screen shows it.
inline bool tickPicture(QEVImagePickerThumbController* grid, const QString& asset)
{
    for (QEVCollectionViewCell* cell : grid->collectionView()->visibleCells()) {
        auto* thumb = static_cast<QEVImagePickerThumbCell*>(cell);
        if (thumb->asset() == asset) {
            WindowPointer(grid).tap(thumb->checkedButton());
            return true;
        }
    }
    return false;
}

//! Whether a pixel shows `colour`, give or take what scaling a picture changes.
inline bool showsColour(const QColor& pixel, const QColor& colour)
{
    return std::abs(pixel.red() - colour.red()) <= 8
        && std::abs(pixel.green() - colour.green()) <= 8
        && std::abs(pixel.blue() - colour.blue()) <= 8;
}

//! Whether the window shows the thumbnail of `asset`, a picture of one `colour`, whole: its
//! cell inside the grid's part of the window and above the bar, and the window's pixels at three
//! of its corners of that colour (the tick stands in the fourth). Waits for the thumbnail.
inline ::testing::AssertionResult showsPictureWhole(QEVImagePickerThumbController* grid,
                                                    const QString& asset, const QColor& colour)
{
    QEVImagePickerThumbCell* cell = nullptr;
    for (QEVCollectionViewCell* visible : grid->collectionView()->visibleCells()) {
        auto* thumb = static_cast<QEVImagePickerThumbCell*>(visible);
        if (thumb->asset() == asset && thumb->isVisible())
            cell = thumb;
    }
    if (!cell)
        return ::testing::AssertionFailure() << "no cell shows " << qPrintable(asset);
    if (!QTest::qWaitFor([cell] { return !cell->imageView()->image().isNull(); }, 10000))
        return ::testing::AssertionFailure() << "no thumbnail of " << qPrintable(asset);
    QWidget* window = grid->window();
    const auto inWindow = [window](const QWidget* widget) {
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    const QRect shown = inWindow(cell);
    const QRect gridArea = inWindow(grid->collectionView());
    const QRect bar = inWindow(grid->footerView());
    if (!gridArea.contains(shown) || shown.bottom() >= bar.top())
        return ::testing::AssertionFailure()
            << "the cell at y " << shown.top() << ".." << shown.bottom()
            << " is outside the grid's " << gridArea.top() << ".." << gridArea.bottom()
            << " or under the bar at " << bar.top();
    const QImage screen = window->grab().toImage();
    const qreal ratio = screen.devicePixelRatio();
    for (const QPoint corner : {shown.topLeft() + QPoint(4, 4), shown.bottomLeft() + QPoint(4, -4),
                                shown.bottomRight() + QPoint(-4, -4)}) {
        const QColor pixel = screen.pixelColor(int(corner.x() * ratio), int(corner.y() * ratio));
        if (!showsColour(pixel, colour))
            return ::testing::AssertionFailure()
                << "the window shows " << qPrintable(pixel.name()) << " at (" << corner.x() << ", "
                << corner.y() << "), not the picture's " << qPrintable(colour.name());
    }
    return ::testing::AssertionSuccess();
}

//! Picks the picture `asset` with a finger from the picker over `presenter`: its tick, then
//! "完成". False when the picker or the picture does not show.
inline bool pickPicture(QEVViewController* presenter, const QString& asset)
{
    QEVImagePickerThumbController* grid = presentedPickerGrid(presenter);
    if (!grid || !tickPicture(grid, asset))
        return false;
    WindowPointer(grid).tap(grid->footerView()->confirmButton());
    return true;
}

//! Once the square editor shows over `presenter`, a finger on its "选取". False when it does not
//! show.
inline bool chooseSquare(QEVViewController* presenter, int timeoutMs = 10000)
{
    QEVImageSquareEditController* editor = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        ManualAnimations::runPending();
        editor = qobject_cast<QEVImageSquareEditController*>(presenter->presentedViewController());
        return editor != nullptr;
    }, timeoutMs);
    if (!shown)
        return false;
    for (QPushButton* button : editor->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("选取")) {
            WindowPointer(editor).tap(button);
            return true;
        }
    }
    return false;
}

} // namespace falen::test
