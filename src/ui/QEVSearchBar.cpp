/*
 * Draws a grey strip with a white text field and a cancel button that can be shown beside it, and
 * turns what happens in them into the bar's own signals. Text changes and cancel clicks are passed
 * straight on, while the start of editing is detected by an event filter on the field. Both child
 * frames are computed in layoutField, which runs at construction, on each resize and when the
 * cancel button is switched.
 */
#include "ui/QEVSearchBar.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVViewFactory.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kMargin = 8;
constexpr int kFieldHeight = 28;
constexpr int kCancelWidth = 50;
const QColor kStripColor(201, 201, 206);
} // namespace

QEVSearchBar::QEVSearchBar(QWidget* parent)
    : QWidget(parent)
    , m_field(QEVViewFactory::autoLayoutUISearchBar(this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    resize(width(), kHeight);
    m_field->setFont(QEVAppStyle::systemFont(14));
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border-radius: 5px; "
                                          "padding-left: 6px; }"));
    // The field takes the keyboard only when tapped, never as the first field of a new screen.
    m_field->setFocusPolicy(Qt::ClickFocus);
    // A press goes to the field and not to the bar, so the bar needs a filter to hear about it.
    m_field->installEventFilter(this);
    m_cancel->setFlat(true);
    m_cancel->setFont(QEVAppStyle::systemFont(15));
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: rgb(71, 165, 253); border: none; background: none; }"));
    m_cancel->hide();
    connect(m_field, &QLineEdit::textChanged, this, &QEVSearchBar::textDidChange);
    connect(m_cancel, &QPushButton::clicked, this, &QEVSearchBar::cancelButtonClicked);
    layoutField();
}

QString QEVSearchBar::text() const
{
    return m_field->text();
}

void QEVSearchBar::setText(const QString& text)
{
    m_field->setText(text);
}

void QEVSearchBar::setShowsCancelButton(bool shows)
{
    if (m_showsCancel == shows)
        return;
    m_showsCancel = shows;
    m_cancel->setVisible(shows);
    layoutField();
}

void QEVSearchBar::resignFirstResponder()
{
    m_field->clearFocus();
}

bool QEVSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    // A tap into the field starts the search, also when the field had the focus already.
    if (watched == m_field && event->type() == QEvent::MouseButtonPress)
        Q_EMIT textDidBeginEditing();
    // The press is passed on after the signal, so the field still takes the focus and places its
    // cursor, by then inside a started search.
    return QWidget::eventFilter(watched, event);
}

void QEVSearchBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutField();
}

void QEVSearchBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kStripColor);
}

void QEVSearchBar::layoutField()
{
    // At width 375 the field is 375 - 16 = 359 wide, or 309 with the cancel button. It then ends
    // at 317, 8 before the button at 325.
    const int cancel = m_showsCancel ? kCancelWidth : 0;
    m_field->setGeometry(kMargin, (height() - kFieldHeight) / 2,
                         std::max(0, width() - 2 * kMargin - cancel), kFieldHeight);
    m_cancel->setGeometry(width() - kCancelWidth, 0, kCancelWidth, height());
}
