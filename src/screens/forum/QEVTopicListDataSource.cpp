/*
 * Turns a model's topics into rows that each hold a topic, a key hashed from what it shows, and a
 * finished layout. A reload takes over the old layout when a topic's key and width both match, and
 * otherwise runs the layout function it was given. Heights and row widgets are then read from
 * these same rows at the present screen width, so both come from one layout. Nothing here watches
 * the model, so changed topics are picked up only by the next reload.
 */
#include "screens/forum/QEVTopicListDataSource.h"

#include "entity/QEVForumTopic.h"
#include "model/models/QEVTopicModel.h"
#include "ui/QEVWindow.h"

#include <QHashFunctions>

namespace {

//! Mixes one more value into a running key.
struct KeyBuilder {
    quint64 key = 0x9e3779b97f4a7c15ULL;
    void add(quint64 value)
    {
        // The running key feeds its own shifted bits back in, so the order of the calls matters:
        // the same values added in another order normally give another key.
        key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
    }
    void add(const QString& text)
    {
        // The fixed seed makes equal texts hash alike on every call, which comparing an old key
        // with a new one depends on.
        add(quint64(qHash(text, size_t(0x5bd1e995))) ^ quint64(text.size()));
    }
};

void addName(KeyBuilder& key, qint64 userId, const QString& carried,
             const QEVTopicCellContext& context)
{
    key.add(quint64(userId));
    key.add(carried);
    if (context.aliasOf && userId != context.ownUserId) {
        const std::optional<QString> alias = context.aliasOf(userId);
        // Records whether a remark name exists before the name itself, so that gaining or losing
        // one alters the key even when the name is empty.
        key.add(alias ? 1 : 0);
        if (alias)
            key.add(*alias);
    }
}

} // namespace

void QEVTopicRows::reload(const QList<std::shared_ptr<QEVForumTopic>>& topics,
                          const QEVTopicCellContext& context, LayoutFor layoutFor)
{
    // Kept layouts by topic id; a re-read gives new records, so the key says whether a record
    // still shows the same.
    QHash<qint64, const Row*> previous;
    // Holds plain pointers into m_rows, so m_rows must stay untouched until the loop below is
    // done. If an id occurs twice, the later row replaces the earlier one here.
    previous.reserve(m_rows.size());
    for (const Row& row : m_rows)
        previous.insert(row.topic->aId, &row);

    QList<Row> rows;
    rows.reserve(topics.size());
    int laidOut = 0;
    for (const auto& topic : topics) {
        // Null entries are dropped, so a row number can be lower than the topic's position in the
        // list passed in.
        if (!topic)
            continue;
        Row row;
        row.topic = topic;
        row.key = QEVTopicListDataSource::layoutKey(*topic, context);
        const Row* kept = previous.value(topic->aId);
        // The width is compared separately because the key leaves it out. A row laid out at 375
        // with an unchanged key is laid out again when the context says 414.
        if (kept && kept->key == row.key && kept->layout->screenWidth == context.screenWidth) {
            row.layout = kept->layout;
        } else {
            row.layout = std::make_shared<const QEVTopicCellLayout>(layoutFor(*topic, context));
            ++laidOut;
        }
        rows.append(std::move(row));
    }
    m_rows = std::move(rows);
    // Kept for layoutAt, which may lay a row out again later; the measurer the context points to
    // must therefore live until the next reload.
    m_context = context;
    m_layoutFor = layoutFor;
    m_laidOutByLastReload = laidOut;
}

const QEVTopicCellLayout& QEVTopicRows::layoutAt(int row, qreal screenWidth)
{
    if (row < 0 || row >= m_rows.size() || !m_layoutFor)
        return layoutAt(row);
    Row& kept = m_rows[row];
    // Only the row asked for is redone; the others keep their old width until they are asked for.
    // The returned reference lasts until this row is laid out again or the rows are reloaded.
    if (kept.layout->screenWidth != screenWidth) {
        m_context.screenWidth = screenWidth;
        kept.layout =
            std::make_shared<const QEVTopicCellLayout>(m_layoutFor(*kept.topic, m_context));
    }
    return *kept.layout;
}

std::shared_ptr<QEVForumTopic> QEVTopicRows::topicAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).topic : nullptr;
}

const QEVTopicCellLayout& QEVTopicRows::layoutAt(int row) const
{
    // Static, because callers get a reference that must outlive the call.
    static const QEVTopicCellLayout kNone;
    return row >= 0 && row < m_rows.size() ? *m_rows.at(row).layout : kNone;
}

QEVTopicRowsDataSource::QEVTopicRowsDataSource(QEVTopicModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
}

QEVTopicRowsDataSource::~QEVTopicRowsDataSource() = default;

QEVTopicModel* QEVTopicRowsDataSource::model() const
{
    return m_model;
}

qreal QEVTopicRowsDataSource::heightForRowAtIndexPath(const QEVIndexPath& indexPath)
{
    return m_rows.layoutAt(indexPath.row, QEVWindow::screenSize().width()).height;
}

int QEVTopicRowsDataSource::numberOfRowsInSection(QEVTableView*, int)
{
    return count();
}

QEVTopicListDataSource::QEVTopicListDataSource(QEVTopicModel* model, qint8 role,
                                               bool isUnFoldComment, QObject* parent)
    : QEVTopicRowsDataSource(model, parent)
    , m_role(role)
    , m_isUnFoldComment(isUnFoldComment)
{
}

QEVTopicListDataSource::~QEVTopicListDataSource() = default;

quint64 QEVTopicListDataSource::layoutKey(const QEVForumTopic& topic,
                                          const QEVTopicCellContext& context)
{
    KeyBuilder key;
    key.add(quint64(context.ownUserId));
    key.add(quint64(quint8(context.role)));
    key.add(quint64(topic.aId));
    key.add(quint64(quint8(topic.type)));
    addName(key, topic.author, topic.authorName, context);
    key.add(topic.content());
    key.add(quint64(topic.contentFoldType));
    key.add(quint64(topic.commentFoldType));
    // Only the number of pictures counts: swapping three for three others leaves the key as it
    // was.
    key.add(quint64(topic.thumbUrl.size()));
    key.add(quint64(topic.imgUrl.size()));
    key.add(quint64(topic.comments().size()));
    for (const auto& comment : topic.comments()) {
        addName(key, comment->author, comment->authorName, context);
        addName(key, comment->replier, comment->replyName, context);
        key.add(comment->content);
    }
    key.add(quint64(topic.likes.size()));
    for (const auto& like : topic.likes)
        addName(key, like->author, like->authorName, context);
    return key.key;
}

void QEVTopicListDataSource::reloadDataSource()
{
    QList<std::shared_ptr<QEVForumTopic>> topics;
    // The pointer turns null once the model is destroyed; a reload then leaves no rows.
    if (m_model) {
        if (m_isUnFoldComment && m_model->topic())
            topics.append(m_model->topic());
        else
            topics = m_model->topicArray();
    }
    reloadWithTopics(topics);
}

void QEVTopicListDataSource::reloadWithTopics(
    const QList<std::shared_ptr<QEVForumTopic>>& topics)
{
    m_rows.reload(topics, QEVTopicCellContext::current(m_role, m_isUnFoldComment),
                  &QEVTopicListCell::layoutFor);
}

QEVTableViewCell* QEVTopicListDataSource::cellForRowAtIndexPath(QEVTableView*,
                                                                const QEVIndexPath& indexPath)
{
    const int index = indexPath.row;
    if (index < 0 || index >= m_rows.count())
        return new QEVTableViewCell();
    auto* cell = new QEVTopicListCell(m_rows.topicAt(index),
                                      m_rows.layoutAt(index, QEVWindow::screenSize().width()),
                                      m_role, index, m_isUnFoldComment);
    Q_EMIT cellCreated(cell);
    return cell;
}
