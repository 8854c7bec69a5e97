#pragma once

#include "screens/media/QEVImagePickerController.h"

#include <QSizeF>
#include <QStringList>

#include <functional>

//! What the facade hands down to the album list and from there to the grid: each screen keeps
//! its own copy.
struct QEVImagePickerSettings {
    QEVImagePickerController::SelectedFinishBlock selectedFinishBlock;
    QEVImagePickerController::SeletedLimitBlock seletedLimitBlock;
    int maxImageCount = QEVImagePickerController::kDefaultMaxImageCount;
    QSizeF scaleAspectFitSize;
    QSizeF minScaleAspectFillSize{160, 160};
    qreal scale = 0;
    //! When set, "完成" hands over the ticked files themselves, unread and unscaled, instead of
    //! the pictures (the single-picture album, whose caller wants the original).
    std::function<void(const QStringList& assets)> pickedAssetsBlock;
};
