#include "foundation/QEVTextMeasurer.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

class QtTextMeasurer final : public QEVTextMeasurer {
public:
    QSizeF boundingSize(const QString& text, const QFont& font,
                        const QSizeF& maxSize) const override
    {
        const QFontMetricsF metrics(font);
        const QRectF bounds(0, 0, qMin(maxSize.width(), kQEVUnboundedTextWidth),
                            qMin(maxSize.height(), kQEVUnboundedTextWidth));
        return metrics.boundingRect(bounds, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
            .size();
    }
    qreal lineHeight(const QFont& font) const override { return QFontMetricsF(font).lineSpacing(); }
};

std::shared_ptr<QEVTextMeasurer>& injected()
{
    static std::shared_ptr<QEVTextMeasurer> measurer;
    return measurer;
}

qreal roundedUp(qreal side)
{
    return std::ceil(float(side));
}

} // namespace

const QEVTextMeasurer& QEVTextMeasurer::instance()
{
    static const QtTextMeasurer qt;
    const auto& measurer = injected();
    return measurer ? *measurer : static_cast<const QEVTextMeasurer&>(qt);
}

void QEVTextMeasurer::setInstanceForTesting(std::shared_ptr<QEVTextMeasurer> measurer)
{
    injected() = std::move(measurer);
}

QSizeF qev_sizeWithFont(const QString& text, const QFont& font, const QSizeF& maxSize)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QSizeF measured = QEVTextMeasurer::instance().boundingSize(text, font, maxSize);
    return QSizeF(qMin(maxSize.width(), roundedUp(measured.width())),
                  qMin(maxSize.height(), roundedUp(measured.height())));
}

QSizeF qev_sizeWithFont(const QString& text, const QFont& font)
{
    return qev_sizeWithFont(text, font,
                            QSizeF(kQEVUnboundedTextWidth,
                                   QEVTextMeasurer::instance().lineHeight(font)));
}
