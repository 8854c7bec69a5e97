/*
 * Answers the connection's questions about its account by passing each call to the shared settings
 * record. It keeps no copy, so a change in the record shows at the next call, and openStore()
 * returns what the record's openUserStore() gave.
 */
#include "connection/QEVSettingConnectionAccount.h"

#include "model/QEVSetting.h"

bool QEVSettingConnectionAccount::isAutoLogin() const
{
    return QEVSetting::sharedSetting()->isAutoLogin();
}

void QEVSettingConnectionAccount::setIsAutoLogin(bool autoLogin)
{
    QEVSetting::sharedSetting()->setIsAutoLogin(autoLogin);
}

qint64 QEVSettingConnectionAccount::userId() const
{
    return QEVSetting::sharedSetting()->userId();
}

QString QEVSettingConnectionAccount::phoneNumber() const
{
    return QEVSetting::sharedSetting()->phoneNumber();
}

QString QEVSettingConnectionAccount::password() const
{
    return QEVSetting::sharedSetting()->password();
}

bool QEVSettingConnectionAccount::openStore()
{
    return QEVSetting::sharedSetting()->openUserStore();
}
