#pragma once

#include <QObject>
#include <QPair>
#include <QSet>

#include <functional>
#include <memory>

class QEVMessage;
struct QEVMasterMessage;

//! Unread counts of the tips that arrived while their screen was not in front: class notices,
//! homework, daily performance, and administrator notices. Memory only: they start at 0 with the
//! process and go back to 0 at sign-out, and so does the record of which tips were counted. One
//! shared instance, used on the main thread.
class QEVTipsUnReadHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 unReadNoticeCount READ unReadNoticeCount WRITE setUnReadNoticeCount NOTIFY
                   unReadNoticeCountChanged)
    Q_PROPERTY(qint64 unReadHomeWorkCount READ unReadHomeWorkCount WRITE setUnReadHomeWorkCount
                   NOTIFY unReadHomeWorkCountChanged)
    Q_PROPERTY(qint64 unReadPerformanceCount READ unReadPerformanceCount WRITE
                   setUnReadPerformanceCount NOTIFY unReadPerformanceCountChanged)
    Q_PROPERTY(qint64 unReadMasterNoticeCount READ unReadMasterNoticeCount WRITE
                   setUnReadMasterNoticeCount NOTIFY unReadMasterNoticeCountChanged)

public:
    //! Answers whether the screen in front (the top screen of the selected tab, else the
    //! window's root) is of the named screen class or a subclass of it. Installed by the screens,
    //! which the core cannot see.
    using CurrentScreenProbe = std::function<bool(const char* screenClassName)>;

    //! The shared instance; the first call creates it and starts counting received tips. A tip
    //! that arrives before that is not counted.
    static QEVTipsUnReadHandler* handler();
    //! Test-only: drops the instance.
    static void resetForTesting();

    qint64 unReadNoticeCount() const { return m_unReadNoticeCount; }
    void setUnReadNoticeCount(qint64 count);
    qint64 unReadHomeWorkCount() const { return m_unReadHomeWorkCount; }
    void setUnReadHomeWorkCount(qint64 count);
    qint64 unReadPerformanceCount() const { return m_unReadPerformanceCount; }
    void setUnReadPerformanceCount(qint64 count);
    qint64 unReadMasterNoticeCount() const { return m_unReadMasterNoticeCount; }
    void setUnReadMasterNoticeCount(qint64 count);

    //! Sign-out: every counter goes back to 0 and the counted tips are forgotten, so the next
    //! account starts without the last one's badges.
    void logout();

    //! Without a probe no screen counts as in front, so every tip counts.
    void setCurrentScreenProbe(CurrentScreenProbe probe) { m_currentScreen = std::move(probe); }

    //! Counts one received tip by its session type: 40 homework, 20 class notice, 31 and 32
    //! performance, unless that kind's screen is in front; any other type counts nothing. A tip
    //! counts once by its server id and sender: the service hands out again what it was not told
    //! arrived (a lost acknowledgement), and that copy counts nothing. A tip without a server id
    //! counts each time.
    void updateUnreadCountWithTip(const QEVMessage& tip);
    //! Counts one administrator notice unless the administrator-notice composer is in front.
    void updateUnreadCountWithMasterTip(const QEVMasterMessage& notice);

Q_SIGNALS:
    void unReadNoticeCountChanged(qint64 count);
    void unReadHomeWorkCountChanged(qint64 count);
    void unReadPerformanceCountChanged(qint64 count);
    void unReadMasterNoticeCountChanged(qint64 count);

private:
    QEVTipsUnReadHandler();
    bool isCurrentScreen(const char* screenClassName) const;
    //! Whether the tip was met before; marks it met.
    bool isRepeat(const QEVMessage& tip);

    qint64 m_unReadNoticeCount = 0;
    qint64 m_unReadHomeWorkCount = 0;
    qint64 m_unReadPerformanceCount = 0;
    qint64 m_unReadMasterNoticeCount = 0;
    CurrentScreenProbe m_currentScreen;
    //! (server id, sender) of every tip met since the start or the last sign-out, counted or
    //! not (one that came while its screen was in front was seen there).
    QSet<QPair<qint64, qint64>> m_metTips;
};
