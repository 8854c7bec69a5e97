#include "devserver/http/DevPartnerService.h"

#include "devserver/http/DevFormData.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "network/MenlioThirdPart.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>

#include <algorithm>

namespace falen::devserver {

namespace {

constexpr int kHistoryPage = 10;

QJsonObject failure(const QString& text)
{
    return {{QStringLiteral("status"), 1}, {QStringLiteral("msg"), text}};
}

bool keyMatches(const QMap<QString, QString>& fields, const QString& keyField,
                const QString& signedField)
{
    const FalenConfig& config = FalenConfig::instance();
    if (fields.value(QStringLiteral("co_id")) != config.string(QStringLiteral("partner/coId")))
        return false;
    const QString expected = MenlioThirdPart::EncryptionRC4_(
        fields.value(signedField), config.string(QStringLiteral("partner/key")));
    return !fields.value(signedField).isEmpty() && fields.value(keyField) == expected;
}

} // namespace

DevPartnerService::DevPartnerService(int unsolvedPolls, QObject* parent)
    : QObject(parent)
    , m_server(std::make_unique<QHttpServer>())
    , m_unsolvedPolls(unsolvedPolls)
{
    using Method = QHttpServerRequest::Method;
    m_server->route(QStringLiteral("/cooperation_interface/submit_question_image_co/"), Method::Post,
                    [this](const QHttpServerRequest& r) { return QHttpServerResponse(submit(r)); });
    m_server->route(QStringLiteral("/cooperation_interface/get_image_search_result_co/"),
                    Method::Post,
                    [this](const QHttpServerRequest& r) { return QHttpServerResponse(result(r)); });
    m_server->route(QStringLiteral("/cooperation_interface/image_search_history_co/"),
                    Method::Post,
                    [this](const QHttpServerRequest& r) { return QHttpServerResponse(history(r)); });
}

DevPartnerService::~DevPartnerService() = default;

quint16 DevPartnerService::listen(quint16 port)
{
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    return m_port;
}

QJsonObject DevPartnerService::submit(const QHttpServerRequest& request)
{
    const DevFormData form = DevFormData::fromRequest(request);
    if (!keyMatches(form.fields, QStringLiteral("submit_key"), QStringLiteral("id")))
        return failure(QStringLiteral("key error"));
    const DevFormFile picture = form.files.value(QStringLiteral("pic"));
    if (picture.bytes.isEmpty())
        return failure(QStringLiteral("no picture"));
    Question question;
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
    const qint64 id = form.fields.value(QStringLiteral("image_search_ids")).toLongLong();
    const qint64 userId = form.fields.value(QStringLiteral("user_id")).toLongLong();
    for (Question& question : m_questions) {
        if (question.imageSearchId != id || question.userId != userId)
            continue;
        const bool solved = question.polls++ >= m_unsolvedPolls;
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
        if (question.userId == userId && (last == 0 || question.imageSearchId < last))
            mine.append(question);
    }
    std::sort(mine.begin(), mine.end(), [](const Question& a, const Question& b) {
        return a.imageSearchId > b.imageSearchId;
    });
    QJsonArray records;
    for (const Question& question : mine.mid(0, kHistoryPage))
        records.append(record(question, question.polls > m_unsolvedPolls));
    return {{QStringLiteral("status"), 0}, {QStringLiteral("result"), records}};
}

QJsonObject DevPartnerService::record(const Question& question, bool figuredOut) const
{
    const QString base = QStringLiteral("http://127.0.0.1:%1/images/%2").arg(m_port).arg(
        question.imageSearchId);
    return {{QStringLiteral("image_search_id"), question.imageSearchId},
            {QStringLiteral("is_figured_out"), figuredOut ? 1 : 0},
            {QStringLiteral("answer_html_content"),
             figuredOut ? QStringLiteral("<html><body><p>解答：%1</p></body></html>")
                              .arg(question.imageName.toHtmlEscaped())
                        : QString()},
            {QStringLiteral("cost_time"), 120},
            {QStringLiteral("subject"), QStringLiteral("数学")},
            {QStringLiteral("grade"), QStringLiteral("三年级")},
            {QStringLiteral("knowledge_point"), QStringLiteral("两位数乘法")},
            {QStringLiteral("abstract"), question.imageName},
            {QStringLiteral("question_type"), QStringLiteral("计算题")},
            {QStringLiteral("image_url"),
             QJsonArray{base + QStringLiteral(".jpg"), base + QStringLiteral("_thumb.jpg")}},
            {QStringLiteral("timestamp"), question.time.toSecsSinceEpoch()}};
}

} // namespace falen::devserver
