// The topic row's geometry worked out without widgets: the picture grid, the cards, the text's
// fold table and the row's blocks at a 320-point screen with a ten-point measurer.
#include "ui/UiTestSupport.h"

#include "entity/QEVForumTopic.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicPerformanceView.h"
#include "screens/forum/QEVTopicShareView.h"

#include <QHash>

using falen::test::TenPointMeasurer;

namespace {

// The margins used below follow from this width: content starts at 60 and ends 10 before the right
// edge, which leaves 250.
constexpr qreal kW = 320;
constexpr qint64 kOwnId = 1000;
constexpr qint64 kOtherId = 2000;
// 25 characters a line in the text's 250 points; a line takes 17 and 3 between lines.
constexpr int kCharsPerLine = 25;

qreal textHeight(int lines)
{
    // Spacing counts only between lines: one line gives 17, nine give 153 + 24 = 177 and twelve
    // give 204 + 33 = 237.
    return lines * 17 + (lines - 1) * 3;
}

QString linesOfText(int lines)
{
    // Every line is filled to the last character, so the text measures exactly the number of lines
    // asked for.
    return QString(kCharsPerLine * lines, QChar(u'字'));
}

std::shared_ptr<QEVForumTopic> topicOf(qint8 type, const QString& content, qint64 author = kOtherId)
{
    auto topic = std::make_shared<QEVForumTopic>();
    topic->aId = 7;
    topic->type = type;
    topic->author = author;
    topic->authorName = QStringLiteral("王芳");
    topic->setContent(content);
    return topic;
}

QStringList addresses(const QString& stem, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("http://pics.test/%1%2.jpg").arg(stem).arg(i);
    return out;
}

// Every input of the layout is given by hand through the context, so these tests need no window,
// store or settings. layoutOf reads the aliases at the time of the call, and a test may change
// them first.
class TopicRowLayoutTest : public ::testing::Test {
protected:
    QEVTopicCellLayout layoutOf(const QEVForumTopic& topic, qint8 role = 1)
    {
        QEVTopicCellContext context;
        context.screenWidth = kW;
        context.role = role;
        context.ownUserId = kOwnId;
        // No value means the person is not a contact, while an empty string means a contact with
        // an empty remark name. The two lead to different names on the row.
        context.aliasOf = [this](qint64 id) -> std::optional<QString> {
            if (!aliases.contains(id))
                return std::nullopt;
            return aliases.value(id);
        };
        context.measurer = &measurer;
        return QEVTopicListCell::layoutFor(topic, context);
    }
    TenPointMeasurer measurer;
    QHash<qint64, QString> aliases{{kOtherId, QStringLiteral("王老师")}, {3000, QString()}};
};

} // namespace

TEST(GirdImageLayoutTest, PicturesFillRowsOfThreeExceptFourInTwoRowsAndOneEnlarged)
{
    // At 320 a picture is 75 wide with 5 between, so three make 3 × 75 + 2 × 5 = 235. A single
    // enlarged picture covers two cells and their gap, 155.
    const qreal s = QEVGirdImageView::girdImageViewSize(kW);
    ASSERT_EQ(s, 75);
    EXPECT_EQ(QEVGirdImageView::gridWidth(kW), 235);
    const struct {
        int count;
        qreal height;
        QRectF last;
    } cases[] = {
        {0, 0, {}},
        {1, 155, {0, 0, 155, 155}},
        {2, 75, {80, 0, 75, 75}},
        {3, 75, {160, 0, 75, 75}},
        {4, 155, {80, 80, 75, 75}},
        {5, 155, {80, 80, 75, 75}},
        {7, 235, {0, 160, 75, 75}},
        {9, 235, {160, 160, 75, 75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // The last argument allows a lone picture to be enlarged; it makes no difference to larger
        // counts. With five pictures the last is the second of the second row, at (80, 80); with
        // seven it starts the third row, at (0, 160).
        const QList<QRectF> frames = QEVGirdImageView::pictureFrames(c.count, s, true);
        ASSERT_EQ(frames.size(), c.count);
        EXPECT_EQ(QEVGirdImageView::gridHeight(c.count, s, true), c.height);
        // An empty list has no last element to ask for.
        if (c.count > 0) {
            EXPECT_EQ(frames.last(), c.last);
        }
    }
    // Four: the third picture starts the second row.
    EXPECT_EQ(QEVGirdImageView::pictureFrames(4, s, true).at(2), QRectF(0, 80, 75, 75));
    // A local picture alone is not enlarged.
    EXPECT_EQ(QEVGirdImageView::pictureFrames(1, s, false).at(0), QRectF(0, 0, 75, 75));
    EXPECT_EQ(QEVGirdImageView::gridHeight(1, s, false), 75);
}

TEST(GirdImageLayoutTest, APictureWithoutItsOwnThumbnailShowsItsFullSizeAddress)
{
    // The result is as long as the picture list. An empty thumbnail (the second) and one that is
    // absent (the third) are both replaced by the picture at the same place.
    EXPECT_EQ(QEVGirdImageView::thumbnailsFor({QStringLiteral("t0"), QString()},
                                              {QStringLiteral("i0"), QStringLiteral("i1"),
                                               QStringLiteral("i2")}),
              QStringList({QStringLiteral("t0"), QStringLiteral("i1"), QStringLiteral("i2")}));
    // More thumbnails than pictures: one a picture.
    EXPECT_EQ(QEVGirdImageView::thumbnailsFor({QStringLiteral("t0"), QStringLiteral("t1")},
                                              {QStringLiteral("i0")}),
              QStringList({QStringLiteral("t0")}));
}

TEST(TopicCardLayoutTest, FileIconsGoByTheExactFormatThenTheFileType)
{
    // A known format in lower case wins over the file type, so "pdf" with type 2 is still a PDF.
    // "PDF" and "docx" match no format; then type 2 gives the video icon and other types the link
    // icon.
    const struct {
        const char* format;
        qint32 filetype;
        const char* icon;
    } cases[] = {
        {"pdf", 0, "ForumSharePDF"},   {"pdf", 2, "ForumSharePDF"},
        {"PDF", 2, "ForumShareVideo"}, {"PDF", 1, "ForumShareLink"},
        {"doc", 1, "ForumShareDOC"},   {"xls", 0, "ForumShareXLS"},
        {"ppt", 0, "ForumSharePPT"},   {"rar", 0, "ForumShareRAR"},
        {"txt", 0, "ForumShareTXT"},   {"mp4", 2, "ForumShareVideo"},
        {"", 0, "ForumShareLink"},     {"docx", 0, "ForumShareLink"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QEVTopicShareView::iconNameFor(QString::fromLatin1(c.format), c.filetype),
                  QString::fromLatin1(c.icon))
            << c.format << " " << c.filetype;
    }
    EXPECT_EQ(QEVTopicCardView::linkCardSize(kW), QSizeF(250, 52));
}

TEST(TopicCardLayoutTest, ThePerformanceCardGrowsWithItsTextAndNeverShrinks)
{
    TenPointMeasurer measurer;
    // The label is 250 − 65 = 185 wide: 18 characters a line, 17 a line, no spacing.
    const QString oneLine = QStringLiteral("今天表现很好");
    // Ninety characters at 18 a line make five lines, 85 high, so the card becomes 95.
    const QString fiveLines(18 * 5, QChar(u'好'));
    // The text counts for at least the height passed in, and 10 is added: one line is only 17, so
    // the card is 50 + 10 = 60.
    EXPECT_EQ(QEVTopicPerformanceView::heightFor(oneLine, 250, 50, measurer), 60);
    EXPECT_EQ(QEVTopicPerformanceView::heightFor(fiveLines, 250, 50, measurer), 5 * 17 + 10);
    EXPECT_EQ(QEVTopicPerformanceView::heightFor(QString(), 250, 50, measurer), 60);
    // A card already grown keeps its height for a shorter text.
    EXPECT_EQ(QEVTopicPerformanceView::heightFor(oneLine, 250, 85, measurer), 95);
}

TEST_F(TopicRowLayoutTest, TextFoldsByItsMeasuredLines)
{
    // Up to eight lines show whole, nine to twelve can fold to six, and from thirteen on the text
    // is clipped to two whatever the fold state. A fold type of 0 counts as folded. A line number
    // of 0 means no limit.
    const struct {
        int lines;
        qint64 foldType;
        QEVTopicTextFold fold;
        int shownLines;
        bool foldRow;
    } cases[] = {
        {1, 1, QEVTopicTextFold::Whole, 0, false},
        {8, 1, QEVTopicTextFold::Whole, 0, false},
        {9, 1, QEVTopicTextFold::Folded, 6, true},
        {12, 1, QEVTopicTextFold::Folded, 6, true},
        {9, 2, QEVTopicTextFold::Unfolded, 0, true},
        {12, 2, QEVTopicTextFold::Unfolded, 0, true},
        {9, 0, QEVTopicTextFold::Folded, 6, true},
        {13, 1, QEVTopicTextFold::Clipped, 2, false},
        {13, 2, QEVTopicTextFold::Clipped, 2, false},
        {40, 1, QEVTopicTextFold::Clipped, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, fold " << c.foldType);
        auto topic = topicOf(1, linesOfText(c.lines));
        topic->contentFoldType = c.foldType;
        const QEVTopicCellLayout layout = layoutOf(*topic);
        ASSERT_TRUE(layout.showsText);
        EXPECT_EQ(layout.lineCount, c.lines);
        EXPECT_EQ(layout.fold, c.fold);
        EXPECT_EQ(layout.numberOfLines, c.shownLines);
        EXPECT_EQ(layout.showsFoldRow, c.foldRow);
        const qreal h = textHeight(c.lines);
        // A shortened text takes its share of the full height, not the height of that many lines:
        // nine lines folded to six give 177 × 6 / 9 = 118, where six lines alone would measure
        // 117.
        const qreal shown = c.shownLines ? h * c.shownLines / c.lines : h;
        EXPECT_EQ(layout.contentFrame, QRectF(60, 45, 250, shown));
        const qreal foldRow = c.foldRow ? 25 : 0;
        if (c.foldRow) {
            EXPECT_EQ(layout.foldButtonFrame, QRectF(195, 45 + shown, 80, 25));
            EXPECT_EQ(layout.foldArrowFrame, QRectF(275, 45 + shown, 25, 25));
        }
        // No pictures and no comments: the time row, then the separator.
        EXPECT_DOUBLE_EQ(layout.timeY, 45 + shown + foldRow + 10);
        EXPECT_DOUBLE_EQ(layout.height, layout.timeY + 17 + 10.5);
    }
}

TEST_F(TopicRowLayoutTest, BlocksStackUnderTheTextWithoutAGapForAnEmptyText)
{
    // A block starts at 45 when no text is shown, otherwise 10 below the text, which for one line
    // is 45 + 17 + 10 = 72. The performance card of five lines is 85 + 10 = 95 high.
    const struct {
        const char* what;
        qint8 type;
        QString content;
        int pictures;
        qreal blockTop;
        qreal blockHeight;
    } cases[] = {
        {"one picture, no text", 1, QString(), 1, 45, 155},
        {"two pictures under a line", 1, QStringLiteral("春游"), 2, 45 + 17 + 10, 75},
        {"nine pictures", 1, QString(), 9, 45, 235},
        {"flower", 2, QStringLiteral("送你一朵小红花"), 0, 45 + 17 + 10, 75},
        {"file card", 7, QString(), 0, 45, 52},
        {"article card", 8, QStringLiteral("看看"), 0, 45 + 17 + 10, 52},
        {"application card", 9, QString(), 0, 45, 52},
        // The performance text is the card's, never the row's.
        {"performance", 31, QString(18 * 5, QChar(u'好')), 0, 45, 95},
        {"unknown type draws as text", 44, QString(), 4, 45, 155},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto topic = topicOf(c.type, c.content);
        topic->imgUrl = addresses(QStringLiteral("big"), c.pictures);
        topic->thumbUrl = addresses(QStringLiteral("small"), c.pictures);
        const QEVTopicCellLayout layout = layoutOf(*topic);
        EXPECT_EQ(layout.showsText, !c.content.isEmpty() && c.type != 31);
        // A card type of 0 means the block is the picture grid, which also holds the flower.
        const QRectF block = layout.cardType ? layout.cardFrame : layout.gridFrame;
        EXPECT_EQ(block.top(), c.blockTop);
        EXPECT_EQ(block.height(), c.blockHeight);
        EXPECT_EQ(block.left(), 60);
        EXPECT_EQ(layout.showsFlower, c.type == 2);
        EXPECT_EQ(layout.timeY, c.blockTop + c.blockHeight + 10);
    }
    // Neither text nor pictures: the time row right at 45.
    EXPECT_EQ(layoutOf(*topicOf(1, QString())).timeY, 45);
}

TEST_F(TopicRowLayoutTest, CommentBlockShowsForLikesAloneAndAddsItsHeight)
{
    auto topic = topicOf(1, QStringLiteral("一行"));
    // The same topic without likes is the baseline, so the check below measures only what the
    // comment block adds.
    const QEVTopicCellLayout bare = layoutOf(*topic);
    EXPECT_FALSE(bare.showsComments);

    auto like = std::make_shared<QEVLike>();
    like->author = 3001;
    like->authorName = QStringLiteral("李华");
    topic->likes.append(like);
    const QEVTopicCellLayout liked = layoutOf(*topic);
    ASSERT_TRUE(liked.showsComments);
    // The bubble: 10, the likes line (17 and its 2.5 padding), 5.
    EXPECT_EQ(liked.commentFrame, QRectF(60, bare.timeY + 17 + 5, kW - 70, 10 + 19.5 + 5));
    // In numbers: the bare row is 72 + 27.5 = 99.5 high, and the 5 gap and the 34.5 bubble bring
    // it to 139.
    EXPECT_DOUBLE_EQ(liked.height, bare.height + 5 + 34.5);
}

TEST_F(TopicRowLayoutTest, DeleteShowsOnOwnTopicsAndForAManager)
{
    // The author may delete whatever the role; for someone else's topic only role 2 is enough, not
    // 0 or 1.
    EXPECT_TRUE(layoutOf(*topicOf(1, QString(), kOwnId), 1).showsDelete);
    EXPECT_TRUE(layoutOf(*topicOf(1, QString(), kOwnId), 2).showsDelete);
    EXPECT_TRUE(layoutOf(*topicOf(1, QString(), kOtherId), 2).showsDelete);
    EXPECT_FALSE(layoutOf(*topicOf(1, QString(), kOtherId), 1).showsDelete);
    EXPECT_FALSE(layoutOf(*topicOf(1, QString(), kOtherId), 0).showsDelete);
}

TEST_F(TopicRowLayoutTest, TheNameIsAContactsRemarkNameExceptForTheUserThemself)
{
    // The user gets a remark name here so that the second check proves it is passed over, and not
    // merely absent.
    aliases.insert(kOwnId, QStringLiteral("我的备注"));
    EXPECT_EQ(layoutOf(*topicOf(1, QString(), kOtherId)).name, QStringLiteral("王老师"));
    EXPECT_EQ(layoutOf(*topicOf(1, QString(), kOwnId)).name, QStringLiteral("王芳"));
    // Author 4000 is no contact, so the name that came with the topic is used.
    EXPECT_EQ(layoutOf(*topicOf(1, QString(), 4000)).name, QStringLiteral("王芳"));
    // A contact is named by its remark name even when that is empty.
    EXPECT_EQ(layoutOf(*topicOf(1, QString(), 3000)).name, QString());
}
