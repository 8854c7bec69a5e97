#pragma once

#include "network/QEVHttpEngine.h"
#include "ui/QEVTableViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>


//! The sign-in screen, the window's root while nobody is signed in: phone number and password,
//! checked here, signed in over HTTP (role 2, parent), then the connection takes over. Also the
//! entry to guest browsing and to the password-reset page.
class QEVLoginViewController : public QEVTableViewController {
    Q_OBJECT
public:
    //! The service's answer that the password must be reset first.
    static constexpr qint64 kResetPasswordCode = 200002;
    static constexpr int kRole = 2;

    explicit QEVLoginViewController(QWidget* parent = nullptr);
    ~QEVLoginViewController() override;

    QLineEdit* mobileTextField();
    QLineEdit* passwordTextField();
    QPushButton* loginButton() const { return m_loginButton; }
    QPushButton* visitorButton() const { return m_visitorButton; }
    QPushButton* resetPasswordButton() const { return m_resetButton; }
    QLabel* helpLabel() const { return m_helpLabel; }

    void doLogin();
    void loginTCP();
    void doVisitorLogin();
    void doResetPassword();

    //! The password-reset page of the service operator.
    static QString resetPasswordURL();
    //! The help text under the buttons, with the customer hotline.
    static QString helpText();
    //! The note of the first failing check before a sign-in (network, phone empty, phone
    //! pattern, password empty), or "" when all pass. Shared with the guest panel.
    static QString signInCheckFailure(const QString& phone, const QString& password);
    //! The HTTP sign-in (role 2, parent): `finished` hears the read reply and `failed` the
    //! transport's error, each only while `context` lives. Shared with the guest panel.
    static void loginOverHttp(const QString& phone, const QString& password, QObject* context,
                              std::function<void(const QEVHttpEngine::LoginReply&)> finished,
                              std::function<void(const QEVHttpError&)> failed);
    //! A refused sign-in: the service's text in an alert; for the reset-password answer, closing
    //! the alert runs openResetPage (while `context` lives).
    static void showRefusal(const QEVHttpEngine::LoginReply& reply, QObject* context,
                            std::function<void()> openResetPage);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    QWidget* headerView() override;
    QWidget* footerView() override;

private:
    void loginFailedNotification(const QString& text);
    void activeFaildNotifaction(const QString& text);
    void textFieldTextDidChange(QLineEdit* field);
    void loginFinished(const QEVHttpEngine::LoginReply& reply);
    void loginError(const QEVHttpError& error);
    QEVTableViewCell* customCellWith(QEVTableView* tableView, const QString& title,
                                     QLineEdit* textField);

    QPointer<QLineEdit> m_mobileTextField;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<QPushButton> m_loginButton;
    QPointer<QPushButton> m_visitorButton;
    QPointer<QPushButton> m_resetButton;
    QPointer<QLabel> m_helpLabel;
};
