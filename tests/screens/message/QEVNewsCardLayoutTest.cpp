// News cards as pure layout, on a 320-point screen with fixed text metrics.
#include "ChatRowTestSupport.h"

#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVNewsCardLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using falen::test::chatMessage;

namespace {

// articleCount defaults to -1, which means "as many as the list holds"; any other value is written
// as given, so a test can make the count and the list disagree. Picture and tap addresses carry
// the article's index, which shows in a layout which article a frame belongs to. firstTitle
// reaches article 0 only.
QString newsJSON(int templateId, int articles, int articleCount = -1,
                 const QString& firstTitle = QStringLiteral("标题"))
{
    QJsonArray list;
    for (int i = 0; i < articles; ++i)
        list.append(QJsonObject{{"title", i == 0 ? firstTitle : QStringLiteral("第%1篇").arg(i)},
                                {"picUrl", QStringLiteral("http://img.example.com/%1.jpg").arg(i)},
                                {"url", QStringLiteral("http://news.example.com/%1").arg(i)},
                                {"description", QStringLiteral("摘要")}});
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"template", templateId},
                                  {"articleCount", articleCount < 0 ? articles : articleCount},
                                  {"articles", list}})
            .toJson(QJsonDocument::Compact));
}

class NewsCardLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives the card its width in every test here: 320 less 15 on each side is 290.
        environment.screenWidth = 320;
        // The environment only points at the metrics, so both live in the fixture and last as long
        // as each other.
        environment.metrics = &metrics;
        environment.ownUserId = 1000;
    }
    // Goes through the whole chat row layout, not just the card's, so row height and card position
    // are tested too. With pill set, the card starts 28 points lower, at 44 instead of 16.
    QEVChatMessageLayout row(const QString& json, bool pill = false) const
    {
        return layoutChatMessage(*chatMessage(MessageContentType::News, 2001, json), false, pill,
                                 environment);
    }
    // Returns a reference into the layout passed in. With a temporary, as in card(row(...)), the
    // result must be copied within the same statement; binding it to a reference would leave that
    // dangling. Tests that keep a reference hold the row layout in a local first.
    const QEVNewsCardLayout& card(const QEVChatMessageLayout& layout) const
    {
        // Static, because a reference to it leaves the function. A row without a card then reads
        // as one with no pictures, labels or taps.
        static const QEVNewsCardLayout empty;
        return layout.news ? *layout.news : empty;
    }

    falen::test::FixedTextMetrics metrics;
    QEVChatMessageLayoutEnvironment environment;
};

TEST_F(NewsCardLayoutTest, CardAndRowHeightsOfEveryTemplate)
{
    // The row is the card plus 16 points above and below, so 270 gives 302; the pill adds 28,
    // giving 330. In templates 4 and 5 the first and last lines are 70 high and those between are
    // 60, so three articles need 70 + 60 + 70 = 200.
    const struct {
        int templateId;
        int articles;
        bool pill;
        qreal card;
        qreal row;
    } cases[] = {
        {1, 1, false, 270, 302},
        {1, 1, true, 270, 330},
        {1, 3, false, 270, 302}, // single templates show only the first article
        {2, 2, false, 350, 382},
        {3, 1, false, 290, 322},
        {4, 1, false, 70, 102},
        {4, 3, false, 200, 232},
        {5, 1, false, 70, 102},
        {5, 3, true, 200, 260},
        {6, 1, false, 180, 212},
        {6, 3, false, 300, 332},
    };
    for (const auto& c : cases) {
        const auto layout = row(newsJSON(c.templateId, c.articles), c.pill);
        SCOPED_TRACE(testing::Message() << "template " << c.templateId << " x" << c.articles);
        // The row's style encodes the template: template 4 gives style 1004.
        EXPECT_EQ(layout.style, 1000 + c.templateId);
        EXPECT_EQ(layout.newsCard, QRectF(15, c.pill ? 44 : 16, 290, c.card));
        EXPECT_EQ(layout.height, c.row);
        // No avatar, no marks: a card looks the same whoever sent it.
        EXPECT_TRUE(layout.avatar.isNull());
        EXPECT_TRUE(layout.statusMark.isNull());
        EXPECT_EQ(layout.sendStatus, 0);
        EXPECT_EQ(layout.quickReply, 0);
    }
}

TEST_F(NewsCardLayoutTest, NothingToShowLeavesAnEmptyRow)
{
    // Besides text that is no JSON object, these cover a count and a list that contradict each
    // other, a count that is no number, and articles given as an object instead of an array. Each
    // has to end without a card.
    const QString cases[] = {
        QStringLiteral("{not json"),
        QStringLiteral("[1, 2]"),
        newsJSON(1, 2, 0),                                          // count 0, articles present
        newsJSON(4, 0, 3),                                          // count given, no articles
        QStringLiteral(R"({"template":4,"articleCount":false,"articles":[{}]})"),
        QStringLiteral(R"({"template":6,"articleCount":1,"articles":{"title":"x"}})"),
    };
    for (const QString& json : cases) {
        // The pill is on, so a height of 0 shows that its space goes as well and not just the
        // card's.
        const auto layout = row(json, true);
        EXPECT_EQ(layout.height, 0) << json.toStdString();
        EXPECT_FALSE(layout.news) << json.toStdString();
    }
}

TEST_F(NewsCardLayoutTest, LineTemplatesPlacePicturesTitlesAndTaps)
{
    const QEVNewsCardLayout left = card(row(newsJSON(4, 3)));
    ASSERT_EQ(left.pictures.size(), 3);
    // Lines lie 60 points apart, which moves each picture from y 15 to 75 and so on. The title
    // starts at 70, after the 10-point margin, the 50-point picture and a 10-point gap.
    EXPECT_EQ(left.pictures[0].frame, QRectF(10, 15, 50, 50));
    EXPECT_EQ(left.pictures[1].frame, QRectF(10, 75, 50, 50));
    EXPECT_EQ(left.labels[1].frame, QRectF(70, 75, 220, 37.5));
    EXPECT_EQ(left.separators[2], QRectF(0, 130, 290, 0.5));
    ASSERT_EQ(left.tapAreas.size(), 3);
    // The tap areas join without gaps or overlap: 0 to 70, 70 to 130, 130 to 200, the full height
    // of the card.
    EXPECT_EQ(left.tapAreas[0].frame, QRectF(0, 0, 290, 70));
    EXPECT_EQ(left.tapAreas[1].frame, QRectF(0, 70, 290, 60));
    EXPECT_EQ(left.tapAreas[2].frame, QRectF(0, 130, 290, 70));
    EXPECT_EQ(left.tapAreas[2].url, QStringLiteral("http://news.example.com/2"));
    EXPECT_TRUE(left.pictures[0].withSpinner);

    const QEVNewsCardLayout right = card(row(newsJSON(5, 2)));
    EXPECT_EQ(right.pictures[0].frame, QRectF(220, 15, 50, 50));
    EXPECT_EQ(right.labels[0].frame, QRectF(10, 15, 220, 37.5));
    EXPECT_EQ(right.height, 140);

    // Template 6: the first article large, the others as lines; the last tap reaches the bottom.
    const QEVNewsCardLayout mixed = card(row(newsJSON(6, 3)));
    // The large picture ends at 160 and its tap area at 170. Two lines of 60 and 70 follow, which
    // brings the card to 300.
    EXPECT_EQ(mixed.pictures[0].frame, QRectF(10, 10, 270, 150));
    EXPECT_FALSE(mixed.pictures[0].withSpinner);
    EXPECT_EQ(mixed.pictures[2].frame, QRectF(230, 235, 50, 50));
    EXPECT_EQ(mixed.tapAreas.first().frame, QRectF(0, 0, 290, 170));
    EXPECT_EQ(mixed.tapAreas.last().frame, QRectF(0, 230, 290, 70));
    // QRectF::bottom() is exactly y plus height, here 230 + 70 = 300, unlike QRect's, which is one
    // less.
    EXPECT_EQ(mixed.tapAreas.last().frame.bottom(), mixed.height);
}

TEST_F(NewsCardLayoutTest, SingleTemplatesShowTheFirstArticleOnly)
{
    // Four articles go in; one picture, one tap and the address of article 0 must come out.
    const QEVNewsCardLayout square = card(row(newsJSON(3, 4)));
    ASSERT_EQ(square.pictures.size(), 1);
    EXPECT_EQ(square.pictures[0].frame, QRectF(10, 10, 270, 270));
    EXPECT_EQ(square.pictures[0].url, QStringLiteral("http://img.example.com/0.jpg"));
    ASSERT_EQ(square.tapAreas.size(), 1);
    EXPECT_EQ(square.tapAreas[0].frame, QRectF(0, 0, 290, 290));

    // Built by hand instead of through row(), because the receive time has to be set before the
    // layout runs. Label 1 shows that time as month and day only.
    auto message = chatMessage(MessageContentType::News, 2001, newsJSON(2, 2));
    message->mRecvTime = QDateTime(QDate(2026, 3, 7), QTime(9, 0));
    const QEVChatMessageLayout dated = layoutChatMessage(*message, false, false, environment);
    const QEVNewsCardLayout& two = *dated.news;
    ASSERT_EQ(two.labels.size(), 4);
    EXPECT_EQ(two.labels[1].text, QStringLiteral("03月07日"));
    EXPECT_EQ(two.labels[3].text, QStringLiteral("阅读全文"));
    // The arrow ends 15 points from the card's right edge (275 of 290) and 10 above its bottom
    // (340 of 350).
    EXPECT_EQ(two.arrow, QRectF(260, 325, 15, 15));
    EXPECT_EQ(two.tapAreas.size(), 1);
}

TEST_F(NewsCardLayoutTest, TitleStripGrowsUpwardsFromThePictureBottom)
{
    // Bold 15 in 260 points: 34 characters a line, 18 points a line.
    const struct {
        // The strip is 10 points plus 18 for each line begun: 34 characters still fit one line
        // (28), the 35th opens a second (46), and 80 need three (64). An empty title keeps the
        // bare 10.
        int length;
        qreal stripHeight;
    } cases[] = {{0, 10}, {10, 28}, {34, 28}, {35, 46}, {80, 64}};
    for (int templateId : {1, 6}) {
        for (const auto& c : cases) {
            const auto layout = row(newsJSON(templateId, 1, 1, QString(c.length, QLatin1Char('x'))));
            const QEVNewsCardLayout& news = card(layout);
            SCOPED_TRACE(testing::Message() << templateId << ": " << c.length);
            // The bottom stays at 160, where the picture ends, so only the top moves: a strip of
            // 46 starts at 114.
            EXPECT_EQ(news.titleStrip, QRectF(10, 160 - c.stripHeight, 270, c.stripHeight));
            EXPECT_EQ(news.labels[0].frame, QRectF(20, 160 - c.stripHeight, 260, c.stripHeight));
        }
    }
}

TEST_F(NewsCardLayoutTest, MissingValuesReadAsEmpty)
{
    // Each value here has an unexpected type: the template is a string, the title a number, the
    // url null, and the second article a bare string instead of an object.
    const auto content = parseNewsContent(QStringLiteral(
        R"({"template":"4","articleCount":2,"articles":[{"title":5,"url":null},"x"]})"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->templateId, 4); // the tolerant reader takes a number in a string
    // The entry that is no object still counts as an article, with empty fields, so the list keeps
    // the length of two that articleCount gives.
    ASSERT_EQ(content->articles.size(), 2);
    // QString's comparison treats null and empty strings as equal, so this accepts either.
    EXPECT_EQ(content->articles[0].url, QString());
    EXPECT_EQ(content->articles[1].title, QString());
    // An empty url still makes a tap area; the owner gets it unchanged.
    const QEVNewsCardLayout lines = layoutNewsCard(*content, 4, 320, QString(), &metrics);
    EXPECT_EQ(lines.tapAreas.size(), 2);
    EXPECT_EQ(lines.tapAreas[0].url, QString());
}

} // namespace
