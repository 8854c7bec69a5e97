#pragma once

#include <QObject>
#include <QString>

//! Base of the screen models: the last failure's code and text, and a modelFailed signal that the
//! observing screen connects to (a released or unconnected observer hears nothing).
class QEVModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint32 errorCode READ errorCode WRITE setErrorCode)
    Q_PROPERTY(QString errorMsg READ errorMsg WRITE setErrorMsg)
public:
    explicit QEVModel(QObject* parent = nullptr);

    //! The server's result code or a local one.
    qint32 errorCode() const { return m_errorCode; }
    void setErrorCode(qint32 code) { m_errorCode = code; }
    QString errorMsg() const { return m_errorMsg; }
    void setErrorMsg(const QString& message) { m_errorMsg = message; }

    //! Reports a failure after errorCode and errorMsg were set.
    void notifyDelegateFaild();
    //! Sets both fields, then reports.
    void failWith(qint32 code, const QString& message);

Q_SIGNALS:
    void modelFailed(QEVModel* model);

private:
    qint32 m_errorCode = 0;
    QString m_errorMsg;
};
