/*
 * Keeps a pill fitted to the text of an inner time label. Setting a date or a refresh notification
 * leads to updateDate(), which measures the text and sets the widget's geometry; resizeEvent()
 * then stretches the inner label over it. The widget paints just the background, and the child
 * draws the text.
 */
#include "ui/QEVMessageTimeLabel.h"

#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVWindow.h"

#include <QPainter>
#include <QPainterPath>

QEVMessageTimeLabel::QEVMessageTimeLabel(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_label(new QEVAutoRefreshTimeLabel(this))
{
    setGeometry(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(QEVAppStyle::systemFont(kFontSize));
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_label->setGeometry(rect());
    // Observed after the inner label, so its text is already the new one at a tick.
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVTimeLabelAutoRefreshNotification), this,
        [this](const QVariant&) { updateDate(); });
}

void QEVMessageTimeLabel::setDate(const QDateTime& date)
{
    if (date.isNull())
        return;
    m_label->setDate(date);
    updateDate();
}

QDateTime QEVMessageTimeLabel::date() const
{
    return m_label->date();
}

void QEVMessageTimeLabel::updateDate()
{
    const QString text = m_label->text();
    // Measured again only when the text changed. A null string equals an empty one, so the
    // isNull() test makes the first call measure even an empty text.
    if (text != m_measuredText || m_measuredText.isNull()) {
        m_measuredText = text;
        m_measuredWidth =
            qev_sizeWithFont(text, m_label->font(), QSizeF(kQEVUnboundedTextWidth, kHeight)).width();
    }
    // A text 40 wide makes a pill of 50, placed at x 135 on a screen 320 wide.
    const qreal width = m_measuredWidth + 10;
    const qreal screenWidth = QEVWindow::screenSize().width();
    const QRect frame = QRectF(screenWidth / 2 - width / 2, y(), width, height()).toRect();
    if (frame != geometry())
        setGeometry(frame);
}

void QEVMessageTimeLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(pill, QColor(217, 217, 217));
}

void QEVMessageTimeLabel::resizeEvent(QResizeEvent*)
{
    m_label->setGeometry(rect());
}
