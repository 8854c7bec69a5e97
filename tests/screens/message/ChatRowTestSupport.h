#pragma once

// Fixtures of the message-row tests: text metrics with round numbers and messages in a line.
#include "foundation/QEVTextMeasurer.h"
#include "model/entity/QEVChatTypes.h"
#include "model/entity/QEVMessage.h"

#include <QFont>
#include <QStringList>

#include <cmath>
#include <memory>

namespace falen::test {

//! Every character is half the font's pixel size wide, a line is 1.2 × the pixel size high
//! (17 for 14-point text); lines break at the width, and at line feeds.
class FixedTextMetrics final : public QEVTextMeasurer {
public:
    QSizeF boundingSize(const QString& text, const QFont& font,
                        const QSizeF& maxSize) const override
    {
        const qreal advance = font.pixelSize() / 2.0;
        const int perLine = qMax(1, int(maxSize.width() / advance));
        qreal widest = 0;
        int lines = 0;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            const int count = int(paragraph.size());
            lines += qMax(1, (count + perLine - 1) / perLine);
            widest = qMax(widest, qMin(count, perLine) * advance);
        }
        return QSizeF(widest, lines * lineHeight(font));
    }
    qreal lineHeight(const QFont& font) const override { return std::round(font.pixelSize() * 1.2); }
};

inline QEVMessagePtr chatMessage(quint64 type, qint64 sender, const QString& content = {})
{
    auto message = std::make_shared<QEVMessage>();
    message->mType = type;
    message->mSenderId = sender;
    message->mContent = content;
    return message;
}

inline void addReceivers(QEVMessage& message, const QList<qint64>& states, qint64 firstId = 3001)
{
    for (qint64 state : states) {
        QEVMessageRecevier receiver;
        receiver.receiverId = firstId++;
        receiver.msgState = state;
        message.mReceivers.append(receiver);
    }
}

} // namespace falen::test
