#pragma once

#include <QObject>
#include <QRectF>

//! Where an on-screen keyboard will be and how it moves there.
struct QEVKeyboardInfo {
    //! End frame in screen coordinates.
    QRectF endFrame;
    double animationDuration = 0.25;
    int animationCurve = 7;
};

//! The keyboard's will-show and will-hide events. Whatever drives an on-screen keyboard posts
//! them here (tests post them directly); screens connect to the signals.
class QEVKeyboardEvents : public QObject {
    Q_OBJECT
public:
    static QEVKeyboardEvents* instance();

    void postWillShow(const QEVKeyboardInfo& info) { Q_EMIT keyboardWillShow(info); }
    void postWillHide(const QEVKeyboardInfo& info) { Q_EMIT keyboardWillHide(info); }

Q_SIGNALS:
    void keyboardWillShow(const QEVKeyboardInfo& info);
    void keyboardWillHide(const QEVKeyboardInfo& info);

private:
    using QObject::QObject;
};
