#include "store/QEVStoreWatch.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <utility>

namespace {

std::unique_ptr<QEVStoreWatch>& storage()
{
    static std::unique_ptr<QEVStoreWatch> watch;
    return watch;
}

void post(const char* name, const QVariant& object = {})
{
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(name), object);
}

} // namespace

QEVStoreWatch* QEVStoreWatch::instance()
{
    auto& watch = storage();
    if (!watch)
        watch.reset(new QEVStoreWatch());
    return watch.get();
}

void QEVStoreWatch::resetForTesting()
{
    storage().reset();
}

QEVStoreWatch::QEVStoreWatch()
    : m_probe(std::make_unique<QEVTimer>())
    , m_newsTimer(std::make_unique<QEVTimer>())
{
    m_probe->setSingleShot(true);
    connect(m_probe.get(), &QEVTimer::timeout, this, &QEVStoreWatch::probe);
    m_newsTimer->setSingleShot(true);
    connect(m_newsTimer.get(), &QEVTimer::timeout, this, [this] {
        m_news.clear();
        refresh();
    });
}

QEVStoreWatch::~QEVStoreWatch() = default;

void QEVStoreWatch::writeFailed()
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    const QEVSQLiteHandler::Failure failure = store.lastFailure();
    // Nothing was tried (no store open yet, say): nothing is known of it.
    if (failure == QEVSQLiteHandler::Failure::None)
        return;
    const bool busy = failure == QEVSQLiteHandler::Failure::Busy;
    const Trouble trouble = busy ? Trouble::Busy : Trouble::Failing;
    const qint64 now = QEVClock::steadyMSecs();
    QString words;
    switch (failure) {
    case QEVSQLiteHandler::Failure::Busy:
        words = QString::fromUtf8(store.db() ? kBusyText : kHeldText);
        break;
    case QEVSQLiteHandler::Failure::NoSpace:
        words = QString::fromUtf8(kNoSpaceText);
        break;
    case QEVSQLiteHandler::Failure::CannotWrite:
        words = QString::fromUtf8(kRefusedText)
                    .arg(refusalReason(store.lastFailureCode(), store.lastFailureMessage()));
        break;
    default:
        // Damage and a schema this build cannot read are told on their own (below).
        break;
    }
    if (trouble != m_trouble || words != m_troubleWords) {
        if (busy)
            qCWarning(lcFalen) << "store: another program holds it; what must be kept waits";
        else
            qCWarning(lcFalen).noquote()
                << QStringLiteral("store: writes fail (%1); what must be kept waits")
                       .arg(store.lastFailureMessage());
        if (trouble != m_trouble) {
            m_since = now;
            m_troubleSaid = false;
        }
        m_trouble = trouble;
        m_troubleWords = words;
    }
    m_heldWhole = busy && !store.db();
    if (failure == QEVSQLiteHandler::Failure::Damaged
        || failure == QEVSQLiteHandler::Failure::UnreadableSchema) {
        damageMet(failure == QEVSQLiteHandler::Failure::UnreadableSchema);
        return;
    }
    if (busy) {
        // A lock of a moment is not worth a word; a store she cannot even open is.
        const int alertMs =
            FalenConfig::instance().integer(QStringLiteral("store/openAlertMs"), kBusyAlertMs);
        m_troubleSaid = m_troubleSaid || m_heldWhole || now - m_since >= alertMs;
        // Whether the lock is gone is asked for here: what waits for it is tried again on its
        // own schedule, which may back off far longer.
        if (!m_probe->isActive())
            m_probe->start(kProbeMs);
    } else {
        // A full disk or a refusal does not end by itself soon.
        m_troubleSaid = true;
    }
    refresh();
}

void QEVStoreWatch::writeSucceeded()
{
    if (m_trouble == Trouble::None)
        return;
    qCInfo(lcFalen) << "store: what must be kept is written again";
    end();
}

void QEVStoreWatch::storeOpened()
{
    m_unreadable = false;
    if (m_trouble == Trouble::Busy && m_heldWhole) {
        qCInfo(lcFalen) << "store: opens again";
        m_trouble = Trouble::None;
        m_heldWhole = false;
        m_probe->stop();
        // What waits for the store hears it once the opening's caller has read what it opened
        // the store for.
        QMetaObject::invokeMethod(
            this, [] { post(QEVNotifyStoreBack); }, Qt::QueuedConnection);
    }
    refresh();
}

void QEVStoreWatch::accountClosed()
{
    m_trouble = Trouble::None;
    m_heldWhole = false;
    m_unreadable = false;
    m_probe->stop();
    refresh();
}

void QEVStoreWatch::storeMadeAnew()
{
    m_trouble = Trouble::None;
    m_probe->stop();
    tellNews(QString::fromUtf8(kMadeAnewText));
}

void QEVStoreWatch::storeUnreadable()
{
    m_unreadable = true;
    refresh();
}

void QEVStoreWatch::damageMet(bool inSchema)
{
    if (inSchema) {
        m_unreadable = true;
        refresh();
        return;
    }
    if (std::exchange(m_damageTold, true))
        return;
    qCWarning(lcFalen) << "store: damage met in use; the parent is told";
    tellNews(QString::fromUtf8(kDamagedInUseText));
}

void QEVStoreWatch::journalFailed(int error)
{
    m_journalError = error;
    refresh();
}

void QEVStoreWatch::setUnsaved(qsizetype count)
{
    m_unsaved = count;
    refresh();
}

void QEVStoreWatch::probe()
{
    if (m_trouble != Trouble::Busy)
        return;
    QEVSQLiteDatabase* db = QEVSQLiteHandler::handler().db();
    // The settings record and the login try to open it on their own.
    if (!db)
        return;
    if (db->inTransaction()) {
        m_probe->start(kProbeMs);
        return;
    }
    // The write lock, taken and given back at once: the same few milliseconds' wait as any
    // write of this thread.
    const bool free = db->execute("BEGIN IMMEDIATE") && db->execute("ROLLBACK");
    if (!free) {
        writeFailed();
        return;
    }
    qCInfo(lcFalen) << "store: free again";
    end();
}

void QEVStoreWatch::end()
{
    m_trouble = Trouble::None;
    m_heldWhole = false;
    m_probe->stop();
    refresh();
    // However it came back (the probe, or a write that waited and went through), what waits for
    // the store goes now rather than at its own back-off.
    post(QEVNotifyStoreBack);
}

void QEVStoreWatch::tellNews(const QString& words)
{
    m_news = words;
    m_newsTimer->start(kNewsMs);
    refresh();
}

QString QEVStoreWatch::wordsNow() const
{
    if (m_unsaved > 0) {
        return m_journalError == ENOSPC || m_journalError == EDQUOT || m_journalError == 0
            ? QString::fromUtf8(kUnsavedNoSpaceText)
            : QString::fromUtf8(kUnsavedText).arg(systemReason(m_journalError));
    }
    if (m_trouble != Trouble::None && m_troubleSaid && !m_troubleWords.isEmpty())
        return m_troubleWords;
    if (m_unreadable)
        return QString::fromUtf8(kUnreadableText);
    return m_news;
}

void QEVStoreWatch::refresh()
{
    const QString words = wordsNow();
    if (words == m_alert)
        return;
    m_alert = words;
    post(QEVNotifyStoreAlert, m_alert);
}

QString QEVStoreWatch::refusalReason(int sqliteCode, const QString& sqliteMessage)
{
    // What another program added to the file that this build does not have, by its name.
    static const QRegularExpression missing(QStringLiteral(
        "^(?:no such|unknown) (function|collation sequence|module): ([^\\s(]+)"));
    const QRegularExpressionMatch match = missing.match(sqliteMessage);
    if (match.hasMatch()) {
        const QString what = match.captured(1) == QLatin1String("function")
            ? QStringLiteral("函数")
            : match.captured(1) == QLatin1String("module") ? QStringLiteral("表类型")
                                                            : QStringLiteral("排序规则");
        return QStringLiteral("其他程序给它加入了本软件不支持的%1“%2”").arg(what, match.captured(2));
    }
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("存储空间不足");
    case SQLITE_READONLY:
        return QStringLiteral("文件只能读取，不能写入");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有写入的权限");
    case SQLITE_IOERR:
        return QStringLiteral("磁盘读写出错");
    case SQLITE_CANTOPEN:
        return QStringLiteral("文件无法打开");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("文件的内容无法读取");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("其他程序给它加入的规则拒绝了写入");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_TOOBIG:
        return QStringLiteral("内容太大");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("正被其他程序占用");
    default:
        return QStringLiteral("存储出错（错误码 %1）").arg(sqliteCode & 0xff);
    }
}

QString QEVStoreWatch::systemReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("存储空间不足");
    case EISDIR:
        return QStringLiteral("保存它的位置被一个同名的文件夹占用");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入的权限");
    case EROFS:
        return QStringLiteral("磁盘只能读取，不能写入");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("保存它的文件夹不存在");
    default:
        return QStringLiteral("系统出错（错误码 %1）").arg(error);
    }
}
