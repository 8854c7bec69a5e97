#include "ui/QEVSignView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVWindow.h"

#include <QGridLayout>
#include <QLabel>

QEVSignView::QEVSignView(QWidget* parent)
    : QWidget(parent)
{
    hide();
    // The rounded background fills the view; the label sits 3 pt in from every edge.
    auto* background = new QWidget(this);
    background->setObjectName(QStringLiteral("signBackground"));
    background->setAttribute(Qt::WA_StyledBackground);
    background->setStyleSheet(
        QStringLiteral("#signBackground { background: rgb(247, 247, 247); border-radius: 5px; }"));
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background, 0, 0);

    m_label = new QLabel(background);
    m_label->setFont(QEVAppStyle::systemFont(12));
    m_label->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(QEVWindow::screenSize().width() / 3);
    auto* inner = new QGridLayout(background);
    inner->setContentsMargins(3, 3, 3, 3);
    inner->addWidget(m_label, 0, 0);
}

QEVSignView* QEVSignView::autoLayoutSignView(QWidget* parent)
{
    return new QEVSignView(parent);
}

void QEVSignView::setText(const QString& text)
{
    // At most two lines, cut at the tail.
    const QFontMetrics metrics(m_label->font());
    const int lineWidth = m_label->maximumWidth();
    QString shown = text;
    if (metrics.horizontalAdvance(text) > 2 * lineWidth)
        shown = metrics.elidedText(text, Qt::ElideRight, 2 * lineWidth - metrics.averageCharWidth());
    m_text = text;
    m_label->setText(shown);
    setVisible(!text.isEmpty());
}

QSize QEVSignView::sizeHint() const
{
    // A word-wrapping label would offer a narrower, taller shape than one line needs.
    const QFontMetrics metrics(m_label->font());
    const int width = std::min(metrics.horizontalAdvance(m_label->text()), m_label->maximumWidth());
    const int height = std::max(m_label->heightForWidth(width), metrics.height());
    return QSize(width + 6, height + 6);
}

QString QEVSignView::text() const
{
    return m_text;
}
