/*
 * Builds a bottom sheet of buttons, slides it in and out, and reports the chosen index. The
 * constructor only fixes the titles and their indexes; showInView makes the widgets and starts the
 * slide, and button taps and taps outside the panel both end in dismissWithClickedButtonIndex. One
 * progress value, m_dim, drives both the darkness of the backdrop and the panel's height above the
 * bottom edge, so a resize can place the panel again in mid-slide. After dismissal the sheet
 * deletes itself.
 */
#include "ui/QEVActionSheet.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kButtonHeight = 44;
constexpr int kCancelGap = 6;

QString sheetButtonStyle(const QColor& color, bool bold)
{
    return QStringLiteral("QPushButton { border: none; border-top: 1px solid #d6d6d9; "
                          "background: #f8f8f8; color: %1; font-size: 18px; %2 }"
                          "QPushButton:pressed { background: #e4e4e6; }")
        .arg(color.name(), bold ? QStringLiteral("font-weight: bold;") : QString());
}
} // namespace

QEVActionSheet::QEVActionSheet(const QString& title, const QString& cancelButtonTitle,
    const QString& destructiveButtonTitle, const QStringList& otherButtonTitles)
    : QWidget(nullptr)
    , m_title(title)
{
    // Each index is the list's size just before its title is appended. With a destructive title,
    // two others and a cancel title the indexes are 0, 1 and 2, and 3; an empty title takes no
    // index and leaves its member at -1.
    if (!destructiveButtonTitle.isEmpty()) {
        m_destructiveIndex = int(m_buttonTitles.size());
        m_buttonTitles << destructiveButtonTitle;
    }
    m_buttonTitles << otherButtonTitles;
    if (!cancelButtonTitle.isEmpty()) {
        m_cancelIndex = int(m_buttonTitles.size());
        m_buttonTitles << cancelButtonTitle;
    }
}

QPushButton* QEVActionSheet::buttonAt(int index) const
{
    // Gives null for an index out of range, and for every index until showInView has made the
    // buttons.
    return m_buttons.value(index);
}

void QEVActionSheet::config(Completion completion)
{
    // An empty completion leaves an earlier one in place, so config may come first and showInView
    // be called without one.
    if (completion)
        m_completion = std::move(completion);
}

void QEVActionSheet::showInView(QWidget* view, Completion completion)
{
    config(std::move(completion));
    QWidget* host = view ? view->window() : QEVWindow::keyWindow();
    if (!host) {
        resize(QEVWindow::screenSize());
    } else {
        setParent(host);
        setGeometry(host->rect());
    }
    m_panel = new QWidget(this);
    m_panel->setAutoFillBackground(false);
    int y = 0;
    if (!m_title.isEmpty()) {
        auto* label = new QLabel(m_title, m_panel);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFont(QEVAppStyle::systemFont(13));
        label->setStyleSheet(QStringLiteral("color: #8f8f8f; background: #f8f8f8;"));
        label->setGeometry(0, 0, width(), kButtonHeight);
        y += kButtonHeight;
    }
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto* button = new QPushButton(m_buttonTitles.at(i), m_panel);
        QColor color = QEVAppStyle::buttonColor();
        if (i == m_destructiveIndex)
            color = QEVAppStyle::redButtonColor();
        button->setStyleSheet(sheetButtonStyle(color, i == m_cancelIndex));
        // The gap goes above the cancel button only. A title, one other button and cancel give 44
        // + 44 + 6 + 44 = 138 pixels of panel.
        if (i == m_cancelIndex)
            y += kCancelGap;
        button->setGeometry(0, y, width(), kButtonHeight);
        y += kButtonHeight;
        // The click is signalled at once, the dismissal only after the slide. If a slot has
        // already dismissed the sheet, the call here does nothing and that slot's index stands.
        connect(button, &QPushButton::clicked, this, [this, i]() {
            Q_EMIT clickedButtonAtIndex(i);
            dismissWithClickedButtonIndex(i);
        });
        m_buttons << button;
    }
    m_panel->resize(width(), y);
    // Starts just below the bottom edge, so nothing of the panel shows before the first animation
    // step.
    m_panel->move(0, height());
    QWidget::show();
    raise();
    QPointer<QEVActionSheet> self = this;
    const int panelHeight = y;
    QEVAnimator::animate(this, 250, [self, panelHeight](qreal t) {
        if (!self)
            return;
        self->m_dim = t;
        self->m_panel->move(0, int(self->height() - panelHeight * t));
        self->update();
    });
}

void QEVActionSheet::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (m_dismissed)
        return;
    // Set before the slide out begins: further taps are ignored, visibleSheets leaves the sheet
    // out, and layoutPanel no longer sets the panel's position.
    m_dismissed = true;
    QPointer<QEVActionSheet> self = this;
    // Starts from where the panel is now, which may be partway up if the slide in has not
    // finished.
    const int startY = m_panel ? m_panel->y() : height();
    QEVAnimator::animate(this, animated ? 250 : 0,
        [self, startY](qreal t) {
            if (!self || !self->m_panel)
                return;
            self->m_dim = 1 - t;
            self->m_panel->move(0, int(startY + (self->height() - startY) * t));
            self->update();
        },
        [self, index]() {
            if (!self)
                return;
            self->hide();
            Q_EMIT self->didDismissWithButtonIndex(index);
            // Moved to a local first, so the function object outlives the sheet if the callback
            // deletes it; hence also the second look at self below.
            Completion completion = std::move(self->m_completion);
            self->m_completion = nullptr;
            if (completion)
                completion(index);
            if (self)
                self->deleteLater();
        });
}

QList<QEVActionSheet*> QEVActionSheet::visibleSheets(QWidget* host)
{
    QList<QEVActionSheet*> sheets;
    QWidget* where = host ? host : QEVWindow::keyWindow();
    if (!where)
        return sheets;
    // Looks at direct children only, which is where showInView puts a sheet: host has to be the
    // window itself, not a view inside it.
    for (QObject* child : where->children()) {
        auto* sheet = qobject_cast<QEVActionSheet*>(child);
        if (sheet && sheet->isVisible() && !sheet->m_dismissed)
            sheets << sheet;
    }
    return sheets;
}

void QEVActionSheet::mousePressEvent(QMouseEvent* event)
{
    // Without a cancel button this dismisses with -1, which callbacks must expect.
    if (m_panel && !m_panel->geometry().contains(event->position().toPoint()))
        dismissWithClickedButtonIndex(m_cancelIndex);
}

void QEVActionSheet::resizeEvent(QResizeEvent*)
{
    layoutPanel();
}

void QEVActionSheet::layoutPanel()
{
    if (!m_panel)
        return;
    // Rows change only in width, so their offsets and the panel's height stay valid.
    for (QWidget* row : m_panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        row->resize(width(), row->height());
    m_panel->resize(width(), m_panel->height());
    if (!m_dismissed)
        m_panel->move(0, int(height() - m_panel->height() * m_dim));
}

void QEVActionSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(100 * m_dim)));
    // The sheet paints the panel's background itself; it shows in the gap above the cancel button.
    if (m_panel)
        painter.fillRect(m_panel->geometry(), QColor(230, 230, 231));
}
