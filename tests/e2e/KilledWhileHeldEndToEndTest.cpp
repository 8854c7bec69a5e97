// The client killed outright (SIGKILL) while texts it was sent wait for a store another program
// holds: the next start of the client program finds them and each reaches the service once, in
// order. The client that is killed is this test program run again for one test of its own,
// driven through its window; the one that starts after it is the client program.
#include "AppEndToEndTest.h"

#include "support/OutsideStoreLock.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

constexpr char kChildSetup[] = "FALEN_KILLED_CLIENT";
const QString kStart = QStringLiteral("杀掉前锁住时");

QStringList heldTexts()
{
    return {kStart + QStringLiteral("一"), kStart + QStringLiteral("二"),
            kStart + QStringLiteral("三")};
}

QString textsAtService(const falen::test::DevServer& server)
{
    return server
        .stateValue("SELECT group_concat(text, '|') FROM (SELECT CAST(content AS TEXT) AS text "
                    "FROM chat_messages WHERE sender = ? AND CAST(content AS TEXT) LIKE "
                    "'杀掉前锁住时%' ORDER BY id)",
                    kParent)
        .value_or(QString());
}

const QString kAcceptedText = QStringLiteral("锁住时送达的一条");

//! The client to be killed: signed in on the parent test's service and documents.
class KilledClient : public AppEndToEndTest {
protected:
    void SetUp() override { falen::test::AppTest::SetUp(); }
    QString openChatFromSetup(QEVChatViewController** chat);
    void type(QEVChatViewController* chat, const QString& text);
};

} // namespace

//! In the client to be killed: signs in on the parent test's service and documents, as its
//! setup says, and opens the chat with parent 3002; the documents folder, or empty on failure.
QString KilledClient::openChatFromSetup(QEVChatViewController** chat)
{
    const QStringList setup = QString::fromUtf8(qgetenv(kChildSetup)).split(QLatin1Char('|'));
    if (setup.size() != 6)
        return {};
    QEVEnvironment::setDocumentsRoot(setup[0]);
    const falen::test::DevServer server = falen::test::DevServer::runningAt(
        setup[1].toUShort(), setup[2].toUShort(), setup[3].toUShort());
    server.configureClient();
    m_account = {setup[4], setup[5]};
    QEVMessageViewController* list = signedInConversationList();
    *chat = list ? openTodaysChatWith(list, 3002) : nullptr;
    if (!*chat)
        return {};
    std::printf("CHILD chat open\n");
    std::fflush(stdout);
    return setup[0];
}

void KilledClient::type(QEVChatViewController* chat, const QString& text)
{
    QTextEdit* field = chat->inputBarView()->textView()->internalTextView();
    tap(field->viewport());
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(field->toPlainText().isEmpty());
}

// Run by the test below only, in a process of its own: signs in, opens the chat with parent
// 3002, and once told the store is held, sends three texts and waits to be killed.
TEST_F(KilledClient, DISABLED_SendsWhileTheStoreIsHeldAndWaitsToBeKilled)
{
    QEVChatViewController* chat = nullptr;
    const QString documents = openChatFromSetup(&chat);
    ASSERT_FALSE(documents.isEmpty()) << "started by the test that kills it";
    const QString held = QDir(documents).filePath(QStringLiteral("store-held"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(held); }, 60000));
    for (const QString& text : heldTexts())
        ASSERT_NO_FATAL_FAILURE(type(chat, text));
    ASSERT_EQ(QEVMessageDataHandler::handler()->heldCount(), 3);
    std::printf("CHILD held\n");
    std::fflush(stdout);
    // Nothing ends the wait but the kill.
    EXPECT_TRUE(QTest::qWaitFor([] { return false; }, 120000)) << "not killed";
}

// The same for the test of an acceptance under a lock: once told the service is paused, sends a
// text (stored and written, not answered); once its acceptance came while the store was held,
// waits to be killed.
TEST_F(KilledClient, DISABLED_HasATextAcceptedUnderALockAndWaitsToBeKilled)
{
    QEVChatViewController* chat = nullptr;
    const QString documents = openChatFromSetup(&chat);
    ASSERT_FALSE(documents.isEmpty()) << "started by the test that kills it";
    const QString paused = QDir(documents).filePath(QStringLiteral("service-paused"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(paused); }, 60000));
    ASSERT_NO_FATAL_FAILURE(type(chat, kAcceptedText));
    const auto sent = [] {
        const QEVTopicPtr topic = QEVMessageDataHandler::handler()->topic();
        for (const QEVMessagePtr& m : topic ? topic->mMsgs : QList<QEVMessagePtr>()) {
            if (m->mContent == kAcceptedText)
                return m;
        }
        return QEVMessagePtr();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent() && sent()->msgId != 0; }, 10000));
    std::printf("CHILD sent\n");
    std::fflush(stdout);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return sent()->mOriginateMessageID() != 0
                && QEVMessageDataHandler::handler()->heldCount() == 1;
        },
        30000));
    std::printf("CHILD accepted under lock\n");
    std::fflush(stdout);
    EXPECT_TRUE(QTest::qWaitFor([] { return false; }, 120000)) << "not killed";
}

namespace {

//! The parent side: a client of this test program started to be killed, and the client program
//! started after it on the same documents.
class KilledWhileHeldTest : public AppEndToEndTest {
protected:
    void SetUp() override
    {
        AppEndToEndTest::SetUp();
        m_client = m_documents.filePath(QStringLiteral("client"));
        ASSERT_TRUE(QDir().mkpath(m_client));
        m_other = falen::devserver::test::signedInClient(m_server->tcpPort(), 3002,
                                                         QStringLiteral("parent3002"));
        ASSERT_TRUE(m_other);
        m_other->send(falen::devserver::test::textRequest(1, kParent, QStringLiteral("在吗？")));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    void TearDown() override
    {
        for (QProcess* process : {&m_killed, &m_restarted}) {
            process->kill();
            process->waitForFinished(5000);
        }
        AppEndToEndTest::TearDown();
    }
    //! Starts the client to be killed, running the child test `name`.
    void startKilled(const char* name)
    {
        QProcessEnvironment env = m_env;
        env.insert(QString::fromLatin1(kChildSetup),
                   QStringList{m_client, QString::number(m_server->tcpPort()),
                               QString::number(m_server->httpPort()),
                               QString::number(m_server->partnerPort()), m_account.phone,
                               m_account.password}
                       .join(QLatin1Char('|')));
        m_killed.setProcessEnvironment(env);
        m_killed.setProcessChannelMode(QProcess::MergedChannels);
        m_killed.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=KilledClient.") + QString::fromLatin1(name)});
    }
    //! Waits for the client to be killed to print `line`.
    bool said(const char* line)
    {
        return QTest::qWaitFor(
                   [&] {
                       m_output += m_killed.readAll();
                       return m_output.contains(line) || m_killed.state() == QProcess::NotRunning;
                   },
                   60000)
            && m_output.contains(line);
    }
    void kill()
    {
        ::kill(pid_t(m_killed.processId()), SIGKILL);
        ASSERT_TRUE(m_killed.waitForFinished(10000));
    }
    void flag(const char* name)
    {
        QFile file(QDir(m_client).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    //! The client program starts on the same documents (and signs in); true once its main
    //! shell shows.
    bool restart()
    {
        const QString config = m_documents.filePath(QStringLiteral("client.ini"));
        if (!falen::test::writeSignedInClientConfig(config, *m_server, m_account))
            return false;
        m_restarted.setProcessEnvironment(m_env);
        m_restarted.setProcessChannelMode(QProcess::MergedChannels);
        m_restarted.start(falen::test::clientProgramPath(), {QStringLiteral("--config"), config,
                                                             QStringLiteral("--documents"),
                                                             m_client});
        return QTest::qWaitFor(
            [&] {
                m_log += m_restarted.readAll();
                return m_log.contains("main shell shown");
            },
            30000);
    }
    QString journal() const { return QDir(m_client).filePath(QStringLiteral("Journal/3001.journal")); }
    QString store() const
    {
        return QDir(m_client).filePath(QStringLiteral("Users/%1.sqlite").arg(kParent));
    }
    void killWithTextsHeldAndStartAgain(bool newVersion);
    //! How often the service saw `needle` in its log.
    int inServiceLog(const QString& needle) { return int(m_server->log().count(needle)); }

    QTemporaryDir m_documents;
    QString m_client;
    std::unique_ptr<falen::devserver::test::RawClient> m_other;
    QProcessEnvironment m_env;
    QProcess m_killed;
    QProcess m_restarted;
    QByteArray m_output;
    QByteArray m_log;
};

} // namespace

// Killed with texts held, started again: each text reaches the service once, in order.
void KilledWhileHeldTest::killWithTextsHeldAndStartAgain(bool newVersion)
{
    startKilled("DISABLED_SendsWhileTheStoreIsHeldAndWaitsToBeKilled");
    ASSERT_TRUE(said("CHILD chat open")) << m_output.constData();
    falen::test::OutsideStoreLock lock(store());
    ASSERT_TRUE(lock.isHolding());
    ASSERT_NO_FATAL_FAILURE(flag("store-held"));
    ASSERT_TRUE(said("CHILD held")) << m_output.constData();
    ASSERT_NO_FATAL_FAILURE(kill());
    EXPECT_EQ(textsAtService(*m_server), QString());
    if (newVersion) {
        // The killed client's start was of an earlier version.
        QFile defaults(QDir(m_client).filePath(QStringLiteral("UserDefaults.json")));
        ASSERT_TRUE(defaults.open(QIODevice::ReadWrite));
        QByteArray json = defaults.readAll();
        ASSERT_TRUE(json.contains(QEVAppDelegate::runningVersion().toUtf8()));
        json.replace(QEVAppDelegate::runningVersion().toUtf8(), "0.0.1");
        ASSERT_TRUE(defaults.resize(0));
        defaults.write(json);
    }

    // The client program starts again on the same documents while the lock still holds; then
    // the lock ends.
    ASSERT_TRUE(restart()) << m_log.constData();
    if (!newVersion) {
        EXPECT_EQ(textsAtService(*m_server), QString());
    }
    lock.release();
    const QString expected = heldTexts().join(QLatin1Char('|'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return textsAtService(*m_server) == expected; }, 30000))
        << qPrintable(textsAtService(*m_server)) << (m_log + m_restarted.readAll()).constData();
    // Accepted, nothing of them is kept to go again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(journal()); }, 30000));
}

TEST_F(KilledWhileHeldTest, TextsHeldWhenTheClientIsKilledReachTheServiceOnceAfterARestart)
{
    killWithTextsHeldAndStartAgain(false);
}

// The start after the kill is the first of a new version, which clears the stores (the account
// signs in again through the sign-in screen): what she sent is not the stores' to lose.
TEST_F(KilledWhileHeldTest, TextsHeldWhenTheClientIsKilledReachTheServiceAfterANewVersionStarts)
{
    killWithTextsHeldAndStartAgain(true);
}

// The service accepted a text while another program held the store, and the client was killed
// before the store took the acceptance: started again (and signed in while the lock still
// holds), the client writes the text to the service no second time, counted in the requests the
// service received and not only in its rows; once the lock ends the acceptance is stored.
TEST_F(KilledWhileHeldTest, ATextAcceptedUnderALockIsWrittenOnceAfterAKill)
{
    startKilled("DISABLED_HasATextAcceptedUnderALockAndWaitsToBeKilled");
    ASSERT_TRUE(said("CHILD chat open")) << m_output.constData();
    m_server->pause();
    ASSERT_NO_FATAL_FAILURE(flag("service-paused"));
    ASSERT_TRUE(said("CHILD sent")) << m_output.constData();
    falen::test::OutsideStoreLock lock(store());
    ASSERT_TRUE(lock.isHolding());
    m_server->resume();
    ASSERT_TRUE(said("CHILD accepted under lock")) << m_output.constData();
    ASSERT_NO_FATAL_FAILURE(kill());
    const QString sent = QStringLiteral("of user %1 received").arg(kParent);
    const int signIns = inServiceLog(QStringLiteral("user %1 signed in").arg(kParent));
    ASSERT_EQ(inServiceLog(sent), 1);

    ASSERT_TRUE(restart()) << m_log.constData();
    // Signed in under the lock: what the sign-in would send again, it has sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return inServiceLog(QStringLiteral("user %1 signed in").arg(kParent)) > signIns; },
        30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_log.contains("main shell shown"); }));
    lock.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(journal()); }, 30000))
        << (m_log + m_restarted.readAll()).constData();
    EXPECT_EQ(inServiceLog(sent), 1) << qPrintable(m_server->log());
    EXPECT_EQ(m_server
                  ->stateValue("SELECT count(*) FROM chat_messages WHERE sender = ? AND "
                               "CAST(content AS TEXT) = '锁住时送达的一条'",
                               kParent)
                  .value_or(QString()),
              QStringLiteral("1"));
}
