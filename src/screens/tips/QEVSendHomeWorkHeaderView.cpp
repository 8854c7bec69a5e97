/*
 * Builds and lays out a compose panel whose content field mirrors a draft held in the shared
 * QEVSetting. Edits pass through textViewDidChange into that draft, and setContent brings the
 * draft back into the field. QEVSetting::isNoticeText picks the draft anew on every read and
 * write, so the mode has to be right before the panel is built and stay the same while text is
 * edited. The buttons only run addBlock and sendBlock, which the owner assigns.
 */
#include "screens/tips/QEVSendHomeWorkHeaderView.h"

#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "screens/tips/QEVTipsComposeRules.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

const QColor kPanelColor(242, 247, 251);
// UIKit's light grey.
const QColor kBorderColor(170, 170, 170);

QLabel* customTitleLabel(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setFont(QEVAppStyle::systemFont(15));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    return label;
}

QString boxStyle(const char* type)
{
    // The rule names a widget type, so children of another type, such as a text field's scroll
    // bars, do not take the box. With "QLabel" the border part reads rgb(170,170,170).
    return QStringLiteral("%1 { background: white; color: black; border: 0.5px solid rgb(%2,%3,%4);"
                          " border-radius: 3px; }")
        .arg(QLatin1String(type))
        .arg(kBorderColor.red())
        .arg(kBorderColor.green())
        .arg(kBorderColor.blue());
}

} // namespace

QEVSendHomeWorkHeaderView::QEVSendHomeWorkHeaderView(QWidget* parent)
    : QWidget(parent)
{
    // Added in the order line, field, titles, buttons, so the buttons lie on top.
    m_receiverLabel = new QLabel(this);
    m_receiverLabel->setFont(QEVAppStyle::systemFont(15));
    m_receiverLabel->setStyleSheet(boxStyle("QLabel"));
    m_contentTextView = new QPlainTextEdit(this);
    m_contentTextView->setFont(QEVAppStyle::systemFont(15));
    m_contentTextView->setStyleSheet(boxStyle("QPlainTextEdit"));
    m_contentTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_contentTextView, &QPlainTextEdit::textChanged, this,
            &QEVSendHomeWorkHeaderView::textViewDidChange);
    m_receiverTitle = customTitleLabel(QStringLiteral("收件人："), this);
    m_contentTitle = customTitleLabel(QStringLiteral("内容："), this);

    m_addButton = new QEVButton(this);
    m_addButton->setImage(QEVImages::named(QStringLiteral("PerformanceButtonAdd")));
    connect(m_addButton, &QEVButton::clicked, this, &QEVSendHomeWorkHeaderView::toggleAdd);

    m_sendButton = new QEVButton(this);
    m_sendButton->setBackgroundImage(QPixmap::fromImage(Utils::buttonColorImage()));
    m_sendButton->setText(QStringLiteral("发送"));
    m_sendButton->setFont(QEVAppStyle::boldSystemFont(15));
    m_sendButton->setTitleColor(Qt::white);
    connect(m_sendButton, &QEVButton::clicked, this, &QEVSendHomeWorkHeaderView::toggleSend);

    // Runs after the fields exist and textChanged is connected; setContent loads the stored draft
    // whatever text it is given.
    setReceiver(QEVTipsComposeRules::noReceiverText());
    setContent(QString());
}

void QEVSendHomeWorkHeaderView::setReceiver(const QString& receiver)
{
    // The blank is part of the label's text, so passing the result of receiver() back in here
    // would add a second one.
    m_receiverLabel->setText(QLatin1Char(' ') + receiver);
}

QString QEVSendHomeWorkHeaderView::receiver() const
{
    return m_receiverLabel->text();
}

QString QEVSendHomeWorkHeaderView::content() const
{
    return m_contentTextView->toPlainText();
}

void QEVSendHomeWorkHeaderView::setContent(const QString&)
{
    // Setting the text reports a change, which stores the same text as the draft again.
    m_contentTextView->setPlainText(currentDraft());
}

void QEVSendHomeWorkHeaderView::toggleAdd()
{
    // Calling an empty std::function throws, so a click before the owner has set the block does
    // nothing.
    if (addBlock)
        addBlock();
}

void QEVSendHomeWorkHeaderView::toggleSend()
{
    // Tested before the draft is touched: without a block, a click leaves the draft as it was.
    if (!sendBlock)
        return;
    // Only the stored draft is emptied. The field keeps its text, so sendBlock can still read
    // content(), and a later edit stores the field's whole text again.
    setCurrentDraft(QString());
    sendBlock();
}

void QEVSendHomeWorkHeaderView::textViewDidChange()
{
    setCurrentDraft(m_contentTextView->toPlainText());
}

QString QEVSendHomeWorkHeaderView::currentDraft()
{
    const QEVSetting* setting = QEVSetting::sharedSetting();
    return setting->isNoticeText() ? setting->draftNoticeText() : setting->draftHomeWorkText();
}

void QEVSendHomeWorkHeaderView::setCurrentDraft(const QString& text)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    if (setting->isNoticeText())
        setting->setDraftNoticeText(text);
    else
        setting->setDraftHomeWorkText(text);
}

void QEVSendHomeWorkHeaderView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), kPanelColor);
}

void QEVSendHomeWorkHeaderView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    m_receiverTitle->setGeometry(10, 10, 60, 30);
    m_addButton->setGeometry(w - 10 - 26, 10 + (30 - 26) / 2, 26, 26);
    m_receiverLabel->setGeometry(72, 10, m_addButton->x() - 10 - 72, 30);
    m_contentTitle->setGeometry(10, 50, 60, 30);
    m_contentTextView->setGeometry(72, 50, w - 10 - 72, 100);
    m_sendButton->setGeometry(w - 10 - 80, 160, 80, 30);
}
