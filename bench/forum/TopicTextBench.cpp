// Topic texts and comment blocks with the real text measurer: a long Chinese text marked up and
// measured, texts built to make the link patterns work hard, and a block of 200 comment rows.
#include "entity/QEVForumTopic.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "screens/forum/QEVCommentView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>

namespace {

//! 512 characters of Chinese with two web addresses, one of them with a query.
QString longTopicText(int variant)
{
    const QString sentence = QStringLiteral("本周五下午三点在学校三楼会议室召开家长会，请各位家长准时参加。");
    QString text = QStringLiteral("通知%1：").arg(variant);
    text += QStringLiteral("报名表见 http://school.example.cn/form?id=12&k=3 ，");
    while (text.size() < 400)
        text += sentence;
    text += QStringLiteral("照片见 https://photo.example.cn/album/2026/class2 。");
    while (text.size() < 512)
        text += sentence;
    return text.left(512);
}

void BM_MarkUpAndMeasureLongText(benchmark::State& state)
{
    QEVContentLabel label(QRect(0, 0, 305, 20));
    label.setFont(QEVAppStyle::systemFont(15));
    // Two texts in turn, so every round marks up and lays out anew.
    const QString texts[] = {longTopicText(1), longTopicText(2)};
    int round = 0;
    int lines = 0;
    for (auto _ : state) {
        label.setText(texts[round++ % 2]);
        const QEVTextBlockSize size =
            label.getSize(QSizeF(305, std::numeric_limits<qreal>::max()));
        lines = size.lineCount;
        benchmark::DoNotOptimize(size);
    }
    state.counters["chars"] = double(texts[0].size());
    state.counters["lines"] = lines;
}
BENCHMARK(BM_MarkUpAndMeasureLongText)->Unit(benchmark::kMicrosecond);

//! Texts of 10,000 characters that give the web-address and phone patterns the most to try.
QString adversarialText(int kind)
{
    constexpr int kLength = 10000;
    QString text;
    switch (kind) {
    case 0: // a scheme and then a host label that never ends in a dot
        text = QStringLiteral("http://");
        text += QString(kLength - text.size(), QLatin1Char('a'));
        break;
    case 1: // 5,000 dotted labels after a scheme, ending in a dot
        text = QStringLiteral("http://");
        while (text.size() < kLength - 1)
            text += QStringLiteral("a.");
        text = text.left(kLength - 1) + QLatin1Char('.');
        break;
    case 2: // a mobile number's start and then digits only
        text = QStringLiteral("13");
        text += QString(kLength - text.size(), QLatin1Char('5'));
        break;
    default: // 5,000 labels without a scheme: every position may start nothing
        while (text.size() < kLength)
            text += QStringLiteral("a.");
        break;
    }
    return text;
}

void BM_MarkUpAdversarialText(benchmark::State& state)
{
    const QString text = adversarialText(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const QString marked = Utils::markedLinkText(text);
        size = marked.size();
        benchmark::DoNotOptimize(marked);
    }
    state.counters["chars"] = double(text.size());
    state.counters["marked"] = double(size);
}
BENCHMARK(BM_MarkUpAdversarialText)
    ->ArgName("kind")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

std::shared_ptr<QEVForumTopic> topicWithComments(int count)
{
    auto topic = std::make_shared<QEVForumTopic>();
    for (int i = 0; i < 20; ++i) {
        auto like = std::make_shared<QEVLike>();
        like->author = 5000 + i;
        like->authorName = QStringLiteral("家长%1").arg(i);
        topic->likes.append(like);
    }
    QList<std::shared_ptr<QEVComment>> comments;
    for (int i = 0; i < count; ++i) {
        auto comment = std::make_shared<QEVComment>();
        comment->author = 6000 + i % 30;
        comment->authorName = QStringLiteral("王小明爸爸");
        comment->content = i % 5 == 0
            ? QStringLiteral("资料在 http://school.example.cn/file?id=%1 请下载查看").arg(i)
            : QStringLiteral("收到，谢谢老师！孩子这周表现很好，我们会继续配合学校的工作。");
        if (i % 3 == 0) {
            comment->replier = 5000;
            comment->replyName = QStringLiteral("李老师");
        }
        comments.append(comment);
    }
    topic->setComments(comments);
    return topic;
}

void BM_CommentBlockOf200Rows(benchmark::State& state)
{
    const auto topic = topicWithComments(200);
    int rows = 0;
    for (auto _ : state) {
        QEVCommentView block;
        block.setIsDefaultUnFold(true);
        block.setTopic(topic);
        rows = int(block.rows().size());
        benchmark::DoNotOptimize(block.blockHeight());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CommentBlockOf200Rows)->Unit(benchmark::kMillisecond);

} // namespace
