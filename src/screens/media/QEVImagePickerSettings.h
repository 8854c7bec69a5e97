#pragma once

#include "screens/media/QEVImagePickerController.h"

#include <QSizeF>

//! What the facade hands down to the album list and from there to the grid: each screen keeps
//! its own copy.
struct QEVImagePickerSettings {
    QEVImagePickerController::SelectedFinishBlock selectedFinishBlock;
    QEVImagePickerController::SeletedLimitBlock seletedLimitBlock;
    int maxImageCount = QEVImagePickerController::kDefaultMaxImageCount;
    QSizeF scaleAspectFitSize;
    QSizeF minScaleAspectFillSize{160, 160};
    qreal scale = 0;
};
