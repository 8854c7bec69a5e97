/*
 * Lays out the sign-in card of a guest tab, keeps it clear of the on-screen keyboard and carries a
 * sign-in from the button to the server connection. User edits go straight into the settings
 * record. doLogin runs a local check and then the HTTP request; the reply either starts the
 * connection or ends in a message. m_moveHeight links the keyboard handlers, the resize and the
 * resting layout: it records the lift applied for the keyboard and is 0 at rest.
 */
#include "screens/app/QEVAlertLoginView.h"

#include "connection/QEVMessageHandler.h"
#include "foundation/QEVCountdownManager.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "model/QEVSetting.h"
#include "screens/app/QEVAppImages.h"
#include "screens/app/QEVLoginViewController.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"
#include "ui/QEVPhoneNumberValidator.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// The code-entry countdown the panel's (never shown) code button would run.
constexpr quint64 kVerifyCountdownId = 1000;
const QColor kCardColor(231, 236, 238);
const QColor kFocusBorder(54, 161, 255);
const QColor kIdleBorder(Qt::gray);

QString fieldStyle(const QColor& border)
{
    return QStringLiteral("QLineEdit { color: black; background: white; border: 1px solid %1;"
                          " border-radius: 5px; padding-left: 6px; }")
        .arg(border.name());
}

QLineEdit* makeField(QWidget* parent, const QString& placeholder, int tag)
{
    auto* field = new QLineEdit(parent);
    field->setFont(QEVAppStyle::systemFont(14));
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    field->setProperty("tag", tag);
    field->setStyleSheet(fieldStyle(kIdleBorder));
    return field;
}

} // namespace

// Geometry here is worked out from the screen because the panel has no final size yet; resizeEvent
// repeats the same numbers against the real width, so a change to one needs the same change in the
// other.
QEVAlertLoginView::QEVAlertLoginView(qint64 type, QWidget* parent)
    : QWidget(parent)
    , m_type(type)
{
    QEVAppImages::ensureLoaded();
    const QSize screen = QEVWindow::screenSize();
    const int w = screen.width();
    m_backgroundName = type == 3   ? QStringLiteral("Login.bundle/MeBg@2x")
                       : type == 2 ? QStringLiteral("Login.bundle/ClassBg@2x")
                                   : QStringLiteral("Login.bundle/MessageBg@2x");

    m_loginBgView = new QWidget(this);
    m_loginBgView->setObjectName(QStringLiteral("loginBgView"));
    m_loginBgView->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name confines the background to the card; a bare rule would reach the
    // fields and buttons inside it.
    m_loginBgView->setStyleSheet(QStringLiteral("#loginBgView { background: %1; border-radius: 5px; }")
                                     .arg(kCardColor.name()));
    m_loginBgView->setGeometry(10, restingCardY(screen.height()), w - 20, kCardHeight);

    m_mobileTextField = makeField(m_loginBgView, QStringLiteral("请输入Falen手机号码"), kMobileTag);
    m_mobileTextField->setGeometry(20, 10, w - 60, 40);
    // The number pad's keys: digits, eleven at most.
    m_mobileTextField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_mobileTextField->setValidator(new QEVPhoneNumberValidator(m_mobileTextField));
    m_passwordTextField =
        makeField(m_loginBgView, QStringLiteral("请输入登录Falen网站密码"), kPasswordTag);
    m_passwordTextField->setGeometry(20, 60, w - 60, 40);
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    m_passwordTextField->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhSensitiveData);

    m_loginView = new QWidget(m_loginBgView);
    m_loginView->setObjectName(QStringLiteral("loginView"));
    m_loginView->setAttribute(Qt::WA_StyledBackground);
    m_loginView->setStyleSheet(
        QStringLiteral("#loginView { background: %1; }").arg(kCardColor.name()));
    m_loginView->setGeometry(0, 120, w - 20, 130);
    m_loginButton = new QPushButton(QStringLiteral("登录"), m_loginView);
    m_loginButton->setGeometry(20, 0, w - 60, 40);
    m_loginButton->setFont(QEVAppStyle::boldSystemFont(16));
    m_loginButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: %1; }")
            .arg(QEVAppStyle::buttonColor().name()));
    m_resetButton = new QPushButton(QStringLiteral("找回密码"), m_loginView);
    m_resetButton->setGeometry(w - 110, 45, 60, 30);
    m_resetButton->setFont(QEVAppStyle::systemFont(14));
    m_resetButton->setStyleSheet(QStringLiteral("QPushButton { color: rgb(156, 160, 164);"
                                                " border: none; background: transparent;"
                                                " text-align: right; }"));

    connect(m_loginButton, &QPushButton::clicked, this, &QEVAlertLoginView::doLogin);
    connect(m_resetButton, &QPushButton::clicked, this, &QEVAlertLoginView::doResetPwd);
    for (QLineEdit* field : {m_mobileTextField.data(), m_passwordTextField.data()}) {
        field->installEventFilter(this);
        // Only this panel's own edits reach the shared entries.
        connect(field, &QLineEdit::textEdited, this, [this, field] { updateTextField(field); });
    }
    // The keyboard object is shared, so a panel also hears of keyboards raised for another panel's
    // field; both handlers therefore test isEditing first.
    QEVKeyboardEvents* keyboard = QEVKeyboardEvents::instance();
    connect(keyboard, &QEVKeyboardEvents::keyboardWillShow, this,
            &QEVAlertLoginView::showKeyboardNotify);
    connect(keyboard, &QEVKeyboardEvents::keyboardWillHide, this,
            &QEVAlertLoginView::hideKeyboardNotify);
}

QEVAlertLoginView::~QEVAlertLoginView() = default;

// Centres the card in what is left between the bars, measured from the panel's top. A 667 high
// screen gives (667 - 113 - 200) / 2 = 177; integer division drops a half, so 480 gives 83.
int QEVAlertLoginView::restingCardY(int screenHeight)
{
    return (screenHeight - kBarsHeight - kCardHeight) / 2;
}

// On a 480 high screen the panel is 367 high and the strip rests at 83 + 120 = 203. A 253 high
// keyboard leaves 367 - 253 + 49 = 163 visible, so the card must rise 40. A strip top level with
// the keyboard's edge or above it gives 0, not a negative raise.
double QEVAlertLoginView::keyboardRaise(double stripTop, double panelHeight, double keyboardHeight)
{
    // The keyboard also covers the tab bar below the panel.
    const double visibleHeight = panelHeight - keyboardHeight + kTabBarHeight;
    return stripTop > visibleHeight ? stripTop - visibleHeight : 0;
}

void QEVAlertLoginView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap picture = QEVImages::named(m_backgroundName);
    if (picture.isNull())
        return;
    // Fills the panel in its aspect, centred.
    const QSize size = picture.size().scaled(this->size(), Qt::KeepAspectRatioByExpanding);
    // The expanded picture can overhang the panel on one axis, where the offset turns negative and
    // both sides are cut evenly: 320 x 400 on a 375 x 554 panel becomes 443 x 554 at x = -34.
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture);
}

// Adds the bars back because restingCardY takes a screen height and subtracts them again: a 554
// high panel passes 667 and gets 177. Before the panel has a height, the screen's own is used.
int QEVAlertLoginView::restingY() const
{
    return restingCardY(height() > 0 ? height() + kBarsHeight : QEVWindow::screenSize().height());
}

void QEVAlertLoginView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The card, its fields and its buttons span the panel's width; a raised card stays raised.
    const int w = width();
    // The lift is subtracted from the new resting place, so a resize with the keyboard up does not
    // drop the card behind it.
    m_loginBgView->setGeometry(10, restingY() - qRound(m_moveHeight), w - 20, kCardHeight);
    m_mobileTextField->setGeometry(20, 10, w - 60, 40);
    m_passwordTextField->setGeometry(20, 60, w - 60, 40);
    m_loginView->setGeometry(0, m_loginView->y(), w - 20, 130);
    m_loginButton->setGeometry(20, 0, w - 60, 40);
    m_resetButton->setGeometry(w - 110, 45, 60, 30);
}

void QEVAlertLoginView::updateUI()
{
    UtilsUI::hideWait();
    // The code entry is never turned on: the strip sits 20 pt below the password field and the
    // shared code entry stays empty.
    QEVSetting::sharedSetting()->setVisitorVerifycode(QString());
    // QRect::bottom() is top + height - 1, here 60 + 40 - 1 = 99, hence the extra 1 to land on
    // 120.
    m_loginView->move(0, m_passwordTextField->geometry().bottom() + 1 + 20);
    // Cleared together with the move, since a leftover lift would make the next resize or keyboard
    // hide shift a card that is already at rest.
    m_moveHeight = 0;
    m_loginBgView->move(10, restingY());
}

bool QEVAlertLoginView::isEditing() const
{
    return (m_mobileTextField && m_mobileTextField->hasFocus())
           || (m_passwordTextField && m_passwordTextField->hasFocus());
}

bool QEVAlertLoginView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (!field)
            return QWidget::eventFilter(watched, event);
        textFieldDidBeginEditing(field);
        // Focus that moves here by itself (another tab's panel went out of sight) would select
        // the shared text, and the next key would replace it: the field takes it as a touch
        // does, the caret where setting the text left it, at its end.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            // sendEvent passes through this filter again, but with OtherFocusReason it skips this
            // branch and reaches the field, which then takes focus without selecting its text.
            // Returning true keeps the original event from reaching the field as well.
            QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(field, &plain);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QEVAlertLoginView::mousePressEvent(QMouseEvent* event)
{
    // A tap anywhere on the panel outside the fields and buttons puts the card back.
    if (event->button() == Qt::LeftButton)
        viewEndEdit();
    QWidget::mousePressEvent(event);
}

void QEVAlertLoginView::textFieldDidBeginEditing(QLineEdit* field)
{
    QLineEdit* other = field == m_mobileTextField ? m_passwordTextField : m_mobileTextField;
    field->setStyleSheet(fieldStyle(kFocusBorder));
    if (other)
        other->setStyleSheet(fieldStyle(kIdleBorder));
}

void QEVAlertLoginView::updateTextField(QLineEdit* field)
{
    if (field != m_mobileTextField && field != m_passwordTextField)
        return;
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setVisitorPhone(m_mobileTextField->text());
    setting->setVisitorPassword(m_passwordTextField->text());
}

// Moves from where the card stands now: going from 83 to 43, t = 0.5 puts it at 63. The card is
// held weakly because the steps run later and may outlive it.
void QEVAlertLoginView::moveCardTo(int y, int msec)
{
    QPointer<QWidget> card = m_loginBgView;
    const int from = card->y();
    QEVAnimator::animate(card, msec, [card, from, y](qreal t) {
        if (card)
            card->move(card->x(), qRound(from + (y - from) * t));
    });
}

void QEVAlertLoginView::showKeyboardNotify(const QEVKeyboardInfo& info)
{
    if (!isEditing())
        return;
    // The strip's y is relative to the card, so the card's own y turns it into panel coordinates.
    // A card already lifted far enough gives no raise and stays put.
    const double stripTop = m_loginBgView->y() + m_loginView->y();
    const double raise = keyboardRaise(stripTop, height(), info.endFrame.height());
    if (raise <= 0)
        return;
    m_moveHeight = raise;
    moveCardTo(qRound(m_loginBgView->y() - raise), int(info.animationDuration * 1000));
}

void QEVAlertLoginView::hideKeyboardNotify(const QEVKeyboardInfo& info)
{
    if (!isEditing() || m_moveHeight <= 0)
        return;
    moveCardTo(qRound(m_loginBgView->y() + m_moveHeight), int(info.animationDuration * 1000));
    m_moveHeight = 0;
}

// The lift is zeroed before focus is dropped: if losing focus hides the keyboard,
// hideKeyboardNotify then finds nothing to undo and leaves the 500 ms move alone.
void QEVAlertLoginView::viewEndEdit()
{
    m_moveHeight = 0;
    moveCardTo(restingY(), 500);
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
}

void QEVAlertLoginView::doLogin()
{
    viewEndEdit();
    const QString phone = m_mobileTextField->text();
    const QString password = m_passwordTextField->text();
    if (const QString failure = QEVLoginViewController::signInCheckFailure(phone, password);
        !failure.isEmpty()) {
        UtilsUI::showFailedWithMessage(failure);
        return;
    }
    m_loginPhoneNumber = phone;
    m_loginPassword = password;
    UtilsUI::showWaitWithMessage(QStringLiteral("登录中..."));
    // The lambdas use this directly. Passing the panel as context makes loginOverHttp skip them
    // when the panel was destroyed before the answer came.
    QEVLoginViewController::loginOverHttp(
        m_loginPhoneNumber, m_loginPassword, this,
        [this](const QEVHttpEngine::LoginReply& reply) { loginFinished(reply); },
        [this](const QEVHttpError& error) { loginError(error); });
}

// Phone and password are stored as the account's before the outcome is looked at, so a refused
// pair is kept too. On acceptance they are in place before doLoginTCP, whose connect call carries
// neither.
void QEVAlertLoginView::loginFinished(const QEVHttpEngine::LoginReply& reply)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setPhoneNumber(m_mobileTextField->text());
    setting->setPassword(m_passwordTextField->text());
    if (reply.ok) {
        // The HUD stays until the connection's handshake replaces the guest shell.
        doLoginTCP();
        return;
    }
    UtilsUI::hideWait();
    QEVLoginViewController::showRefusal(reply, this, [this] { doResetPwd(); });
}

void QEVAlertLoginView::loginError(const QEVHttpError& error)
{
    UtilsUI::hideWait();
    UtilsUI::showAlert(error.message);
}

void QEVAlertLoginView::doLoginTCP()
{
    QEVMessageHandler::handler()->connectToServer();
}

// clear() is a change by code and emits no textEdited, so updateTextField does not run and the
// shared password has to be emptied separately. Without a delegate the entries are still cleared,
// but no page opens.
void QEVAlertLoginView::doResetPwd()
{
    m_passwordTextField->clear();
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setVisitorPassword(QString());
    setting->setIsShowVerifyButton(false);
    setting->setVisitorVerifycode(QString());
    QEVCountdownManager::manager()->stopTaskWithID(kVerifyCountdownId);
    if (m_delegate)
        m_delegate->popWebViewWithURL(QEVLoginViewController::resetPasswordURL());
}
