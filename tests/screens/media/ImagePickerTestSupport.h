// What the image picker's screen tests share: a recording file chooser, a key window with a
// screen to present from, and driving a presented picker as the user does.
#pragma once

#include "ui/UiTestSupport.h"

#include "foundation/FalenConfig.h"
#include "screens/media/QEVImagePickerCheckButton.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerThumbCell.h"
#include "screens/media/QEVImagePickerThumbController.h"
#include "ui/QEVCollectionView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVViewController.h"
#include "ui/platform/QEVFileChooser.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

//! A file chooser that keeps each request until the test ends it with a path.
class RecordingFileChooser final : public QEVFileChooser {
public:
    void chooseFile(QWidget*, const QString& title, const QString&, Completion done) override
    {
        titles << title;
        pending.push_back(std::move(done));
    }
    //! Ends the oldest request with the path.
    bool finish(const QString& path)
    {
        if (pending.empty())
            return false;
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(path);
        return true;
    }
    QStringList titles;
    std::vector<Completion> pending;
};

//! A shown key window whose root is a plain screen to present pickers from, a temporary
//! pictures root, a fresh picker manager and the recording chooser in place of the file dialog.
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
        chooser = std::make_shared<RecordingFileChooser>();
        QEVFileChooser::setShared(chooser);
    }
    void TearDown() override
    {
        QEVFileChooser::setShared(nullptr);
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
    std::shared_ptr<RecordingFileChooser> chooser;
};

namespace falen::test {

//! The picture grid of the picker over `presenter` once its cells show, else null.
inline QEVImagePickerThumbController* presentedPickerGrid(QEVViewController* presenter,
                                                          int timeoutMs = 10000)
{
    QEVImagePickerThumbController* grid = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        const auto* stack =
            qobject_cast<QEVNavigationViewController*>(presenter->presentedViewController());
        grid = stack ? qobject_cast<QEVImagePickerThumbController*>(stack->topViewController())
                     : nullptr;
        return grid && !grid->collectionView()->visibleCells().isEmpty();
    }, timeoutMs);
    return shown ? grid : nullptr;
}

//! Taps the tick of the picture `asset`; false when no cell on screen shows it.
inline bool tickPicture(QEVImagePickerThumbController* grid, const QString& asset)
{
    for (QEVCollectionViewCell* cell : grid->collectionView()->visibleCells()) {
        auto* thumb = static_cast<QEVImagePickerThumbCell*>(cell);
        if (thumb->asset() == asset) {
            QTest::mouseClick(thumb->checkedButton(), Qt::LeftButton);
            return true;
        }
    }
    return false;
}

} // namespace falen::test
