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

//! The client to be killed: signed in on the parent test's service and documents.
class KilledClient : public AppEndToEndTest {
protected:
    void SetUp() override { falen::test::AppTest::SetUp(); }
};

} // namespace

// Run by the test below only, in a process of its own: signs in, opens the chat with parent
// 3002, and once told the store is held, sends three texts and waits to be killed.
TEST_F(KilledClient, DISABLED_SendsWhileTheStoreIsHeldAndWaitsToBeKilled)
{
    const QStringList setup = QString::fromUtf8(qgetenv(kChildSetup)).split(QLatin1Char('|'));
    ASSERT_EQ(setup.size(), 6) << "started by the test that kills it";
    QEVEnvironment::setDocumentsRoot(setup[0]);
    const falen::test::DevServer server = falen::test::DevServer::runningAt(
        setup[1].toUShort(), setup[2].toUShort(), setup[3].toUShort());
    server.configureClient();
    m_account = {setup[4], setup[5]};
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    QEVChatViewController* chat = openTodaysChatWith(list, 3002);
    ASSERT_NE(chat, nullptr);
    std::printf("CHILD chat open\n");
    std::fflush(stdout);
    const QString held = QDir(setup[0]).filePath(QStringLiteral("store-held"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(held); }, 60000));

    QTextEdit* field = chat->inputBarView()->textView()->internalTextView();
    for (const QString& text : heldTexts()) {
        tap(field->viewport());
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, Qt::NoModifier);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(field->toPlainText().isEmpty());
    }
    ASSERT_EQ(QEVMessageDataHandler::handler()->heldCount(), 3);
    std::printf("CHILD held\n");
    std::fflush(stdout);
    // Nothing ends the wait but the kill.
    EXPECT_TRUE(QTest::qWaitFor([] { return false; }, 120000)) << "not killed";
}

TEST_F(AppEndToEndTest, TextsHeldWhenTheClientIsKilledReachTheServiceOnceAfterARestart)
{
    QTemporaryDir documents;
    const QString client = documents.filePath(QStringLiteral("client"));
    ASSERT_TRUE(QDir().mkpath(client));
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), 3002,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    other->send(falen::devserver::test::textRequest(1, kParent, QStringLiteral("在吗？")));

    QProcess killed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildSetup),
               QStringList{client, QString::number(m_server->tcpPort()),
                           QString::number(m_server->httpPort()),
                           QString::number(m_server->partnerPort()), m_account.phone,
                           m_account.password}
                   .join(QLatin1Char('|')));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    killed.setProcessEnvironment(env);
    killed.setProcessChannelMode(QProcess::MergedChannels);
    killed.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=KilledClient.*")});
    QByteArray output;
    const auto said = [&](const char* line) {
        return QTest::qWaitFor(
                   [&] {
                       output += killed.readAll();
                       return output.contains(line) || killed.state() == QProcess::NotRunning;
                   },
                   60000)
            && output.contains(line);
    };
    ASSERT_TRUE(said("CHILD chat open")) << output.constData();
    falen::test::OutsideStoreLock lock(
        QDir(client).filePath(QStringLiteral("Users/%1.sqlite").arg(kParent)));
    ASSERT_TRUE(lock.isHolding());
    QFile flag(QDir(client).filePath(QStringLiteral("store-held")));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    ASSERT_TRUE(said("CHILD held")) << output.constData();
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));
    EXPECT_EQ(textsAtService(*m_server), QString());

    // The client program starts again on the same documents while the lock still holds; then
    // the lock ends.
    const QString config = documents.filePath(QStringLiteral("client.ini"));
    ASSERT_TRUE(falen::test::writeSignedInClientConfig(config, *m_server, m_account));
    QProcess restarted;
    env.remove(QString::fromLatin1(kChildSetup));
    restarted.setProcessEnvironment(env);
    restarted.setProcessChannelMode(QProcess::MergedChannels);
    restarted.start(falen::test::clientProgramPath(),
                    {QStringLiteral("--config"), config, QStringLiteral("--documents"), client});
    const auto stop = qScopeGuard([&] {
        restarted.kill();
        restarted.waitForFinished(5000);
    });
    QByteArray log;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            log += restarted.readAll();
            return log.contains("main shell shown");
        },
        30000))
        << log.constData();
    EXPECT_EQ(textsAtService(*m_server), QString());
    lock.release();
    const QString expected = heldTexts().join(QLatin1Char('|'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return textsAtService(*m_server) == expected; }, 30000))
        << qPrintable(textsAtService(*m_server)) << (log + restarted.readAll()).constData();
    // Accepted, nothing of them is kept to go again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !QFile::exists(QDir(client).filePath(QStringLiteral("Users/3001.journal"))); },
        30000));
}
