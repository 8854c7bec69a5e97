/*
 * Covers a host widget with a dimmed layer and a centred panel of labels, buttons and an optional
 * text field. The constructor builds it all hidden; show() fits the layer to the host and lays the
 * panel out. A tap or a direct call ends in dismissWithClickedButtonIndex(), which hides the
 * alert, signals, runs the callback and schedules deletion. A button's position in m_buttons is
 * the index listeners receive, so it must keep matching m_buttonTitles.
 */
#include "ui/QEVAlertView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
// The result can still be null; the constructor and visibleAlerts() both check for that.
QWidget* overlayHost(QWidget* host)
{
    if (host)
        return host;
    return QEVWindow::keyWindow();
}

QString buttonStyle(bool bold)
{
    return QStringLiteral("QPushButton { border: none; border-top: 1px solid #d6d6d9; "
                          "background: transparent; color: %1; font-size: 16px; %2 }"
                          "QPushButton:pressed { background: #e4e4e6; }")
        .arg(QEVAppStyle::buttonColor().name(), bold ? QStringLiteral("font-weight: bold;")
                                                     : QString());
}
} // namespace

QEVAlertView::QEVAlertView(const QString& title, const QString& message,
    const QString& cancelButtonTitle, const QStringList& otherButtonTitles, QWidget* host)
    : QWidget(overlayHost(host))
    , m_title(title)
    , m_message(message)
    , m_panel(new QWidget(this))
    , m_titleLabel(new QLabel(title, m_panel))
    , m_messageLabel(new QLabel(message, m_panel))
{
    if (!parentWidget())
        resize(QEVWindow::screenSize());
    // An empty cancel title adds no button, so the other titles then start at index 0 instead of
    // 1.
    m_hasCancel = !cancelButtonTitle.isEmpty();
    if (m_hasCancel)
        m_buttonTitles << cancelButtonTitle;
    m_buttonTitles << otherButtonTitles;
    m_titleLabel->setFont(QEVAppStyle::boldSystemFont(17));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    // layoutPanel() reads this explicit hiding through isHidden(), so an empty title takes no
    // height.
    m_titleLabel->setVisible(!title.isEmpty());
    m_messageLabel->setFont(QEVAppStyle::systemFont(14));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setVisible(!message.isEmpty());
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto* button = new QPushButton(m_buttonTitles.at(i), m_panel);
        button->setStyleSheet(buttonStyle(m_hasCancel && i == 0));
        button->setFont(QEVAppStyle::systemFont(16));
        connect(button, &QPushButton::clicked, this, [this, i]() {
            Q_EMIT clickedButtonAtIndex(i);
            dismissWithClickedButtonIndex(i);
        });
        m_buttons << button;
    }
    // Hidden explicitly, because Qt would otherwise show a child together with its host before
    // show() is called.
    QWidget::hide();
}

QPushButton* QEVAlertView::buttonAt(int index) const
{
    return m_buttons.value(index);
}

QLineEdit* QEVAlertView::textField()
{
    if (!m_textField) {
        m_textField = new QLineEdit(m_panel);
        m_textField->setFont(QEVAppStyle::systemFont(14));
        m_textField->setStyleSheet(QStringLiteral(
            "QLineEdit { background: white; border: 1px solid #c8c7cc; padding: 0 4px; }"));
        // Before the alert is visible this can wait, since show() lays the panel out anyway.
        if (isVisible())
            layoutPanel();
    }
    return m_textField;
}

void QEVAlertView::show()
{
    // The size is set first because layoutPanel() centres the panel from width() and height().
    if (QWidget* host = parentWidget())
        setGeometry(host->rect());
    layoutPanel();
    QWidget::show();
    raise();
    if (m_textField)
        m_textField->setFocus();
}

void QEVAlertView::showWithCompletion(Completion completion)
{
    m_completion = std::move(completion);
    show();
}

void QEVAlertView::dismissWithClickedButtonIndex(int index)
{
    // A clickedButtonAtIndex listener may dismiss the alert itself; the button handler's own call
    // then stops here, so the callback runs once.
    if (m_dismissed)
        return;
    m_dismissed = true;
    QWidget::hide();
    Q_EMIT didDismissWithButtonIndex(index);
    // The callback may show another alert or close the screen; it runs once and is released here.
    Completion completion = std::move(m_completion);
    // A moved-from std::function holds an unspecified value, so it is emptied explicitly.
    m_completion = nullptr;
    if (completion)
        completion(index);
    // The call may come from the click of a button this alert owns, so deletion waits for the
    // event loop.
    deleteLater();
}

QList<QEVAlertView*> QEVAlertView::visibleAlerts(QWidget* host)
{
    QList<QEVAlertView*> alerts;
    QWidget* where = overlayHost(host);
    if (!where)
        return alerts;
    // raise() in show() moves a widget to the end of its parent's children, so this order is the
    // order of showing.
    for (QObject* child : where->children()) {
        auto* alert = qobject_cast<QEVAlertView*>(child);
        if (alert && alert->isVisible() && !alert->m_dismissed)
            alerts << alert;
    }
    return alerts;
}

// Stacks the parts with y as the running height. A title 21 high and no message gives 20 + 21 + 6
// + 20 = 67, and a row of two buttons makes the panel 111 high.
void QEVAlertView::layoutPanel()
{
    const int panelWidth = 270;
    int y = 20;
    // Asked before the alert is shown, when no child counts as visible yet.
    if (!m_titleLabel->isHidden()) {
        const int h = m_titleLabel->heightForWidth(panelWidth - 32);
        m_titleLabel->setGeometry(16, y, panelWidth - 32, h);
        y += h + 6;
    }
    if (!m_messageLabel->isHidden()) {
        const int h = m_messageLabel->heightForWidth(panelWidth - 32);
        m_messageLabel->setGeometry(16, y, panelWidth - 32, h);
        y += h;
    }
    if (m_textField) {
        y += 12;
        m_textField->setGeometry(16, y, panelWidth - 32, 30);
        y += 30;
    }
    y += 20;
    const int buttonHeight = 44;
    if (m_buttons.size() == 2) {
        m_buttons[0]->setGeometry(0, y, panelWidth / 2, buttonHeight);
        m_buttons[1]->setGeometry(panelWidth / 2, y, panelWidth - panelWidth / 2, buttonHeight);
        y += buttonHeight;
    } else {
        // One per line, the cancel button at the bottom as the phone shows it.
        QList<QPushButton*> order = m_buttons;
        // Only the copy is reordered: cancel, A, B is laid out as A, B, cancel while m_buttons
        // keeps its indexes.
        if (m_hasCancel && order.size() > 1)
            order.append(order.takeFirst());
        for (QPushButton* button : order) {
            button->setGeometry(0, y, panelWidth, buttonHeight);
            y += buttonHeight;
        }
    }
    m_panel->setGeometry((width() - panelWidth) / 2, (height() - y) / 2, panelWidth, y);
}

void QEVAlertView::resizeEvent(QResizeEvent*)
{
    layoutPanel();
}

void QEVAlertView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248));
    // The panel's background is drawn here, so it follows whatever geometry layoutPanel() gave
    // m_panel.
    painter.drawRoundedRect(m_panel->geometry(), 8, 8);
}
