#include "store/QEVStoreWatch.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <utility>

namespace {

std::unique_ptr<QEVStoreWatch>& storage()
{
    static std::unique_ptr<QEVStoreWatch> watch;
    return watch;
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
{
    m_probe->setSingleShot(true);
    connect(m_probe.get(), &QEVTimer::timeout, this, &QEVStoreWatch::probe);
}

QEVStoreWatch::~QEVStoreWatch() = default;

void QEVStoreWatch::writeFailed()
{
    const QEVSQLiteHandler::Failure failure = QEVSQLiteHandler::handler().lastFailure();
    // Nothing was tried (no store open yet, say): nothing is known of it.
    if (failure == QEVSQLiteHandler::Failure::None)
        return;
    const Trouble trouble =
        failure == QEVSQLiteHandler::Failure::Busy ? Trouble::Busy : Trouble::CannotWrite;
    const qint64 now = QEVClock::steadyMSecs();
    if (trouble != m_trouble) {
        if (trouble == Trouble::Busy)
            qCWarning(lcFalen) << "store: another program holds it; what must be kept waits";
        else
            qCWarning(lcFalen) << "store: writes fail; what must be kept waits";
        m_trouble = trouble;
        m_since = now;
    }
    if (failure == QEVSQLiteHandler::Failure::Damaged
        || failure == QEVSQLiteHandler::Failure::UnreadableSchema) {
        damageMet(failure == QEVSQLiteHandler::Failure::UnreadableSchema);
        return;
    }
    if (trouble == Trouble::CannotWrite) {
        // A full disk or a failing device does not end by itself soon.
        show(kCannotWriteText);
        return;
    }
    const int alertMs =
        FalenConfig::instance().integer(QStringLiteral("store/openAlertMs"), kBusyAlertMs);
    if (now - m_since >= alertMs)
        show(kBusyText);
    // Whether the lock is gone is asked for here: what waits for it is tried again on its own
    // schedule, which may back off far longer.
    if (!m_probe->isActive())
        m_probe->start(kProbeMs);
}

void QEVStoreWatch::writeSucceeded()
{
    if (m_trouble == Trouble::None)
        return;
    qCInfo(lcFalen) << "store: what must be kept is written again";
    end();
}

void QEVStoreWatch::storeMadeAnew()
{
    m_trouble = Trouble::None;
    m_probe->stop();
    show(kMadeAnewText);
}

void QEVStoreWatch::storeUnreadable()
{
    // Said at every opening that finds it: a sign-in that cannot go on says nothing of its own.
    // The shell does not show words twice that are still on screen.
    m_alert = QString::fromUtf8(kUnreadableText);
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyStoreAlert), m_alert);
}

void QEVStoreWatch::damageMet(bool inSchema)
{
    if (inSchema) {
        show(kUnreadableText);
        return;
    }
    if (std::exchange(m_damageTold, true))
        return;
    qCWarning(lcFalen) << "store: damage met in use; the parent is told";
    show(kDamagedInUseText);
}

void QEVStoreWatch::probe()
{
    if (m_trouble != Trouble::Busy)
        return;
    QEVSQLiteDatabase* db = QEVSQLiteHandler::handler().db();
    // The login waits for the store to open, and tries it on its own.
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

void QEVStoreWatch::show(const char* text)
{
    const QString words = QString::fromUtf8(text);
    if (words == m_alert)
        return;
    m_alert = words;
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyStoreAlert),
                                                 m_alert);
}

void QEVStoreWatch::end()
{
    m_trouble = Trouble::None;
    m_probe->stop();
    if (!m_alert.isEmpty() && !isLasting(m_alert)) {
        m_alert.clear();
        QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyStoreAlert),
                                                     QString());
    }
    // However it came back (the probe, or a write that waited and went through), what waits for
    // the store goes now rather than at its own back-off.
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyStoreBack));
}

bool QEVStoreWatch::isLasting(const QString& words)
{
    // What is past (a store made anew) or is not mended by the store taking writes again (damage
    // it met).
    return words == QString::fromUtf8(kMadeAnewText)
        || words == QString::fromUtf8(kDamagedInUseText);
}
