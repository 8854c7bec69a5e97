/*
 * Supplies the picker's button images, its placeholder thumbnail and its message texts, and shows
 * the limit alert.
 */
#include "screens/media/QEVImagePickerStyle.h"

#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"

#include <QPainter>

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

QPixmap QEVImagePickerStyle::unreadableThumbnail(const QSize& size)
{
    // At least one pixel each way, because a painter cannot work on an empty pixmap: 0 by 40
    // becomes 1 by 40. The fill must follow, as a new pixmap's content is undefined.
    QPixmap mark(size.expandedTo(QSize(1, 1)));
    mark.fill(QColor(225, 225, 225));
    QPainter painter(&mark);
    painter.setPen(QColor(130, 130, 130));
    painter.setFont(QEVAppStyle::systemFont(13));
    painter.drawText(mark.rect(), Qt::AlignCenter, QStringLiteral("无法读取"));
    return mark;
}

QString QEVImagePickerStyle::leftOutText(int count)
{
    return QStringLiteral("有%1张图片无法读取，已略过").arg(count);
}

QString QEVImagePickerStyle::maxSeleteAlertTitle(int count)
{
    return QStringLiteral("你最多只能选择%1张照片").arg(count);
}

QEVAlertView* QEVImagePickerStyle::showMaxSeleteAlertWithCount(int count)
{
    auto* alert = new QEVAlertView(maxSeleteAlertTitle(count), QString(), QStringLiteral("我知道了"));
    // Shown before it is returned, so the caller need not call show() itself.
    alert->show();
    return alert;
}
