#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QEVTimer;

//! Watches whether the store keeps what must be kept (messages received and sent, the account
//! it opens for): while it cannot, the parent is told once, in the app's words, and the words go
//! once it can again. The log says it once per change. The words travel as QEVNotifyStoreAlert:
//! the text to show, or an empty one when it is over; QEVNotifyStoreBack tells what waits for the
//! store that it takes writes again. Main thread only.
class QEVStoreWatch : public QObject {
    Q_OBJECT
public:
    static constexpr char kBusyText[] =
        "本机的聊天记录正被其他程序占用，暂时无法接收消息。关闭该程序后会自动继续。";
    static constexpr char kCannotWriteText[] =
        "本机存储空间不足或存储出错，消息暂时无法保存。请清理存储空间，恢复后会自动继续。";
    static constexpr char kMadeAnewText[] =
        "本机的聊天记录已损坏，已另存一份并重新建立。聊天记录将从服务器重新获取。";
    //! Damage a statement met while the store is open: what cannot be read is left out.
    static constexpr char kDamagedInUseText[] =
        "本机的聊天记录已损坏，部分记录无法显示。重新启动后将另存一份并重新建立，聊天记录将从服务器"
        "重新获取。";
    //! A store whose schema this build cannot read: it is left as it is.
    static constexpr char kUnreadableText[] =
        "本机的聊天记录由较新版本的软件保存，当前版本无法打开。请升级到最新版本，本机的聊天记录已原样"
        "保留。";
    //! Another program holding the store is told after this long (`store/openAlertMs`).
    static constexpr int kBusyAlertMs = 10000;
    //! While the store is held, whether it is free again is tried this often.
    static constexpr int kProbeMs = 1000;

    static QEVStoreWatch* instance();
    //! Test-only: forgets the instance (QEVSQLiteHandler::resetForTesting does it too).
    static void resetForTesting();
    ~QEVStoreWatch() override;

    //! Something that must be kept was not: QEVSQLiteHandler::lastFailure() tells why.
    void writeFailed();
    //! Something that must be kept was: whatever kept writes out is over, and what waits for the
    //! store hears it is back.
    void writeSucceeded();
    //! The user database was damaged and a new one made in its place: told once.
    void storeMadeAnew();
    //! A statement found the open user database damaged, or (`inSchema`) its schema unreadable
    //! by this build: told once.
    void damageMet(bool inSchema);
    //! An opening found the user database's schema unreadable by this build: told at each.
    void storeUnreadable();
    //! The words shown now, empty when none: a screen that starts listening late shows them.
    QString alertText() const { return m_alert; }
    //! Writes that must be kept fail now.
    bool isFailing() const { return m_trouble != Trouble::None; }

private:
    enum class Trouble { None, Busy, CannotWrite };

    QEVStoreWatch();
    void probe();
    void show(const char* text);
    void end();
    //! Words that stay until the parent closes them, whatever the store does next.
    static bool isLasting(const QString& words);

    Trouble m_trouble = Trouble::None;
    //! Steady milliseconds when the present trouble began.
    qint64 m_since = 0;
    QString m_alert;
    //! The damage met in use was told.
    bool m_damageTold = false;
    std::unique_ptr<QEVTimer> m_probe;
};
