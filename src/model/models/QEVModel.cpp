/*
 * Stores a failure's code and text before emitting modelFailed, so that receivers read current
 * values.
 */
#include "model/models/QEVModel.h"

QEVModel::QEVModel(QObject* parent)
    : QObject(parent)
{
}

void QEVModel::notifyDelegateFaild()
{
    Q_EMIT modelFailed(this);
}

void QEVModel::failWith(qint32 code, const QString& message)
{
    m_errorCode = code;
    m_errorMsg = message;
    notifyDelegateFaild();
}
