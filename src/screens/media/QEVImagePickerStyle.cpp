#include "screens/media/QEVImagePickerStyle.h"

#include "ui/QEVAlertView.h"
#include "ui/QEVImages.h"

QPixmap QEVImagePickerStyle::checkBtnImage()
{
    return QEVImages::named(QStringLiteral("QEVImagePicker.bundle/QEVPhotoThumbCheck"));
}

QPixmap QEVImagePickerStyle::checkBtnHLImage()
{
    return QEVImages::named(QStringLiteral("QEVImagePicker.bundle/QEVPhotoThumbCheckHL"));
}

QPixmap QEVImagePickerStyle::previewNavigationBackBtnImage()
{
    return QEVImages::named(QStringLiteral("QEVImagePicker.bundle/QEVImagePickerButtonBack"));
}

QString QEVImagePickerStyle::maxSeleteAlertTitle(int count)
{
    return QStringLiteral("你最多只能选择%1张照片").arg(count);
}

QEVAlertView* QEVImagePickerStyle::showMaxSeleteAlertWithCount(int count)
{
    auto* alert = new QEVAlertView(maxSeleteAlertTitle(count), QString(), QStringLiteral("我知道了"));
    alert->show();
    return alert;
}
