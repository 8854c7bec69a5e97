#pragma once

#include "screens/forum/QEVTopicCardView.h"

//! The card of a daily-performance entry: the good-performance icon and the whole entry text;
//! the card grows to fit the text and never gets lower than it was.
class QEVTopicPerformanceView : public QEVTopicCardView {
    Q_OBJECT
public:
    static constexpr qreal kMinimumHeight = 60;
    static constexpr qreal kFontSize = 15;
    //! The label's width in a card `cardWidth` wide.
    static qreal labelWidth(qreal cardWidth) { return cardWidth - 65; }
    //! The card's height for a text: the text's height at the label's width or `labelHeight`
    //! (the label's current height), whichever is larger, plus 10.
    static qreal heightFor(const QString& text, qreal cardWidth, qreal labelHeight,
                           const QEVTextMeasurer& measurer);

    explicit QEVTopicPerformanceView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    qint8 cardType() const override;

Q_SIGNALS:
    //! A long press began; the label carries the text shown.
    void didLoginPressPerformance(QLabel* label);

protected:
    void showTopic(const QEVForumTopic& topic) override;
    void reportLongPress() override { Q_EMIT didLoginPressPerformance(label()); }
};
