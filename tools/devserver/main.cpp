// falen-devserver: the local stand-in of the school service on loopback.
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/BoardCommands.h"
#include "devserver/commands/ChatCommands.h"
#include "devserver/commands/NoticeCommands.h"
#include "devserver/commands/SettingsCommands.h"
#include "devserver/http/DevHttpService.h"
#include "devserver/http/DevPartnerService.h"
#include "devserver/http/DevShares.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace falen::devserver;

namespace {

// Runs a server process with three listeners: a TCP message service, an HTTP API and a partner
// API. main() reads the options and the configuration, settles the three ports, opens and seeds
// the store, then sets up and starts the services one after another. TCP and HTTP work on the same
// store, HTTP through callbacks, while the partner service is fed from the fixture object alone. A
// service's port is printed once it listens, and "ready" follows when all three do. Exit code 2
// stands for a bad option, configuration or fixture, 1 for a store or listener that failed to
// open.
int fail(const QString& message, int code)
{
    // Errors go to stderr so that they do not mix with the port lines a script reads from stdout.
    // The code is handed back unchanged, which lets main() end with a single `return fail(...)`.
    std::fprintf(stderr, "falen-devserver: %s\n", qPrintable(message));
    return code;
}

// The port of an address (0 when it names none).
int portOf(const QString& address)
{
    // QUrl::port() gives -1 when the address spells out no port, and max() turns that into 0,
    // which later means "pick a free one". An address with ":8080" gives 8080; a plain http
    // address gives 0, not the scheme's usual 80.
    return std::max(0, QUrl(address).port());
}

// The option's port, or `fallback` when it is not given; none when it is no port.
std::optional<uint> portOption(const QCommandLineParser& parser, const QString& name, int fallback)
{
    // The fallback comes from the configuration, so it is checked like typed input. Without the
    // range test a negative number would wrap in the cast to uint: -1 and 70000 both end as "no
    // port" here.
    if (!parser.isSet(name))
        return fallback >= 0 && fallback <= 65535 ? std::optional<uint>(uint(fallback))
                                                  : std::nullopt;
    // toUInt() clears `ok` for an empty value, for letters and for a negative number, so "abc" and
    // "-1" are refused instead of being read as 0, which would silently ask for a free port.
    bool ok = false;
    const uint port = parser.value(name).toUInt(&ok);
    // The upper bound matters because main() narrows the result to quint16: 65537 would otherwise
    // arrive there as port 1.
    if (!ok || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

int main(int argc, char* argv[])
{
    QEVLog::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("falen-devserver"));

    // An option declared with a value name takes an argument; one without is a flag read through
    // isSet(). A fourth string is the default that value() returns when the option is absent, so
    // those numbers can be converted later without an isSet() test.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the school service"));
    parser.addHelpOption();
    // No parser default is given for the ports: their fallback lies in the configuration, which
    // can itself be named by an option and is therefore known only after parsing.
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("TCP port (0 picks a free one; default: the client's, from "
                                     "its configuration)"),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("config"), QStringLiteral("INI configuration"),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("fixture"), QStringLiteral("JSON fixture"),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("data"),
                      QStringLiteral("state folder (kept between runs; memory when absent)"),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("http-port"),
                      QStringLiteral("HTTP API port (0 picks a free one; default: the client's)"),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("pictures"),
                      QStringLiteral("folder whose pictures the HTTP side serves under "
                                     "/pictures/, before its own demo pictures"),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("partner-port"),
                      QStringLiteral("photo-question partner port (0 picks a free one; default: "
                                     "the client's)"),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("partner-unsolved-polls"),
                      QStringLiteral("result polls a question stays unanswered (-1: never answered)"),
                      QStringLiteral("count"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("partner-fail"),
                      QStringLiteral("partner operation answered with HTTP 503: submit, result or "
                                     "history (repeatable)"),
                      QStringLiteral("operation")});
    parser.addOption({QStringLiteral("partner-not-json"),
                      QStringLiteral("partner operation answered with a body that is not JSON "
                                     "(repeatable)"),
                      QStringLiteral("operation")});
    parser.addOption({QStringLiteral("partner-delay-ms"),
                      QStringLiteral("delay before each partner reply"), QStringLiteral("ms"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("drop-after-frames"),
                      QStringLiteral("cut a connection at its Nth request (N or N:0xCMD counting "
                                     "one command)"),
                      QStringLiteral("n")});
    parser.addOption({QStringLiteral("drop-times"),
                      QStringLiteral("how many connections are cut (default 1)"),
                      QStringLiteral("count"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("drop-random"),
                      QStringLiteral("cut signed-in connections at random requests: P:SEED, the "
                                     "chance per request and the seed (up to --drop-times cuts)"),
                      QStringLiteral("chance")});
    parser.addOption({QStringLiteral("drop-points"),
                      QStringLiteral("where the cuts fall, taken in turn: request (before it is "
                                     "handled), reply (after, before the reply leaves), "
                                     "request-frame, reply-frame (inside the frame); default "
                                     "request"),
                      QStringLiteral("list")});
    parser.addOption({QStringLiteral("pull-repeats-unacknowledged"),
                      QStringLiteral("offline pulls hand out again what was given and not "
                                     "acknowledged")});
    parser.addOption({QStringLiteral("delay-ms"), QStringLiteral("delay every reply and push"),
                      QStringLiteral("ms"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("refuse"),
                      QStringLiteral("answer a request with a failure: 0xREQ:0xREPLY:RESULT:TEXT "
                                     "(repeatable)"),
                      QStringLiteral("refusal")});
    parser.addOption({QStringLiteral("unanswered"),
                      QStringLiteral("read a request and never answer it: 0xREQ (repeatable)"),
                      QStringLiteral("command")});
    parser.addOption({QStringLiteral("refuse-times"),
                      QStringLiteral("how many requests of each --refuse command are refused "
                                     "before it is handled again (0: all)"),
                      QStringLiteral("count"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("unanswered-times"),
                      QStringLiteral("how many requests of each --unanswered command go "
                                     "unanswered before it is answered again (0: all)"),
                      QStringLiteral("count"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("tips-one-millisecond"),
                      QStringLiteral("stamp every tip sent with the time of the first one")});
    parser.addOption({QStringLiteral("history-index-zero"),
                      QStringLiteral("answer every cloud-history page (0x2113) with session "
                                     "index 0")});
    parser.addOption({QStringLiteral("history-reversed"),
                      QStringLiteral("answer the cloud-history pages asked for together "
                                     "(read at once) in the reverse order")});
    parser.addOption({QStringLiteral("history-fault"),
                      QStringLiteral("mishandle one cloud-history page (0x2112): KIND:N or "
                                     "KIND:N:TYPE, the Nth page asked (of that session type), "
                                     "KIND unanswered, refused, twice (answered twice) or other "
                                     "(answered with another session's page); repeatable"),
                      QStringLiteral("fault")});
    parser.addOption({QStringLiteral("refuse-shares"),
                      QStringLiteral("answer every share to class boards with status 0")});
    // process() ends the program by itself on --help, on an unknown option and on a missing value,
    // so the code below sees only options declared above.
    parser.process(app);

    // Has to come before the port options are resolved, because their fallbacks are read from this
    // configuration.
    if (parser.isSet(QStringLiteral("config"))) {
        QString error;
        if (!FalenConfig::instance().loadFile(parser.value(QStringLiteral("config")), &error))
            return fail(error, 2);
    }
    // Without a port option the service listens where the client looks for it: the compiled
    // defaults, or the ports of the --config file both are given.
    const FalenConfig& config = FalenConfig::instance();
    const std::optional<uint> port = portOption(parser, QStringLiteral("port"),
                                                config.integer(QStringLiteral("server/tcpPort")));
    if (!port)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"), 2);
    // The HTTP and partner fallbacks are cut out of base addresses, unlike the TCP one, which is a
    // plain number. A base address without a port therefore leads to a free port, not to an error.
    const std::optional<uint> httpPort =
        portOption(parser, QStringLiteral("http-port"),
                   portOf(config.string(QStringLiteral("server/httpBase"))));
    if (!httpPort)
        return fail(QStringLiteral("--http-port needs a number from 0 to 65535"), 2);
    const std::optional<uint> partnerPort =
        portOption(parser, QStringLiteral("partner-port"),
                   portOf(config.string(QStringLiteral("server/partnerBase"))));
    if (!partnerPort)
        return fail(QStringLiteral("--partner-port needs a number from 0 to 65535"), 2);

    // Declared before the services that refer to it: locals are destroyed in reverse order, so the
    // store outlives the callbacks and services built on it.
    DevStore store(parser.value(QStringLiteral("data")));
    if (!store.isOpen())
        return fail(store.errorString(), 1);
    // Stays an empty object when no fixture is given. The HTTP options and the partner service
    // read it further down in both cases.
    QJsonObject fixtureObject;
    if (parser.isSet(QStringLiteral("fixture"))) {
        QString error;
        const std::optional<QJsonObject> fixture =
            DevStore::readFixture(parser.value(QStringLiteral("fixture")), &error);
        // The conditions run from left to right and stop at the first failure, so `*fixture` is
        // touched only after the file was read, and one `error` string is enough for the whole
        // chain. A new seeding step belongs inside this chain to get the same handling.
        if (!fixture || !store.seedFromFixture(*fixture, &error)
            || !seedChatFromFixture(store, *fixture, &error)
            || !seedBoardsFromFixture(store, *fixture, &error)
            || !seedNoticesFromFixture(store, *fixture, &error)
            || !seedCourseTablesFromFixture(store, *fixture, &error)
            || !seedSettingsFromFixture(store, *fixture, &error)
            || !seedAddressBookChangesFromFixture(store, *fixture, &error))
            return fail(error, 2);
        fixtureObject = *fixture;
    }

    DevTcpService tcp(store);
    // Ties a sign-in on the TCP side to the comments posted afterwards for that user. `tcp` is
    // also the context object, so the connection ends together with the service the lambda refers
    // to.
    QObject::connect(&tcp, &DevTcpService::userSignedIn, &tcp,
                     [&tcp](qint64 userId) { postLaterComments(tcp, userId); });
    // A reference to the service's own settings, not a copy: everything assigned below takes
    // effect in `tcp`. All of it is filled in before listen(), so no connection meets half-set
    // faults.
    DevFaults& faults = tcp.faults();
    // The isSet() test comes first because an absent option yields an empty value, which would
    // otherwise be handed to the parser. Leaving the option out keeps the built-in setting.
    if (parser.isSet(QStringLiteral("drop-after-frames"))
        && !faults.parseDrop(parser.value(QStringLiteral("drop-after-frames"))))
        return fail(QStringLiteral("--drop-after-frames needs N or N:0xCMD"), 2);
    if (parser.isSet(QStringLiteral("drop-random"))
        && !faults.parseRandomDrop(parser.value(QStringLiteral("drop-random"))))
        return fail(QStringLiteral("--drop-random needs P:SEED with 0 < P <= 1"), 2);
    if (parser.isSet(QStringLiteral("drop-points"))
        && !faults.parseCuts(parser.value(QStringLiteral("drop-points"))))
        return fail(QStringLiteral("--drop-points needs request, reply, request-frame or "
                                   "reply-frame, separated by commas"),
                    2);
    // toInt() gives 0 for text that is no number, and no message is printed for it. The declared
    // default "1" applies only when the option is left out.
    faults.dropTimes = parser.value(QStringLiteral("drop-times")).toInt();
    faults.pullRepeatsUnacknowledged = parser.isSet(QStringLiteral("pull-repeats-unacknowledged"));
    // Negative delays are raised to 0: "-50" and "abc" both mean no delay, "200" means 200 ms.
    faults.delayMs = std::max(0, parser.value(QStringLiteral("delay-ms")).toInt());
    faults.tipsOfOneMillisecond = parser.isSet(QStringLiteral("tips-one-millisecond"));
    faults.historyIndexZero = parser.isSet(QStringLiteral("history-index-zero"));
    faults.historyReversed = parser.isSet(QStringLiteral("history-reversed"));
    // values() returns each occurrence of a repeatable option and an empty list when there is
    // none, so the loop needs no isSet() test. The first entry that cannot be parsed ends the run.
    for (const QString& refusal : parser.values(QStringLiteral("refuse"))) {
        if (!faults.parseRefusal(refusal))
            return fail(QStringLiteral("--refuse needs 0xREQ:0xREPLY:RESULT:TEXT"), 2);
    }
    for (const QString& fault : parser.values(QStringLiteral("history-fault"))) {
        if (!faults.parseHistoryFault(fault))
            return fail(QStringLiteral("--history-fault needs KIND:N or KIND:N:TYPE, KIND one of "
                                       "unanswered, refused, twice, other"),
                        2);
    }
    for (const QString& command : parser.values(QStringLiteral("unanswered"))) {
        if (!faults.parseUnanswered(command))
            return fail(QStringLiteral("--unanswered needs 0xREQ"), 2);
    }
    // By the option texts 0 means "all", so after the clamp a negative count such as -3 also
    // stands for all requests, as does text that is no number.
    faults.refuseTimes = std::max(0, parser.value(QStringLiteral("refuse-times")).toInt());
    faults.unansweredTimes = std::max(0, parser.value(QStringLiteral("unanswered-times")).toInt());
    // The cast loses nothing, since portOption() has already limited the value to 65535. The
    // result is the port really opened, which differs from the request when 0 was asked for; a
    // result of 0 means failure.
    const quint16 tcpPort = tcp.listen(quint16(*port));
    if (tcpPort == 0)
        return fail(QStringLiteral("listen failed: %1").arg(tcp.errorString()), 1);
    std::printf("tcp %d\n", tcpPort);

    // The HTTP API signs in the accounts of the message server's state; the fixture's "http"
    // section adds what only the HTTP side knows (city, points, apps, advert).
    DevHttpService::Options httpOptions = DevHttpService::optionsFromFixture(fixtureObject);
    // Set after optionsFromFixture(), so the command line decides the folder whatever the
    // fixture's options held, and before the service is constructed from these options.
    httpOptions.picturesFolder = parser.value(QStringLiteral("pictures"));
    DevHttpService http(httpOptions);
    // Two callbacks make up the sign-in: the first finds an account by mobile number, the second
    // checks its password. The options are captured by value and the store by reference, so users
    // are looked up afresh on each call.
    http.setDirectory(
        [&store, httpOptions](const QString& mobile) -> std::optional<DevHttpService::Account> {
            // The store decides who exists. A fixture entry for a mobile number the store does not
            // know is never reached and creates no account.
            const std::optional<DevUser> user = store.userByPhone(mobile);
            if (!user)
                return std::nullopt;
            DevHttpService::Account account;
            account.mobile = mobile;
            account.userId = user->userId;
            account.role = user->role;
            account.province = user->province;
            // Adds the HTTP-only fields from the fixture. The loop does not stop at a match, so
            // with two entries for the same mobile number the later one wins; without an entry the
            // fields keep the defaults of Account.
            for (const DevHttpService::Account& extra : httpOptions.accounts) {
                if (extra.mobile != mobile)
                    continue;
                account.city = extra.city;
                account.markNum = extra.markNum;
                account.oldScore = extra.oldScore;
            }
            return account;
        },
        [&store](const DevHttpService::Account& account, const QString& password) {
            return store.checkPassword(account.userId, password);
        });
    http.setPasswordChange(
        [&store](qint64 userId, const QString& oldPassword, const QString& newPassword) {
            // The old password is checked before anything is written, so a wrong one returns false
            // and leaves the stored password as it was. Sign-in reads the same store, so the new
            // password counts from the next check on.
            if (!store.checkPassword(userId, oldPassword))
                return false;
            store.setPassword(userId, newPassword);
            return true;
        });
    http.setMediaSource([&store](const QString& name) { return chatMedia(store, name); });
    http.setBoardFiles([&store](const QString& name) { return boardFile(store, name); });
    // Carries a share from the HTTP side to the TCP side: it is first recorded in the store and
    // then posted through `tcp`. Both are captured by reference and were declared before `http`,
    // so they outlive it.
    http.setShareSink([&store, &tcp](const QJsonObject& share) {
        recordShare(store, share);
        postSharedTopic(tcp, share);
    });
    http.setRefuseShares(parser.isSet(QStringLiteral("refuse-shares")));
    // The pages greet a signed-in user as other people see her.
    http.setNames([&store](qint64 userId) {
        // An unknown id gives an empty name, the value by which the web pages recognise a user
        // they cannot name and fall back to their general greeting.
        const std::optional<DevUser> user = store.userById(userId);
        return user ? user->shownName() : QString();
    });
    if (http.listen(quint16(*httpPort)) == 0)
        return fail(QStringLiteral("HTTP API could not listen"), 1);
    std::printf("http %d\n", http.port());
    // Possible only after listen(), because with --http-port 0 the real port is not known earlier.
    tcp.setHttpBase(QStringLiteral("http://127.0.0.1:%1").arg(http.port()));
    DevPartnerService::Options partnerOptions;
    // Not clamped, unlike the delay next to it: -1 is a meaningful value here, a question that is
    // never answered.
    partnerOptions.unsolvedPolls = parser.value(QStringLiteral("partner-unsolved-polls")).toInt();
    partnerOptions.replyDelayMs =
        std::max(0, parser.value(QStringLiteral("partner-delay-ms")).toInt());
    // Both options take the same operation names and differ only in the set they fill, so each is
    // paired with a pointer to its set. The pointers lead into partnerOptions, which must
    // therefore be filled before the partner service is constructed from it.
    for (const auto& [option, set] :
         {std::pair{QStringLiteral("partner-fail"), &partnerOptions.failing},
          std::pair{QStringLiteral("partner-not-json"), &partnerOptions.notJson}}) {
        for (const QString& name : parser.values(option)) {
            const auto operation = DevPartnerService::operationNamed(name);
            if (!operation)
                return fail(QStringLiteral("--%1 needs submit, result or history").arg(option), 2);
            set->insert(*operation);
        }
    }
    DevPartnerService partner(partnerOptions);
    partner.seedFromFixture(fixtureObject);
    if (partner.listen(quint16(*partnerPort)) == 0)
        return fail(QStringLiteral("partner API could not listen"), 1);
    std::printf("partner %d\n", partner.port());

    // "ready" stays the last line: scripts and tests wait for it.
    std::printf("ready\n");
    // Output to a pipe is buffered, and exec() does not return while the server runs. Without the
    // flush a waiting script would see neither the ports nor "ready".
    std::fflush(stdout);
    return app.exec();
}
