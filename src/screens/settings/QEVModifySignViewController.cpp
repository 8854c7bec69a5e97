#include "screens/settings/QEVModifySignViewController.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSettingRequests.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVReplyWait.h"
#include "model/QEVSetting.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <functional>

namespace {

const QString kEmojiMark = QStringLiteral("[表情]");

//! A text view that asks its screen before any typed, composed or pasted text goes in.
class SignTextView final : public QPlainTextEdit {
public:
    using Filter = std::function<bool(const QString& replacement)>;
    SignTextView(QWidget* parent, Filter filter)
        : QPlainTextEdit(parent)
        , m_filter(std::move(filter))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const QString text = isReturn ? QStringLiteral("\n") : event->text();
        if ((isReturn || isTyped(text)) && !m_filter(text)) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (!event->commitString().isEmpty() && !m_filter(event->commitString())) {
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source && source->hasText() && !source->text().isEmpty()
            && !m_filter(source->text()))
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    // Printable text; deleting and moving keys carry control characters or nothing.
    static bool isTyped(const QString& text)
    {
        return !text.isEmpty() && (text.at(0).unicode() >= 0x20 || text.at(0) == u'\t')
            && text.at(0).unicode() != 0x7F;
    }
    Filter m_filter;
};

QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

} // namespace

QEVModifySignViewController::InputAction
QEVModifySignViewController::inputAction(const QString& replacement)
{
    if (replacement.isEmpty())
        return InputAction::Accept;
    if (replacement == QLatin1String("\n"))
        return InputAction::CloseKeyboard;
    if (!Utils::isSupportUChar(replacement.at(0).unicode()))
        return InputAction::AppendEmojiMark;
    return InputAction::Accept;
}

QString QEVModifySignViewController::tooLongMessage(const QString& title)
{
    return QStringLiteral("%1不能超过%2个字").arg(title).arg(kMaxLength);
}

QEVModifySignViewController::QEVModifySignViewController(int signType, QWidget* parent)
    : QEVViewController(parent)
    , m_signType(signType)
{
    setTitle(m_signType == kGrowthMotto ? QStringLiteral("成长宣言") : QStringLiteral("个性签名"));
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(name(QEVNotifyUserInfoUpdate5), this,
                    [this](const QVariant&) { modifySignNotify(); });
    center->observe(name(QEVNotifyUserInfoUpdateFailed), this,
                    [this](const QVariant& object) { modifySignFailed(object.toString()); });
    // Not sent, or no answer: the text stays as typed and the parent hears why.
    m_saveWait = new QEVReplyWait(this);
    connect(m_saveWait, &QEVReplyWait::failed, this, &QEVModifySignViewController::modifySignFailed);
}

QEVModifySignViewController::~QEVModifySignViewController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

void QEVModifySignViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    auto* text = new SignTextView(this, [this](const QString& r) { return shouldChangeText(r); });
    text->setFont(QEVAppStyle::systemFont(14));
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; "
                                       "border: 1px solid lightgray; border-radius: 8px; }"));
    text->setPlainText(QEVSetting::sharedSetting()->signature());
    text->moveCursor(QTextCursor::End);
    connect(text, &QPlainTextEdit::textChanged, this,
            &QEVModifySignViewController::updateCountLabel);
    text->show();
    m_contentTextView = text;

    m_countLabel = new QLabel(this);
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_countLabel->setFont(QEVAppStyle::systemFont(14));
    m_countLabel->show();
    m_countLabel->raise();
    updateCountLabel();
    viewWillLayoutSubviews();
}

void QEVModifySignViewController::viewWillLayoutSubviews()
{
    if (!m_contentTextView)
        return;
    m_contentTextView->setGeometry(10, 10, width() - 20, 100);
    m_countLabel->setGeometry(width() - 65, 90, 50, 20);
}

void QEVModifySignViewController::viewDidAppear(bool animated)
{
    QEVViewController::viewDidAppear(animated);
    if (m_contentTextView)
        m_contentTextView->setFocus();
}

void QEVModifySignViewController::mousePressEvent(QMouseEvent* event)
{
    // A touch outside the text view closes the keyboard.
    if (m_contentTextView)
        m_contentTextView->clearFocus();
    QEVViewController::mousePressEvent(event);
}

QEVBarButtonItem* QEVModifySignViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithTitle(QStringLiteral("确定"), this, [this] { goSave(); });
}

void QEVModifySignViewController::updateCountLabel()
{
    if (!m_countLabel || !m_contentTextView)
        return;
    const int remaining = remainingCount(m_contentTextView->toPlainText());
    m_countLabel->setText(QString::number(remaining));
    m_countLabel->setStyleSheet(remaining < 0
                                    ? QStringLiteral("color: red; background: transparent;")
                                    : QStringLiteral("color: gray; background: transparent;"));
}

bool QEVModifySignViewController::shouldChangeText(const QString& replacement)
{
    switch (inputAction(replacement)) {
    case InputAction::CloseKeyboard:
        m_contentTextView->clearFocus();
        return false;
    case InputAction::AppendEmojiMark:
        // At the end, wherever the cursor is.
        m_contentTextView->setPlainText(m_contentTextView->toPlainText() + kEmojiMark);
        m_contentTextView->moveCursor(QTextCursor::End);
        updateCountLabel();
        return false;
    case InputAction::Accept:
        break;
    }
    return true;
}

void QEVModifySignViewController::goSave()
{
    const QString text = m_contentTextView ? m_contentTextView->toPlainText() : QString();
    if (remainingCount(text) < 0) {
        UtilsUI::showAlert(tooLongMessage(title()));
        return;
    }
    // The record keeps the old motto until the service takes the new one.
    m_pendingText = text;
    m_saveWait->start(QEVMessageHandler::handler()->settingRequests().userInfoUpdateSignature(text));
}

void QEVModifySignViewController::modifySignNotify()
{
    if (!m_pendingText)
        return;
    m_saveWait->finish();
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setSignature(*m_pendingText);
    // Kept at once: no later reply brings the motto back if the process ends unsaved.
    setting->updateTableUserValue(*m_pendingText, QStringLiteral("signature"));
    m_pendingText.reset();
    if (QEVNavigationViewController* stack = navigationController())
        stack->popViewController(true);
}

void QEVModifySignViewController::modifySignFailed(const QString& text)
{
    if (!m_pendingText)
        return;
    m_saveWait->finish();
    m_pendingText.reset();
    UtilsUI::showAlert(text.isEmpty() ? QStringLiteral("保存失败") : text);
}
