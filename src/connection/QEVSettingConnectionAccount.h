#pragma once

#include "connection/QEVConnectionAccount.h"

//! The connection's account read from the settings record of the signed-in user.
class QEVSettingConnectionAccount : public QEVConnectionAccount {
public:
    bool isAutoLogin() const override;
    void setIsAutoLogin(bool autoLogin) override;
    qint64 userId() const override;
    QString phoneNumber() const override;
    QString password() const override;
    bool openStore() override;
};
