#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QEVTimer;

//! Watches whether the store keeps what must be kept (messages received and sent, the account
//! it opens for) and what she must know of it, and says one thing at a time, in the app's words,
//! naming the true cause: what she sent is kept nowhere on disk, then what keeps writes out
//! (another program, a full disk, a refusal), then a store this version cannot read, then news
//! of the store (made anew, damage met) for a while. Words that stop being true go. The log says
//! each change once. The words travel as QEVNotifyStoreAlert: the text to show, or an empty one
//! when there is nothing to say; QEVNotifyStoreBack tells what waits for the store that it takes
//! writes again. Main thread only.
class QEVStoreWatch : public QObject {
    Q_OBJECT
public:
    //! Another program holds the store's write lock.
    static constexpr char kBusyText[] =
        "本机的聊天记录正被其他程序占用，暂时无法接收消息。关闭该程序后会自动继续。";
    //! Another program holds the whole store: it cannot even be opened.
    static constexpr char kHeldText[] =
        "本机的聊天记录正被其他程序占用，暂时无法打开。关闭该程序后会自动继续。";
    static constexpr char kNoSpaceText[] =
        "本机存储空间不足，消息暂时无法保存。请清理存储空间，恢复后会自动继续。";
    //! The store refuses writes for another reason: %1 names it (refusalReason()).
    static constexpr char kRefusedText[] =
        "本机的聊天记录无法写入：%1。消息暂时无法保存，恢复后会自动继续。";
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
    //! What the parent sent is kept nowhere on disk: the store did not take it, nor did the
    //! account's journal, for want of room.
    static constexpr char kUnsavedNoSpaceText[] =
        "本机存储空间不足，刚发送的消息暂时无法保存。请清理存储空间，在此之前退出将丢失这些消息。";
    //! The same for another reason: %1 names it (systemReason()).
    static constexpr char kUnsavedText[] =
        "刚发送的消息无法保存到本机：%1。在此之前退出将丢失这些消息。";
    //! Another program holding the store's write lock is told after this long
    //! (`store/openAlertMs`); one holding the whole store, at once.
    static constexpr int kBusyAlertMs = 10000;
    //! While the store is held, whether it is free again is tried this often.
    static constexpr int kProbeMs = 1000;
    //! News of the store (made anew, damage met) is told this long.
    static constexpr int kNewsMs = 12000;

    static QEVStoreWatch* instance();
    //! Test-only: forgets the instance (QEVSQLiteHandler::resetForTesting does it too).
    static void resetForTesting();
    ~QEVStoreWatch() override;

    //! Something that must be kept was not: QEVSQLiteHandler::lastFailure() tells why.
    void writeFailed();
    //! Something that must be kept was: whatever kept writes out is over, and what waits for the
    //! store hears it is back.
    void writeSucceeded();
    //! The user database opened: a store that could not even be opened is back, and one this
    //! version could not read reads again.
    void storeOpened();
    //! The account signed out: what its store kept out, or could not be read, is no longer
    //! anything she waits for.
    void accountClosed();
    //! The user database was damaged and a new one made in its place: told once.
    void storeMadeAnew();
    //! A statement found the open user database damaged, or (`inSchema`) its schema unreadable
    //! by this build: damage is told once, the schema until the store opens again.
    void damageMet(bool inSchema);
    //! An opening found the user database's schema unreadable by this build: told until one
    //! opens it.
    void storeUnreadable();
    //! The account's journal could not take an entry either; `error` is the system's error
    //! number (QEVStoreJournal::lastError()).
    void journalFailed(int error);
    //! How many of the things the parent sent are kept nowhere on disk now.
    void setUnsaved(qsizetype count);
    //! News she should hear of once, for kNewsMs (what she sent that cannot go, say), after
    //! whatever is still true.
    void tellNews(const QString& words);

    //! The words shown now, empty when none: a screen that starts listening late shows them.
    QString alertText() const { return m_alert; }
    //! Writes that must be kept fail now.
    bool isFailing() const { return m_trouble != Trouble::None; }

    //! SQLite's refusal in the app's words: its result code and its own message (the name of a
    //! function, a collating sequence or a table kind it does not have is kept).
    static QString refusalReason(int sqliteCode, const QString& sqliteMessage);
    //! A system error number (errno) in the app's words.
    static QString systemReason(int error);

private:
    enum class Trouble { None, Busy, Failing };

    QEVStoreWatch();
    void probe();
    void end();
    //! Works out the words for now and posts them when they changed.
    void refresh();
    QString wordsNow() const;

    Trouble m_trouble = Trouble::None;
    //! Steady milliseconds when the present trouble began.
    qint64 m_since = 0;
    //! The words of the present trouble, and whether they are said yet (a short lock is not).
    QString m_troubleWords;
    bool m_troubleSaid = false;
    //! The store could not even be opened while another program holds it.
    bool m_heldWhole = false;
    bool m_unreadable = false;
    QString m_news;
    qsizetype m_unsaved = 0;
    int m_journalError = 0;
    QString m_alert;
    //! The damage met in use was told.
    bool m_damageTold = false;
    std::unique_ptr<QEVTimer> m_probe;
    std::unique_ptr<QEVTimer> m_newsTimer;
};
