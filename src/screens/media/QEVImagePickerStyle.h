#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

class QEVAlertView;

//! The look of the picker in one place: its button images, the colours of its bottom bar and
//! badge, and the alert of a tick beyond the limit.
class QEVImagePickerStyle {
public:
    QEVImagePickerStyle() = delete;

    static QPixmap checkBtnImage();
    static QPixmap checkBtnHLImage();
    static QPixmap previewNavigationBackBtnImage();
    //! No image: the chosen-picture preview's delete button goes without one.
    static QPixmap deleteBtnImage() { return {}; }
    static QColor badgeLabelColor() { return QColor(50, 137, 228); }
    static QColor finishBtnColor() { return QColor(50, 137, 228); }
    static QColor previewBtnColor() { return Qt::black; }
    static QColor previewBtnDisableColor() { return Qt::lightGray; }

    //! What a grid item shows for a picture file that cannot be read: a grey square that says so.
    static QPixmap unreadableThumbnail(const QSize& size);
    //! The note for picked pictures left out because their files cannot be read.
    static QString leftOutText(int count);

    //! "你最多只能选择<count>张照片" with the single button "我知道了".
    static QString maxSeleteAlertTitle(int count);
    static QEVAlertView* showMaxSeleteAlertWithCount(int count);
};
