#pragma once

#include <QString>

//! What the connection needs of the signed-in account: the auto-login switch that allows
//! reconnection and the heartbeat, and the credentials of the login and activation requests.
//! The settings record provides it in the client; tests hand the plain record below.
class QEVConnectionAccount {
public:
    virtual ~QEVConnectionAccount() = default;
    virtual bool isAutoLogin() const = 0;
    virtual void setIsAutoLogin(bool autoLogin) = 0;
    virtual qint64 userId() const = 0;
    virtual QString phoneNumber() const = 0;
    //! The password as the login request carries it (the frame cipher protects it on the wire).
    virtual QString password() const = 0;
    //! The account's store is open, opened now when it was not; false while it cannot be (the
    //! login waits, so that nothing is received that could not be kept).
    virtual bool openStore() { return true; }
};

//! An account held in memory: auto-login off and no credentials until set.
class QEVPlainConnectionAccount : public QEVConnectionAccount {
public:
    bool isAutoLogin() const override { return m_isAutoLogin; }
    void setIsAutoLogin(bool autoLogin) override { m_isAutoLogin = autoLogin; }
    qint64 userId() const override { return m_userId; }
    QString phoneNumber() const override { return m_phoneNumber; }
    QString password() const override { return m_password; }

    void setUserId(qint64 userId) { m_userId = userId; }
    void setPhoneNumber(const QString& phoneNumber) { m_phoneNumber = phoneNumber; }
    void setPassword(const QString& password) { m_password = password; }

private:
    bool m_isAutoLogin = false;
    qint64 m_userId = 0;
    QString m_phoneNumber;
    QString m_password;
};
