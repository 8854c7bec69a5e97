/*
 * Runs a loopback HTTP service that takes photo questions, reports whether they are solved and
 * pages through a user's history, all from memory. Three POST routes meet in answer(), which
 * counts the request, picks a configured failure or calls submit(), result() or history(), and
 * sends the reply at once or after a delay. Those three check the request's key before they read
 * or change the question list they share with seeding and the picture route. The answer to a
 * question is not computed from its picture: topic and text follow from its id, and being solved
 * follows from how often it was polled. listen() has to succeed before records carry usable
 * picture addresses.
 */
#include "devserver/http/DevPartnerService.h"

#include "devserver/http/DevFormData.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "network/MenlioThirdPart.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace falen::devserver {

namespace {

constexpr int kHistoryPage = 10;

// What the partner knows about a question: a question's topic follows its id, and its name, its
// details and its answer all speak of that one topic.
struct Topic {
    // The texts are UTF-8 bytes, so each use goes through QString::fromUtf8.
    const char* name;
    const char* subject;
    const char* grade;
    const char* type;
    const char* solution;
};
// Row order matters: topicOf() picks a row by id modulo the row count, so adding, removing or
// moving a row changes the topic of existing ids.
constexpr Topic kTopics[] = {
    {"两位数乘法", "数学", "三年级", "计算题",
     "先用个位上的数去乘，再用十位上的数去乘，最后把两次乘得的积相加。"},
    {"分数加减", "数学", "五年级", "计算题",
     "先通分，把分母化成相同的数，再把分子相加减，最后约成最简分数。"},
    {"看图写话", "语文", "二年级", "写话题",
     "先看清图上有谁、在哪里、在做什么，再按顺序用几句通顺的话写下来。"},
    {"古诗填空", "语文", "三年级", "填空题",
     "先把整首诗读通，想想诗句的意思，再根据上下句和韵脚填出空缺的字词。"},
    {"面积计算", "数学", "三年级", "计算题",
     "长方形的面积等于长乘宽，正方形的面积等于边长乘边长，计算前先统一单位。"},
    {"英语单词", "英语", "三年级", "填空题",
     "先读准单词的发音，再按字母顺序拼写，最后放回句子里检查意思。"},
    {"应用题：买文具", "数学", "三年级", "应用题",
     "先找出每种文具的单价和数量，用单价乘数量求出每种的总价，再把总价相加。"},
    {"找规律", "数学", "二年级", "填空题",
     "观察相邻两个数之间的变化，找出每次增加或减少多少，再按这个规律往下推。"},
};

// With the eight rows above, id 12 gives row 4. Adding count before the second modulo keeps a
// negative id in range: -3 % 8 is -3 in C++, then -3 + 8 gives row 5.
const Topic& topicOf(qint64 imageSearchId)
{
    constexpr qint64 count = qint64(sizeof(kTopics) / sizeof(kTopics[0]));
    return kTopics[((imageSearchId % count) + count) % count];
}

// A refusal is told by status 1 in the JSON body; answer() still sends it with HTTP status 200, so
// a caller has to look at both.
QJsonObject failure(const QString& text)
{
    return {{QStringLiteral("status"), 1}, {QStringLiteral("msg"), text}};
}

// Accepts a request when co_id is the configured one and keyField holds the RC4 result of
// signedField's value under the configured key. Only that one field is covered by the key; which
// one it is differs by operation.
bool keyMatches(const QMap<QString, QString>& fields, const QString& keyField,
                const QString& signedField)
{
    const FalenConfig& config = FalenConfig::instance();
    if (fields.value(QStringLiteral("co_id")) != config.string(QStringLiteral("partner/coId")))
        return false;
    const QString expected = MenlioThirdPart::EncryptionRC4_(
        fields.value(signedField), config.string(QStringLiteral("partner/key")));
    // A missing field reads as an empty string, so an empty signed value is refused here whatever
    // its key says.
    return !fields.value(signedField).isEmpty() && fields.value(keyField) == expected;
}

} // namespace

DevPartnerService::DevPartnerService(const Options& options, QObject* parent)
    : QObject(parent)
    , m_server(std::make_unique<QHttpServer>())
    , m_options(options)
{
    using Method = QHttpServerRequest::Method;
    const struct {
        const char* path;
        Operation operation;
    } routes[] = {{"/cooperation_interface/submit_question_image_co/", Operation::Submit},
                  {"/cooperation_interface/get_image_search_result_co/", Operation::Result},
                  {"/cooperation_interface/image_search_history_co/", Operation::History}};
    for (const auto& route : routes) {
        // Copied out of the loop so the handler captures a plain value; the routes array is gone
        // once the constructor returns, while handlers run later.
        const Operation operation = route.operation;
        m_server->route(QString::fromLatin1(route.path), Method::Post,
                        [this, operation](const QHttpServerRequest& r,
                                          QHttpServerResponder&& responder) {
                            answer(operation, r, std::move(responder));
                        });
    }
    m_server->route(QStringLiteral("/images/<arg>"), Method::Get,
                    [this](const QString& name, const QHttpServerRequest&,
                           QHttpServerResponder&& responder) {
                        picture(name, std::move(responder));
                    });
}

// The braces fill Options by position, so this line has to follow the order in which Options
// declares its members.
DevPartnerService::DevPartnerService(int unsolvedPolls, QObject* parent)
    : DevPartnerService(Options{unsolvedPolls, {}, {}, 0}, parent)
{
}

DevPartnerService::~DevPartnerService() = default;

// The match is exact and case-sensitive; an unknown name gives nullopt, leaving the caller to
// decide what that means.
std::optional<DevPartnerService::Operation> DevPartnerService::operationNamed(const QString& name)
{
    if (name == QLatin1String("submit"))
        return Operation::Submit;
    if (name == QLatin1String("result"))
        return Operation::Result;
    if (name == QLatin1String("history"))
        return Operation::History;
    return std::nullopt;
}

// The port is kept because record() builds picture addresses from it. Passing 0 lets the system
// choose a free port, so callers should use the returned number.
quint16 DevPartnerService::listen(quint16 port)
{
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    return m_port;
}

int DevPartnerService::requestCount(Operation operation) const
{
    // value() gives 0 for an operation not yet requested, without adding an entry.
    return m_requests.value(int(operation));
}

void DevPartnerService::answer(Operation operation, const QHttpServerRequest& request,
                               QHttpServerResponder&& responder)
{
    // Counted before anything is decided, so requests that end in a configured failure or a key
    // error count too.
    m_requests[int(operation)] += 1;
    // Indexed by the enum's integer value, so the order here must match that of Operation.
    static const char* const names[] = {"submit", "result", "history"};
    // Tests count the partner's requests from this line.
    std::fprintf(stderr, "partner %s request %d\n", names[int(operation)],
                 m_requests.value(int(operation)));
    QByteArray body;
    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
    // An operation listed in both sets gets the 503. In either case the handler is not called, so
    // a submit stores no question and a result request adds no poll.
    if (m_options.failing.contains(operation)) {
        status = QHttpServerResponder::StatusCode::ServiceUnavailable;
    } else if (m_options.notJson.contains(operation)) {
        body = QByteArrayLiteral("<html><body>busy</body></html>");
    } else {
        const QJsonObject reply = operation == Operation::Submit   ? submit(request)
                                  : operation == Operation::Result ? result(request)
                                                                   : history(request);
        body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }
    // A responder can be moved but not copied, while the send closure may be copied on its way
    // into the timer; sharing the responder makes that possible and keeps it alive until the reply
    // is written.
    auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
    const auto send = [shared, status, body] {
        if (status != QHttpServerResponder::StatusCode::Ok)
            shared->write(status);
        else
            shared->write(body, QByteArrayLiteral("application/json"));
    };
    // Only the writing waits: the question list was already changed above. With this as the
    // timer's context, a pending reply is dropped if the service is destroyed first.
    if (m_options.replyDelayMs > 0)
        QTimer::singleShot(m_options.replyDelayMs, this, send);
    else
        send();
}

void DevPartnerService::seedHistory(qint64 userId, int count)
{
    // Read once so the questions lie exactly an hour apart: a count of 3 gives times three, two
    // and one hours ago, in rising id order.
    const QDateTime now = QEVClock::now();
    // Oldest first, so the newest seeded question has the largest seeded id.
    for (int i = count; i >= 1; --i) {
        Question question;
        question.imageSearchId = m_nextSeedId++;
        question.userId = userId;
        question.imageName = QStringLiteral("第%1题 %2")
                                 .arg(question.imageSearchId)
                                 .arg(QString::fromUtf8(topicOf(question.imageSearchId).name));
        question.time = now.addSecs(-3600LL * i);
        // Every seventh seeded id, such as 7 or 14, stays unsolved however often it is polled, so
        // a seeded history can show both states.
        question.unanswerable = question.imageSearchId % 7 == 0;
        // 1048576 polls, enough for isSolved() to treat the question as solved at once under any
        // smaller unsolvedPolls.
        question.polls = 1 << 20;
        m_questions.append(question);
    }
}

// A missing or non-array photoQuestions seeds nothing, and neither does an entry without a count,
// since both read as empty or 0.
void DevPartnerService::seedFromFixture(const QJsonObject& fixture)
{
    for (const QJsonValue& entry : fixture.value(QLatin1String("photoQuestions")).toArray()) {
        const QJsonObject o = entry.toObject();
        seedHistory(o.value(QLatin1String("userId")).toInteger(),
                    o.value(QLatin1String("count")).toInt());
    }
}

// With unsolvedPolls at 2, polls 1 and 2 report unsolved and the third reports solved; 0 solves on
// the first poll, and a negative value leaves every question unsolved.
bool DevPartnerService::isSolved(const Question& question) const
{
    return !question.unanswerable && m_options.unsolvedPolls >= 0
           && question.polls > m_options.unsolvedPolls;
}

void DevPartnerService::picture(const QString& name, QHttpServerResponder&& responder) const
{
    // "<id>.jpg" or "<id>_thumb.jpg"; a seeded question gets a drawn page.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)(_thumb)?\\.jpg$"));
    const QRegularExpressionMatch match = pattern.match(name);
    // Both "12.jpg" and "12_thumb.jpg" give id 12 and the same full-size bytes; the suffix is
    // accepted but does not shrink the picture.
    const qint64 id = match.hasMatch() ? match.captured(1).toLongLong() : 0;
    for (const Question& question : m_questions) {
        if (question.imageSearchId != id)
            continue;
        QByteArray bytes = question.picture;
        // Uploaded questions keep their bytes; seeded ones have none, so their page is drawn anew
        // on each request and not stored.
        if (bytes.isEmpty()) {
            QImage page(480, 300, QImage::Format_RGB32);
            page.fill(QColor(250, 250, 244));
            // Ruled lines and a few strokes: no fonts here, the service runs without a GUI.
            QPainter painter(&page);
            painter.setPen(QPen(QColor(190, 205, 230), 2));
            for (int y = 40; y < page.height(); y += 40)
                painter.drawLine(20, y, page.width() - 20, y);
            painter.setPen(QPen(QColor(60, 60, 60), 4));
            for (int k = 0; k < 6; ++k) {
                const int x = 40 + k * 70;
                // Positions depend only on the id, so a question looks the same each time. For id
                // 9 and k = 0, 27 % 5 is 2, so y is 140 and the stroke runs from (40, 140) to (80,
                // 120).
                const int y = 60 + int((id * (k + 3)) % 5) * 40;
                painter.drawLine(x, y, x + 40, y - 20 + int(id % 3) * 10);
            }
            // Ends painting before save() reads the image.
            painter.end();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            page.save(&buffer, "JPG", 85);
        }
        responder.write(bytes, QByteArrayLiteral("image/jpeg"));
        return;
    }
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

QJsonObject DevPartnerService::submit(const QHttpServerRequest& request)
{
    const DevFormData form = DevFormData::fromRequest(request);
    // Here the signed field is id, the user's id, which is also stored as the question's owner.
    if (!keyMatches(form.fields, QStringLiteral("submit_key"), QStringLiteral("id")))
        return failure(QStringLiteral("key error"));
    const DevFormFile picture = form.files.value(QStringLiteral("pic"));
    if (picture.bytes.isEmpty())
        return failure(QStringLiteral("no picture"));
    Question question;
    // The id is taken only after both checks passed, so a refused upload uses up no number. The
    // caller needs it to ask for the result.
    question.imageSearchId = m_nextId++;
    question.userId = form.fields.value(QStringLiteral("id")).toLongLong();
    question.imageName = form.fields.value(QStringLiteral("image_name"));
    question.picture = picture.bytes;
    question.time = QEVClock::now();
    m_questions.append(question);
    return {{QStringLiteral("status"), 0},
            {QStringLiteral("msg"), QString()},
            {QStringLiteral("result"),
             QJsonObject{{QStringLiteral("image_search_id"), question.imageSearchId}}}};
}

QJsonObject DevPartnerService::result(const QHttpServerRequest& request)
{
    const DevFormData form = DevFormData::fromRequest(request);
    if (!keyMatches(form.fields, QStringLiteral("get_result_key"),
                    QStringLiteral("image_search_ids")))
        return failure(QStringLiteral("key error"));
    // Despite the plural field name one number is read; a list such as "12,13" does not parse and
    // becomes 0.
    const qint64 id = form.fields.value(QStringLiteral("image_search_ids")).toLongLong();
    const qint64 userId = form.fields.value(QStringLiteral("user_id")).toLongLong();
    for (Question& question : m_questions) {
        // The user must match too, so asking for another user's question gets the same reply as
        // asking for one that does not exist.
        if (question.imageSearchId != id || question.userId != userId)
            continue;
        // Raised on the stored question, before isSolved() looks at it, so the current request
        // counts as a poll. history() reads the same state without raising it.
        ++question.polls;
        const bool solved = isSolved(question);
        return {{QStringLiteral("status"), 0},
                {QStringLiteral("msg"), QString()},
                {QStringLiteral("result"), QJsonArray{record(question, solved)}}};
    }
    return failure(QStringLiteral("no such question"));
}

QJsonObject DevPartnerService::history(const QHttpServerRequest& request)
{
    const DevFormData form = DevFormData::fromRequest(request);
    if (!keyMatches(form.fields, QStringLiteral("submit_key"), QStringLiteral("user_id")))
        return failure(QStringLiteral("key error"));
    const qint64 userId = form.fields.value(QStringLiteral("user_id")).toLongLong();
    const qint64 last = form.fields.value(QStringLiteral("last_image_search_id")).toLongLong();
    QList<Question> mine;
    for (const Question& question : m_questions) {
        // The last id is an exclusive upper bound, and 0 or a missing field starts at the newest.
        // With ids 1 to 25, the first page holds 25 to 16, and passing 16 then gives 15 to 6.
        if (question.userId == userId && (last == 0 || question.imageSearchId < last))
            mine.append(question);
    }
    // Seeded and submitted questions draw ids from separate counters, so the list's own order need
    // not be id order; paging by id relies on this sort.
    std::sort(mine.begin(), mine.end(), [](const Question& a, const Question& b) {
        return a.imageSearchId > b.imageSearchId;
    });
    QJsonArray records;
    for (const Question& question : mine.mid(0, kHistoryPage))
        records.append(record(question, isSolved(question)));
    return {{QStringLiteral("status"), 0}, {QStringLiteral("result"), records}};
}

// All three texts go into one arg() call, so a "%1" or "%2" inside an image name is left as it is.
// The name comes from the upload form and is escaped to show as text rather than markup.
QString DevPartnerService::answerPage(const Question& question)
{
    const Topic& topic = topicOf(question.imageSearchId);
    // Set in the client's own font, so the answer reads like the screen around it.
    return QStringLiteral(
               "<html><head><meta charset=\"utf-8\"><style>body{margin:0;padding:4px 8px;"
               "font-family:'WenQuanYi Micro Hei',sans-serif;font-size:15px;line-height:1.6;"
               "color:#242424}p{margin:0 0 8px}.id{color:#999;font-size:12px}</style></head>"
               "<body><p>【知识点】%1</p><p>解答：%2</p><p class=\"id\">题目 %3</p></body></html>")
        .arg(QString::fromUtf8(topic.name), QString::fromUtf8(topic.solution),
             question.imageName.toHtmlEscaped());
}

// Result and history replies share this form. The caller decides figuredOut; while it is false the
// answer text stays empty, though topic, subject and grade are already filled in.
QJsonObject DevPartnerService::record(const Question& question, bool figuredOut) const
{
    const QString base = QStringLiteral("http://127.0.0.1:%1/images/%2").arg(m_port).arg(
        question.imageSearchId);
    const Topic& topic = topicOf(question.imageSearchId);
    return {{QStringLiteral("image_search_id"), question.imageSearchId},
            {QStringLiteral("is_figured_out"), figuredOut ? 1 : 0},
            {QStringLiteral("answer_html_content"),
             figuredOut ? answerPage(question) : QString()},
            {QStringLiteral("cost_time"), 120},
            {QStringLiteral("subject"), QString::fromUtf8(topic.subject)},
            {QStringLiteral("grade"), QString::fromUtf8(topic.grade)},
            {QStringLiteral("knowledge_point"), QString::fromUtf8(topic.name)},
            {QStringLiteral("abstract"), question.imageName},
            {QStringLiteral("question_type"), QString::fromUtf8(topic.type)},
            {QStringLiteral("image_url"),
             QJsonArray{base + QStringLiteral(".jpg"), base + QStringLiteral("_thumb.jpg")}},
            {QStringLiteral("timestamp"), question.time.toSecsSinceEpoch()}};
}

} // namespace falen::devserver
