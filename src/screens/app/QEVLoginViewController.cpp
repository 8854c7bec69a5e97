/*
 * Shows the full sign-in screen as a two-row table and runs the sign-in in two stages. doLogin
 * checks the entries, signs out whoever was there, stores the new account and sends the HTTP
 * request; an accepted reply then opens the server connection. Refusals and request errors come
 * back through callbacks, later failures as notifications observed since construction. The wait
 * display spans both stages, so each failure path has to take it down. The static helpers for the
 * check, the request and the refusal serve QEVAlertLoginView too.
 */
#include "screens/app/QEVLoginViewController.h"

#include "connection/QEVMessageHandler.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "network/QEVNetworkMonitor.h"
#include "screens/app/QEVAppImages.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVPhoneNumberValidator.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// One identifier per row, because a reused cell keeps the title it was built with; a shared one
// could bring back the other row's label.
const QString kMobileCell = QStringLiteral("QEVLoginMobileCell");
const QString kPasswordCell = QStringLiteral("QEVLoginPasswordCell");
// Typing a phone number of this length or shorter empties the password.
constexpr int kShortPhoneLength = 10;

QLineEdit* makeField(QWidget* parent, const QString& placeholder)
{
    auto* field = new QLineEdit(parent);
    field->setFont(QEVAppStyle::systemFont(14));
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return field;
}

QPushButton* makeLinkButton(QWidget* parent, const QString& title, Qt::Alignment alignment)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(QEVAppStyle::boldSystemFont(14));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    const char* align = alignment & Qt::AlignRight ? "right" : "left";
    button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(40, 77, 134); border: none;"
                                         " background: transparent; text-align: %1; }")
                              .arg(QLatin1String(align)));
    return button;
}

} // namespace

QEVLoginViewController::QEVLoginViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    QEVAppImages::ensureLoaded();
    auto* center = QEVNotificationCenter::defaultCenter();
    center->observe(QEVNotifyLoginFailed, this,
                    [this](const QVariant& text) { loginFailedNotification(text.toString()); });
    center->observe(QEVUserActiveFaildNotifaction, this,
                    [this](const QVariant& text) { activeFaildNotifaction(text.toString()); });
}

QEVLoginViewController::~QEVLoginViewController() = default;

QString QEVLoginViewController::resetPasswordURL()
{
    return FalenConfig::instance().string(QStringLiteral("service/passwordResetBase"))
           + QStringLiteral("/UserPwd/index/area/240");
}

QString QEVLoginViewController::helpText()
{
    return QStringLiteral("登录提示: \n●请使用Falen业务手机号登录，首次登录用户请点击找回密码获取密码后"
                          "再登录，密码字母请区分大小写。\n●客服热线：")
           + FalenConfig::instance().string(QStringLiteral("service/hotline"));
}

// Made on first use and then handed out again, so the text survives the table rebuilding its rows.
// customCellWith and textFieldTextDidChange compare against the member to tell the two fields
// apart.
QLineEdit* QEVLoginViewController::mobileTextField()
{
    if (!m_mobileTextField) {
        m_mobileTextField = makeField(this, QStringLiteral("请输入Falen手机号码"));
        m_mobileTextField->setClearButtonEnabled(true);
        // The number pad's keys: digits, eleven at most.
        m_mobileTextField->setInputMethodHints(Qt::ImhDigitsOnly);
        m_mobileTextField->setValidator(new QEVPhoneNumberValidator(m_mobileTextField));
        QLineEdit* field = m_mobileTextField;
        // textEdited fires for user input but not for setText, so filling in the stored phone
        // number does not empty the password.
        connect(field, &QLineEdit::textEdited, this, [this, field] { textFieldTextDidChange(field); });
    }
    return m_mobileTextField;
}

QLineEdit* QEVLoginViewController::passwordTextField()
{
    if (!m_passwordTextField) {
        m_passwordTextField = makeField(this, QStringLiteral("请输入Falen网站密码，区分大小写"));
        m_passwordTextField->setEchoMode(QLineEdit::Password);
        m_passwordTextField->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhSensitiveData
                                                 | Qt::ImhNoPredictiveText);
        // The return key ("Go") signs in; the phone field's does nothing.
        connect(m_passwordTextField, &QLineEdit::returnPressed, this,
                &QEVLoginViewController::doLogin);
    }
    return m_passwordTextField;
}

void QEVLoginViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    setTitle(QStringLiteral("登录"));
    QEVSetting* setting = QEVSetting::sharedSetting();
    mobileTextField()->setText(setting->phoneNumber());
    passwordTextField()->setText(setting->password());
    // The rows come from this object, so source and delegate must be set before reloadData asks
    // for them.
    table()->setDataSource(this);
    table()->setDelegate(this);
    table()->reloadData();
}

void QEVLoginViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    mobileTextField()->setFocus();
}

// Built without a parent, so whoever asks for the header has to take it over. Before the screen
// has a width, 375 stands in for it.
QWidget* QEVLoginViewController::headerView()
{
    const int w = width() > 0 ? width() : 375;
    auto* header = new QWidget();
    header->resize(w, 80);
    auto* logo = new QLabel(header);
    logo->setGeometry(10, 20, 180, 40);
    logo->setPixmap(QEVImages::named(QStringLiteral("LoginHeaderBg@2x"))
                        .scaled(180, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* mobile = new QLabel(header);
    mobile->setGeometry(w - 100, 37, 90, 43);
    mobile->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    mobile->setPixmap(QEVImages::named(QStringLiteral("LoginTitleMobile@2x"))
                          .scaled(90, 43, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return header;
}

// Each call builds a new parentless footer and points the button and label members at its
// contents, so they refer to the footer made last.
QWidget* QEVLoginViewController::footerView()
{
    const int w = width() > 0 ? width() : 375;
    auto* footer = new QWidget();
    footer->resize(w, 200);

    m_loginButton = new QPushButton(QStringLiteral("登录"), footer);
    m_loginButton->setGeometry(10, 2, w - 20, 40);
    m_loginButton->setFont(QEVAppStyle::boldSystemFont(16));
    m_loginButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: %1; }")
            .arg(QEVAppStyle::buttonColor().name()));
    connect(m_loginButton, &QPushButton::clicked, this, &QEVLoginViewController::doLogin);

    m_visitorButton = makeLinkButton(footer, QStringLiteral("游客浏览"), Qt::AlignLeft);
    m_visitorButton->setGeometry(10, 47, 110, 30);
    connect(m_visitorButton, &QPushButton::clicked, this,
            &QEVLoginViewController::doVisitorLogin);

    m_resetButton = makeLinkButton(footer, QStringLiteral("找回密码"), Qt::AlignRight);
    m_resetButton->setGeometry(w - 100, 47, 80, 30);
    connect(m_resetButton, &QPushButton::clicked, this,
            &QEVLoginViewController::doResetPassword);

    m_helpLabel = new QLabel(helpText(), footer);
    m_helpLabel->setGeometry(10, 2 + 40 + 50, w - 20, 60);
    m_helpLabel->setFont(QEVAppStyle::systemFont(11));
    m_helpLabel->setWordWrap(true);
    m_helpLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_helpLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    return footer;
}

int QEVLoginViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return 2;
}

QEVTableViewCell* QEVLoginViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                const QEVIndexPath& indexPath)
{
    if (indexPath.row == 0)
        return customCellWith(tableView, QStringLiteral("帐号"), mobileTextField());
    return customCellWith(tableView, QStringLiteral("密码"), passwordTextField());
}

// The label is added only when a cell is created; a reused one already has it. The field is handed
// over on each call, since the cell that comes back may not be the one that held it before.
QEVTableViewCell* QEVLoginViewController::customCellWith(QEVTableView* tableView,
                                                         const QString& title,
                                                         QLineEdit* textField)
{
    const QString identifier = textField == m_mobileTextField ? kMobileCell : kPasswordCell;
    QEVTableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new QEVTableViewCell(QEVTableViewCell::Style::Default, identifier);
        cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
        auto* label = new QLabel(title, cell->contentView());
        label->setFont(QEVAppStyle::systemFont(14));
        label->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
        label->setGeometry(20, 7, 30, 30);
    }
    // The field belongs to this screen; the row only shows it.
    textField->setParent(cell->contentView());
    // The field starts at 60, after the 20 margin, the 30 label and a gap of 10, and leaves 10 at
    // the right: a 375 wide table gives it 305.
    const int w = tableView->width() > 0 ? tableView->width() : 375;
    textField->setGeometry(20 + 30 + 10, 7, w - 60 - 10, 30);
    // Changing the parent hides a widget, so without this call the row would appear with no field.
    textField->show();
    return cell;
}

void QEVLoginViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
}

// Taking one digit off an 11 digit number leaves 10 and empties the password; typing the eleventh
// leaves it alone. A password typed first is therefore lost once the user starts on the number.
void QEVLoginViewController::textFieldTextDidChange(QLineEdit* field)
{
    if (field == m_mobileTextField && field->text().size() <= kShortPhoneLength)
        passwordTextField()->clear();
}

// Gives the first problem found, or an empty string when the request may be sent. The order
// decides the message: being offline comes first, with both entries blank the phone number is
// named, and an empty number is caught before validatePhone so that it gets its own words.
QString QEVLoginViewController::signInCheckFailure(const QString& phone, const QString& password)
{
    if (!QEVNetworkMonitor::isReachable())
        return QStringLiteral("没有连接网络");
    if (phone.isEmpty())
        return QStringLiteral("手机号码不能为空");
    if (!Utils::validatePhone(phone))
        return QStringLiteral("请输入正确的手机号码");
    if (password.isEmpty())
        return QStringLiteral("密码不能为空");
    return {};
}

void QEVLoginViewController::doLogin()
{
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    // Both texts are copied before logout() and stored after it, so the account this request uses
    // does not depend on what signing out does to the record.
    const QString phone = mobileTextField()->text();
    const QString password = passwordTextField()->text();
    if (const QString failure = signInCheckFailure(phone, password); !failure.isEmpty()) {
        showErrorMessage(failure);
        return;
    }
    QEVSetting* setting = QEVSetting::sharedSetting();
    // Whoever was signed in before is signed out first (its request for this screen as the
    // root does nothing, since this screen is the root).
    setting->logout();
    setting->setPhoneNumber(phone);
    setting->setPassword(password);
    showWaitMessage(QStringLiteral("正在登录..."));
    loginOverHttp(
        setting->phoneNumber(), setting->password(), this,
        [this](const QEVHttpEngine::LoginReply& reply) { loginFinished(reply); },
        [this](const QEVHttpError& error) { loginError(error); });
}

// Hands the outcome to the caller as long as context still exists when it arrives; with a null or
// destroyed context neither callback runs. finished means that a reply body came back, not that
// the sign-in was accepted: reply.ok tells that.
void QEVLoginViewController::loginOverHttp(
    const QString& phone, const QString& password, QObject* context,
    std::function<void(const QEVHttpEngine::LoginReply&)> finished,
    std::function<void(const QEVHttpError&)> failed)
{
    QPointer<QObject> alive = context;
    QEVHttpEngine::loginWithMoblie(
        phone, kRole, password,
        [alive, finished](const QByteArray& body) {
            if (alive)
                finished(QEVHttpEngine::parseLoginReply(body));
        },
        [alive, failed](const QEVHttpError& error) {
            if (alive)
                failed(error);
        });
}

// Only kResetPasswordCode leads on to the reset page; any other code ends with the message. The
// caller supplies the page step because this screen and the guest panel open it differently.
void QEVLoginViewController::showRefusal(const QEVHttpEngine::LoginReply& reply,
                                         QObject* context, std::function<void()> openResetPage)
{
    if (reply.errorCode != kResetPasswordCode) {
        UtilsUI::showAlert(reply.message);
        return;
    }
    auto* alert = new QEVAlertView(QStringLiteral("提示"), reply.message, QStringLiteral("确定"));
    QPointer<QObject> alive = context;
    // The button index is ignored: the alert is given one button, and answering it goes on to the
    // page. The context is checked here because the user may answer after the screen is gone.
    alert->showWithCompletion([alive, openResetPage](int) {
        if (alive)
            openResetPage();
    });
}

void QEVLoginViewController::loginFinished(const QEVHttpEngine::LoginReply& reply)
{
    // Stored for refusals as well, since it comes before the check of reply.ok.
    QEVSetting::sharedSetting()->setCity(reply.city);
    if (reply.ok) {
        // The HUD stays up: the connection's handshake continues the sign-in.
        loginTCP();
        return;
    }
    hideWait();
    showRefusal(reply, this, [this] { doResetPassword(); });
}

// Ends the sign-in after a failed request: no connection was started, so the wait display goes,
// while the account stored by doLogin stays in the settings.
void QEVLoginViewController::loginError(const QEVHttpError& error)
{
    hideWait();
    UtilsUI::showAlert(error.message);
}

// The connect call takes neither phone nor password; doLogin has already put both in the settings
// record.
void QEVLoginViewController::loginTCP()
{
    QEVMessageHandler::handler()->connectToServer();
}

void QEVLoginViewController::doVisitorLogin()
{
    passwordTextField()->clear();
    QEVAppRouter::router().loadVisitorMainPage();
}

// The page gets its own navigation controller because it is presented over this screen; the typed
// entries stay as they are.
void QEVLoginViewController::doResetPassword()
{
    auto* web = new QEVWebViewController(resetPasswordURL());
    web->setShowActionButton(false);
    web->setSpecifiedTitle(QStringLiteral("找回密码"));
    presentViewController(new QEVNavigationViewController(web), true);
}

void QEVLoginViewController::loginFailedNotification(const QString& text)
{
    // Runs for an empty text too, so the wait display left up by loginFinished goes away even when
    // no alert follows.
    hideWait();
    // None: the reason was told already (the store's words).
    if (!text.isEmpty())
        UtilsUI::showAlert(text);
}

void QEVLoginViewController::activeFaildNotifaction(const QString& text)
{
    hideWait();
    UtilsUI::showAlert(text);
}
