#pragma once

// Driving the image picker a screen presented, as the user does.
#include "screens/media/QEVImagePickerCheckButton.h"
#include "screens/media/QEVImagePickerThumbCell.h"
#include "screens/media/QEVImagePickerThumbController.h"
#include "ui/QEVCollectionView.h"
#include "ui/QEVNavigationViewController.h"

#include <QTest>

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
