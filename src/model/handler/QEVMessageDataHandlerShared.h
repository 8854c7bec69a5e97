#pragma once

// What the files of the message data handler share: the store, the conversation list's title
// widths and font, and the fitting of titles to them.

#include "foundation/Utils.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "store/QEVSQLiteHandler.h"

#include <QFont>
#include <QGuiApplication>

#include <algorithm>

namespace messagedata {

// Title widths of the conversation list, in points of the bold 15-point title font.
constexpr qreal kMultiTitleWidth = 98;
constexpr qreal kGroupNamesTitleWidth = 113;
constexpr qreal kGroupTitleWidth = 124;
constexpr qreal kContactTitleWidth = 175;
constexpr int kPageSize = 10;
constexpr int kMaxPinned = 3;

inline const QString kMoreSuffix = QStringLiteral("%1等");
inline const QString kGroupNameSeparator = QStringLiteral("、");

inline QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

//! Writes a conversation's unread count to its row; a conversation not yet stored has none.
inline void storeUnReadCount(const QEVTopic& topic) {
    if (topic.mTopicId != -1)
        store().updateTopicWithUnReadCount(topic.unReadMsg(), topic.mTopicId);
}

//! The conversation list's title font: the bold system font of size 15.
inline const QFont& titleFont() {
    static const QFont font = [] {
        QFont f = QGuiApplication::font();
        f.setPixelSize(15);
        f.setBold(true);
        return f;
    }();
    return font;
}

inline int titleIndent(const QString& title, qreal width) {
    return Utils::getIndentWithOriginString(title, titleFont(), float(width));
}

//! The title's first (length - n) characters.
inline QString cutTitle(const QString& title, int indent) {
    return title.left(std::max<qsizetype>(0, title.size() - indent));
}

//! "%@等" over the title's first (length - n) characters when it is n steps too wide.
inline QString fittedWithSuffix(const QString& title, qreal width) {
    const int indent = titleIndent(title, width);
    return indent > 0 ? kMoreSuffix.arg(cutTitle(title, indent)) : title;
}

} // namespace messagedata
