#pragma once

#include <QObject>

//! Unread counts of the learning and discovery tabs, shown as tab badges. One shared instance.
class QEVAppMsgDataHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 unreadStudyAppMsgCount READ unreadStudyAppMsgCount WRITE
                   setUnreadStudyAppMsgCount NOTIFY unreadStudyAppMsgCountChanged)
    Q_PROPERTY(qint64 unreadFindAppMsgCount READ unreadFindAppMsgCount WRITE
                   setUnreadFindAppMsgCount NOTIFY unreadFindAppMsgCountChanged)

public:
    static QEVAppMsgDataHandler* handler();
    //! Test-only: drops the instance.
    static void resetForTesting();

    qint64 unreadStudyAppMsgCount() const { return m_unreadStudyAppMsgCount; }
    void setUnreadStudyAppMsgCount(qint64 count);
    qint64 unreadFindAppMsgCount() const { return m_unreadFindAppMsgCount; }
    void setUnreadFindAppMsgCount(qint64 count);

    //! Asks for the counts; the service offers no such request, so nothing changes.
    void pullAppMsgCount() {}
    void logout();

Q_SIGNALS:
    void unreadStudyAppMsgCountChanged(qint64 count);
    void unreadFindAppMsgCountChanged(qint64 count);

private:
    QEVAppMsgDataHandler();
    qint64 m_unreadStudyAppMsgCount = 0;
    qint64 m_unreadFindAppMsgCount = 0;
};
