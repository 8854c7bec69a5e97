#pragma once

#include <QRectF>
#include <QString>

class QEVMessage;

//! Which of the three tips rows: a class notice or homework, a received performance note, or a
//! sent performance note (the teacher's whole sentence).
enum class QEVTipsRowKind { Notice, ParentPerformance, TeacherPerformance };

//! Frames of one tips row of a given width, in the row's coordinates. Empty rectangles for the
//! parts a kind does not have (the sender row has no avatar and no name).
struct QEVTipsRowFrames {
    QRectF avatar;
    QRectF name;
    QRectF time;
    QRectF panel;
    QRectF icon;
    QRectF text;
    qreal height = 0;
};

//! The row's frames for its sender name and its text at `width`; the height follows the text
//! (plus the 1-point separator). Sizes come from the text measurer.
QEVTipsRowFrames tipsRowFrames(QEVTipsRowKind kind, qreal width, const QString& name,
                               const QString& text);

//! What a long press copies: the text after the first ASCII ":", or all of it without one (a
//! full-width "：" does not count).
QString tipsCopyText(const QString& text);
//! The text a row shows: for performance notes (session types 30-39) the named member of their
//! JSON content ("content" for the receiver, "contentSpelled" for the sender), empty when the
//! content is no JSON object or lacks it; every other tip its raw text.
QString tipsRowText(const QEVMessage& tip, QEVTipsRowKind kind);
//! "PerformanceIconGood" for a red flower (31), "PerformanceIconBad" for anything else.
QString performanceIconName(qint8 sessionType);
