// The message row's layout as a pure function, on a 320-point screen with fixed text metrics.
#include "ChatRowTestSupport.h"

#include "entity/QEVContactParent.h"
#include "entity/QEVContactTeacher.h"
#include "foundation/Utils.h"
#include "screens/message/QEVChatMessageLayout.h"

#include <QHash>
#include <QUrl>
#include <gtest/gtest.h>

using falen::test::addReceivers;
using falen::test::chatMessage;

namespace {

// Checks the frames, texts and states computed for a message row against literal numbers. The
// fixture fills an environment with a 320-point screen, fixed text metrics and a small table of
// contacts, and its layout() helper passes a message through layoutChatMessage(), so no widget is
// involved. Most tests run a table of cases through that helper, and the last one covers the cache
// that keeps finished layouts. The numbers share a few offsets: rows start 16 points down, or 44
// with the pill, received bubbles begin at x = 52, and own bubbles end at 308, 12 points before
// the screen's edge.
constexpr qint64 kOwnId = 1000;
constexpr qint64 kTeacherId = 2001;

class ChatMessageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto teacher = std::make_shared<QEVContactTeacher>();
        teacher->contactID = kTeacherId;
        teacher->alias = QStringLiteral("王老师");
        teacher->contactType = ContactType::Teacher;
        teacher->avatarAdress = QStringLiteral("http://img.example.com/a/t.jpg");
        contacts.insert(kTeacherId, teacher);
        // Has no avatar address, so its row must fall back to the placeholder for public accounts.
        auto publicAccount = std::make_shared<QEVContactUser>();
        publicAccount->contactID = 4001;
        publicAccount->contactType = ContactType::PublicAccount;
        contacts.insert(4001, publicAccount);
        parent(3001, QStringLiteral("小红"));
        // A parent without a child's name, placed between two that have one, to show that flower
        // texts skip it.
        parent(3002, QString());
        parent(3003, QStringLiteral("小刚"));
        environment.screenWidth = 320;
        environment.fontSize = 14;
        // The environment points to the fixture's metrics, and its contact lookup captures the
        // fixture, so a copy of it must not outlive the test.
        environment.metrics = &metrics;
        environment.ownUserId = kOwnId;
        environment.childName = QStringLiteral("小明");
        // An unknown id gives a null pointer, which is how the tests stand for a sender outside
        // the address book.
        environment.contact = [this](qint64 id) { return contacts.value(id); };
    }
    void parent(qint64 id, const QString& childName)
    {
        auto contact = std::make_shared<QEVContactParent>();
        contact->contactID = id;
        contact->contactType = ContactType::Parent;
        contact->childName = childName;
        contacts.insert(id, contact);
    }
    // Takes the pill before the multi flag, the reverse of layoutChatMessage(). The picture size
    // has three meanings: absent while loading, empty when nothing could be loaded, otherwise the
    // size of the loaded picture.
    QEVChatMessageLayout layout(const QEVMessagePtr& message, bool pill = false, bool multi = false,
                                std::optional<QSizeF> picture = std::nullopt) const
    {
        return layoutChatMessage(*message, multi, pill, environment, picture);
    }

    falen::test::FixedTextMetrics metrics;
    QHash<qint64, std::shared_ptr<QEVContactUser>> contacts;
    QEVChatMessageLayoutEnvironment environment;
};

} // namespace

TEST_F(ChatMessageLayoutTest, SizesOfTheScreen)
{
    EXPECT_EQ(kQEVChatMessageViewContentMaxWidth(320), 180);
    EXPECT_EQ(kQEVChatMessageViewImageMaxSize(320), 100);
    EXPECT_EQ(kQEVChatMessageViewNewsWidth(320), 290);
    EXPECT_EQ(kQEVChatMessageViewNewsLineWidth(320), 270);
    // Settings outside 0 to 2 fall back to the 14 points of setting 0.
    const struct {
        qint64 setting;
        qreal points;
    } sizes[] = {{0, 14}, {1, 16}, {2, 18}, {3, 14}, {-1, 14}};
    for (const auto& size : sizes)
        EXPECT_EQ(contentFontSizeForType(size.setting), size.points) << size.setting;
}

TEST_F(ChatMessageLayoutTest, TextRows)
{
    // A character is 7 points wide, so 25 of them take 175 of the 180 available and a 26th would
    // need 182. Three lines of 17 with two gaps of 3 give the text height of 57.
    const QString longText(60, QChar(0x597D)); // three lines of 25, 25 and 10 characters
    // Bubbles add 24 to the text's width and 16 to its height. The short row would need 16 + 33 +
    // 16 = 65 points, but the avatar of 40 with the same margins raises it to 72. The pill moves
    // everything down by 28. Received text starts 16 points inside its bubble, own text 8.
    const struct {
        qint64 sender;
        QString text;
        bool pill;
        QRectF bubble;
        QRectF textFrame;
        qreal height;
    } cases[] = {
        // One character: its 7 points are raised to 20, so the bubble is 44 wide.
        {kTeacherId, QStringLiteral("好"), false, {52, 16, 44, 33}, {68, 24, 20, 17}, 72},
        {kTeacherId, QStringLiteral("好"), true, {52, 44, 44, 33}, {68, 52, 20, 17}, 100},
        {kOwnId, QStringLiteral("好"), false, {264, 16, 44, 33}, {272, 24, 20, 17}, 72},
        // Three lines with 3 points between them; the bubble stays within 180 + 24.
        {kTeacherId, longText, false, {52, 16, 199, 73}, {68, 24, 175, 57}, 105},
        {kOwnId, longText, true, {109, 44, 199, 73}, {117, 52, 175, 57}, 133},
    };
    for (const auto& c : cases) {
        const auto row = layout(chatMessage(MessageContentType::Text, c.sender, c.text), c.pill);
        EXPECT_EQ(row.style, c.sender == kOwnId ? MessageViewStyle::TextOut : MessageViewStyle::TextIn);
        EXPECT_EQ(row.bubble, c.bubble) << c.text.size() << c.pill;
        EXPECT_EQ(row.textFrame, c.textFrame) << c.text.size() << c.pill;
        EXPECT_EQ(row.height, c.height) << c.text.size() << c.pill;
        EXPECT_EQ(row.text, c.text);
        EXPECT_LE(row.bubble.width(), kQEVChatMessageViewContentMaxWidth(320) + 24);
    }
}

// One long text costs a row no more than a text of kMaxRowTextLength: the row draws and
// measures its start, cut between whole characters, and marks itself cut.
TEST_F(ChatMessageLayoutTest, ALongTextDrawsItsStartOnly)
{
    const qsizetype n = kMaxRowTextLength;
    // One unit short of the limit, so whatever follows straddles the cut. In the last two cases
    // the character at the limit is dropped whole, and the drawn text is n - 1 letters and the
    // ellipsis.
    const QString a(n - 1, QLatin1Char('a'));
    const QString ellipsis(QChar(0x2026));
    const struct {
        const char* what;
        QString text;
        QString drawn;
    } cases[] = {
        {"empty", QString(), QString()},
        {"at the limit", QString(n, QLatin1Char('x')), QString(n, QLatin1Char('x'))},
        {"one over", QString(n + 1, QLatin1Char('x')), QString(n, QLatin1Char('x')) + ellipsis},
        // A character of two code units that would be split is left out whole.
        {"surrogate pair", a + QStringLiteral("\U0001F600b"), a + ellipsis},
        // So is a letter whose mark lies beyond the cut.
        {"combining mark", a + QStringLiteral("e\u0301bc"), a + ellipsis},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowTextForText(c.text), c.drawn) << c.what;

    // The link lies far beyond the cut, so it must have no effect on the row.
    const QString huge = QString(200 * n, QChar(0x597D)) + QStringLiteral(" http://school.test/");
    const auto cut = layout(chatMessage(MessageContentType::Text, kTeacherId, huge));
    // This text is itself one over the limit: n characters and the ellipsis. Cutting it again
    // gives the same string, so the row is not marked as cut, while the full text is.
    const auto start = layout(chatMessage(MessageContentType::Text, kTeacherId, rowTextForText(huge)));
    EXPECT_TRUE(cut.textIsCut);
    EXPECT_FALSE(start.textIsCut);
    EXPECT_EQ(cut.text, rowTextForText(huge));
    EXPECT_EQ(cut.height, start.height);
    EXPECT_EQ(cut.bubble, start.bubble);
}

TEST_F(ChatMessageLayoutTest, ReceivedRowsPlaceAvatarBadgeAndQuickReplyBesideTheBubble)
{
    auto message = chatMessage(MessageContentType::Text, kTeacherId, QStringLiteral("好"));
    message->reply = MessageReplyState::Requested;
    const auto row = layout(message, true);
    EXPECT_EQ(row.avatar, QRectF(8, 44, 40, 40));
    // The badge overlaps the avatar's lower right corner and sticks out by 5 points to the right
    // and 4 below.
    EXPECT_EQ(row.replyBadge, QRectF(33, 68, 20, 20));
    // Starts at the bubble's right edge, 52 + 44 = 96, and is centred on it: the bubble's middle
    // is at 60.5, less half of 40 gives 40.5.
    EXPECT_EQ(row.quickReplyButton, QRectF(96, 40.5, 60, 40));
    EXPECT_EQ(row.quickReply, QuickReplyState::CanReply);
    EXPECT_EQ(row.avatarURL, Utils::smallAvatarURLFromURLString(QStringLiteral(
                                 "http://img.example.com/a/t.jpg")));
    EXPECT_EQ(row.avatarPlaceholder, QStringLiteral("Avatar_default_small.png"));
    EXPECT_TRUE(row.statusMark.isNull());

    EXPECT_EQ(layout(chatMessage(MessageContentType::Text, 4001, "x")).avatarPlaceholder,
              QStringLiteral("Avatar_public_small"));
    // No contact is found for this id, so there is no avatar address and the default placeholder
    // stands in.
    const auto stranger = layout(chatMessage(MessageContentType::Text, 9999, "x"));
    EXPECT_EQ(stranger.avatarPlaceholder, QStringLiteral("Avatar_default_small.png"));
    EXPECT_TRUE(stranger.avatarURL.isEmpty());
}

TEST_F(ChatMessageLayoutTest, PictureRowsBeforeAndAfterTheirLoad)
{
    // Two addresses joined by a hash sign; the row must show the one in front of it.
    const QString content = QStringLiteral("http://img.example.com/t.jpg#http://img.example.com/b.jpg");
    // Bubbles are 16 wider and 8 higher than their picture. While loading, the picture is held at
    // 60 × 60 and the row is 84 high, or 120 with the pill, a step of 36 instead of the usual 28.
    // A loaded 1000 × 500 shrinks by ten to 100 × 50, and its row is 16 + 58 + 16 = 90.
    const struct {
        qint64 sender;
        std::optional<QSizeF> loaded;
        bool pill;
        QRectF bubble;
        QRectF picture;
        qreal height;
    } cases[] = {
        {kTeacherId, std::nullopt, false, {52, 16, 76, 68}, {64, 20, 60, 60}, 84},
        {kTeacherId, std::nullopt, true, {52, 44, 76, 68}, {64, 48, 60, 60}, 120},
        {kOwnId, std::nullopt, false, {232, 16, 76, 68}, {236, 20, 60, 60}, 84},
        // Scaled down to 100 on the longer side, never enlarged.
        {kTeacherId, QSizeF(1000, 500), false, {52, 16, 116, 58}, {64, 20, 100, 50}, 90},
        {kOwnId, QSizeF(1000, 500), false, {192, 16, 116, 58}, {196, 20, 100, 50}, 90},
        {kTeacherId, QSizeF(50, 80), false, {52, 16, 66, 88}, {64, 20, 50, 80}, 120},
        // Nothing loaded: the placeholder in 21 × 21.
        {kTeacherId, QSizeF(0, 0), false, {52, 16, 37, 29}, {64, 20, 21, 21}, 72},
        {kTeacherId, QSizeF(0, 0), true, {52, 44, 37, 29}, {64, 48, 21, 21}, 100},
        {kTeacherId, QSizeF(0.5, 0.9), false, {52, 16, 37, 29}, {64, 20, 21, 21}, 72},
    };
    for (const auto& c : cases) {
        const auto row =
            layout(chatMessage(MessageContentType::Picture, c.sender, content), c.pill, false, c.loaded);
        EXPECT_EQ(row.pictureAddress, QStringLiteral("http://img.example.com/t.jpg"));
        EXPECT_EQ(row.bubble, c.bubble) << c.sender << c.pill;
        EXPECT_EQ(row.pictureFrame, c.picture) << c.sender << c.pill;
        EXPECT_EQ(row.height, c.height) << c.sender << c.pill;
        // An empty size also counts as loaded: the attempt is over, even though just the
        // placeholder is shown.
        EXPECT_EQ(row.pictureLoaded, c.loaded.has_value());
    }
    // An outgoing picture carries its local file name until the server acknowledges it: it shows
    // from that file in the media folder, whatever path the name tries. A received one never
    // reads the folder.
    const QString ownFile =
        QUrl::fromLocalFile(Utils::cachePathForMedia(QStringLiteral("1.5.webp"))).toString();
    for (const char* name : {"1.5.webp", "../1.5.webp"}) {
        EXPECT_EQ(layout(chatMessage(MessageContentType::Picture, kOwnId, name)).pictureAddress,
                  ownFile)
            << name;
    }
    EXPECT_EQ(layout(chatMessage(MessageContentType::Picture, kTeacherId, "1.5.webp")).pictureAddress,
              QStringLiteral("1.5.webp"));
}

TEST_F(ChatMessageLayoutTest, VoiceRowsGrowWithTheirLength)
{
    // The width grows evenly from 45 at no seconds to 204 at sixty, 2.65 points a second, so 30
    // seconds give 45 + 79.5 = 124.5. An own bubble also holds the length text, hence 45 + 12 = 57
    // for the shortest.
    const struct {
        qint64 sender;
        qint32 seconds;
        qreal bubbleWidth;
        QString lengthText;
    } cases[] = {
        {kTeacherId, 0, 45, QStringLiteral("0\"")},
        {kTeacherId, 30, 124.5, QStringLiteral("30\"")},
        {kTeacherId, 60, 204, QStringLiteral("60\"")},
        // Lengths the recorder cannot make size the bubble as its nearest one; the text stays.
        {kTeacherId, 75, 204, QStringLiteral("75\"")},
        {kTeacherId, -3, 45, QStringLiteral("-3\"")},
        // Own: the length text (two characters, 12 points) lies inside the reference width.
        {kOwnId, 0, 57, QStringLiteral("0\"")},
        {kOwnId, 60, 204, QStringLiteral("60\"")},
        {kOwnId, 600, 204, QStringLiteral("600\"")},
    };
    for (const auto& c : cases) {
        auto message = chatMessage(MessageContentType::Voice, c.sender, "http://v.example.com/a.amr");
        message->length = c.seconds;
        const auto row = layout(message);
        EXPECT_EQ(row.bubble.width(), c.bubbleWidth) << c.sender << c.seconds;
        EXPECT_EQ(row.bubble.height(), 37);
        EXPECT_EQ(row.voiceLengthText, c.lengthText);
        // The sum 16 + 37 + 16, which is not raised to the 72 points of a short text row.
        EXPECT_EQ(row.height, 69);
        EXPECT_EQ(row.voiceFrame.size(), QSizeF(21, 21));
        EXPECT_EQ(row.voiceLengthFrame.height(), 15);
        EXPECT_EQ(row.voiceLengthFrame.center().y(), row.bubble.center().y());
    }
    auto received = chatMessage(MessageContentType::Voice, kTeacherId, "a.amr");
    received->reply = MessageReplyState::Requested;
    const auto in = layout(received, true);
    EXPECT_EQ(in.height, 97);
    EXPECT_EQ(in.voiceFrame, QRectF(68, 52, 21, 21));
    // A received length text stands outside the bubble, 4 points past its right edge: 52 + 45 + 4
    // = 101. The quick reply then starts after the text instead of at the bubble.
    EXPECT_EQ(in.voiceLengthFrame, QRectF(101, 55, 12, 15));
    EXPECT_EQ(in.quickReplyButton.left(), in.voiceLengthFrame.right());

    auto own = chatMessage(MessageContentType::Voice, kOwnId, "a.amr");
    own->length = 60;
    const auto out = layout(own);
    EXPECT_EQ(out.bubble, QRectF(104, 16, 204, 37));
    // The control's right edge 16 points inside the bubble's, the text just left of it.
    EXPECT_EQ(out.voiceFrame.right(), out.bubble.right() - 16);
    EXPECT_EQ(out.voiceLengthFrame.right(), out.voiceFrame.left());
}

TEST_F(ChatMessageLayoutTest, FlowerRowsNameTheChildren)
{
    const auto received = layout(chatMessage(MessageContentType::Flower, kTeacherId));
    EXPECT_EQ(received.text, QStringLiteral("王老师奖励了小明一朵小红花。"));
    EXPECT_EQ(received.bubble, QRectF(52, 16, 122, 101)); // 14 characters, no minimum width
    EXPECT_EQ(received.textFrame, QRectF(68, 24, 98, 17));
    // Below the text with 8 points between: 24 + 17 + 8 = 49. With the picture's 60 and the margin
    // of 8 the bubble comes to 101.
    EXPECT_EQ(received.pictureFrame, QRectF(68, 49, 60, 60));
    EXPECT_EQ(received.height, 133);
    EXPECT_EQ(layout(chatMessage(MessageContentType::Flower, kTeacherId), true).height, 161);
    // Without a contact the sentence says 老师 in place of the sender's alias.
    EXPECT_EQ(layout(chatMessage(MessageContentType::Flower, 9999)).text,
              QStringLiteral("老师奖励了小明一朵小红花。"));

    // Own: the children of the receivers that are parents with a child's name, in order.
    auto own = chatMessage(MessageContentType::Flower, kOwnId);
    // Gives receivers 3001 to 3004; the last is then turned into the teacher. The text names the
    // children of 3001 and 3003, as 3002 has no child's name and a teacher is no parent.
    addReceivers(*own, {1, 1, 1, 1}, 3001);
    own->mReceivers[3].receiverId = kTeacherId;
    const auto sent = layout(own);
    EXPECT_EQ(sent.text, QStringLiteral("你奖励了小红、小刚一朵小红花。"));
    EXPECT_EQ(sent.bubble.right(), 320 - 12);
    EXPECT_EQ(sent.pictureFrame.left(), sent.bubble.left() + 8);
    auto one = chatMessage(MessageContentType::Flower, kOwnId);
    addReceivers(*one, {1}, 3003);
    EXPECT_EQ(layout(one).text, QStringLiteral("你奖励了小刚一朵小红花。"));
    // The sole receiver has no child's name, so the sentence leaves the name out and stays
    // complete.
    auto none = chatMessage(MessageContentType::Flower, kOwnId);
    addReceivers(*none, {1}, 3002);
    EXPECT_EQ(layout(none).text, QStringLiteral("你奖励了一朵小红花。"));
}

TEST_F(ChatMessageLayoutTest, StylesAndEmptyRows)
{
    // News takes 1000 plus its template number, for templates 1 to 6. A number outside that range,
    // a missing one or content that is not JSON gives style 0.
    const struct {
        quint64 type;
        qint64 sender;
        const char* content;
        qint64 style;
    } cases[] = {
        {MessageContentType::Text, kTeacherId, "x", MessageViewStyle::TextIn},
        {MessageContentType::Picture, kOwnId, "a.webp", MessageViewStyle::PictureOut},
        {MessageContentType::Voice, kTeacherId, "a.amr", MessageViewStyle::VoiceIn},
        {MessageContentType::Flower, kOwnId, "", MessageViewStyle::FlowerOut},
        {MessageContentType::News, kTeacherId, R"({"template":1,"articles":[]})", 1001},
        {MessageContentType::News, kOwnId, R"({"template":6})", 1006},
        {MessageContentType::News, kTeacherId, R"({"template":0})", 0},
        {MessageContentType::News, kTeacherId, R"({"template":7})", 0},
        {MessageContentType::News, kTeacherId, R"({"articles":[]})", 0},
        {MessageContentType::News, kTeacherId, "{not json", 0},
        {MessageContentType::LocalNote, kTeacherId, "x", 0},
        {16, kTeacherId, "x", 0},
    };
    for (const auto& c : cases) {
        const auto message = chatMessage(c.type, c.sender, QString::fromUtf8(c.content));
        EXPECT_EQ(messageViewStyle(*message, kOwnId), c.style) << c.content;
        // The two news cases with styles 1001 and 1006 have a style but no articles, so the style
        // alone does not say whether a row has height.
        const auto row = layout(message, true);
        // News without articles, like unknown kinds, leaves its row empty.
        if (!MessageViewStyle::isBubble(c.style)) {
            EXPECT_EQ(row.height, 0) << c.content;
            EXPECT_TRUE(row.bubble.isNull());
        }
    }
}

TEST_F(ChatMessageLayoutTest, SendMarkOfOwnMessages)
{
    using namespace MessageState;
    // In a conversation with one person a mark appears just for a failure. With several, the row
    // says it was sent unless the first receiver is offline or timed out.
    const struct {
        QList<qint64> states;
        bool multi;
        qint64 mark;
    } cases[] = {
        {{}, false, 0}, // no receivers: unchanged
        {{}, true, 0},
        {{Sending}, false, SendStatusType::Hidden},
        {{Sending, Sending}, true, SendStatusType::GroupSent},
        {{Offline}, false, SendStatusType::Failed},
        {{Offline, Received}, true, SendStatusType::Failed},
        {{Received}, false, SendStatusType::Hidden},
        {{Received, Offline}, true, SendStatusType::GroupSent}, // only the first receiver counts
        // The server never took the message: it failed, whoever it was for.
        {{TimedOut}, false, SendStatusType::Failed},
        {{TimedOut, TimedOut}, true, SendStatusType::Failed},
    };
    for (const auto& c : cases) {
        auto message = chatMessage(MessageContentType::Text, kOwnId, "x");
        addReceivers(*message, c.states);
        EXPECT_EQ(layout(message, false, c.multi).sendStatus, c.mark)
            << c.states.size() << " receivers, multi " << c.multi;
        // The third argument is what comes back when there are no receivers. The 9 is no expected
        // mark, so it shows that the value passed through untouched.
        EXPECT_EQ(sendStatusForMessage(*message, c.multi, 9), c.states.isEmpty() ? 9 : c.mark);
    }
    const auto own = layout(chatMessage(MessageContentType::Text, kOwnId, "x"));
    // Its right edge, 228 + 32 = 260, keeps 4 points from the own bubble at 264, and both share
    // the middle at y = 32.5.
    EXPECT_EQ(own.statusMark, QRectF(228, 16.5, 32, 32));
    EXPECT_EQ(own.quickReply, 0);
}

TEST_F(ChatMessageLayoutTest, QuickReplyMarks)
{
    // The order is fixed here because the cases below pick their text by index.
    const QStringList texts = quickReplyTexts();
    EXPECT_EQ(texts, QStringList({QStringLiteral("已收到，谢谢老师。"),
                                  QStringLiteral("谢谢老师关心。"),
                                  QStringLiteral("老师您辛苦了。")}));
    // The reply's text selects the state. A text that is none of the three, such as 好的, counts as
    // received, and the text is ignored when the reply state is unknown.
    const struct {
        qint64 reply;
        QString content;
        qint64 state;
    } cases[] = {
        {MessageReplyState::None, {}, QuickReplyState::Hidden},
        {MessageReplyState::Requested, {}, QuickReplyState::CanReply},
        {MessageReplyState::Replied, texts[0], QuickReplyState::RepliedReceived},
        {MessageReplyState::Replied, texts[1], QuickReplyState::RepliedThanksForCare},
        {MessageReplyState::Replied, texts[2], QuickReplyState::RepliedThanksForHardWork},
        {MessageReplyState::Replied, QStringLiteral("好的"), QuickReplyState::RepliedReceived},
        {7, texts[1], QuickReplyState::Hidden}, // unknown: left as the layout starts it
    };
    for (const auto& c : cases) {
        auto message = chatMessage(MessageContentType::Voice, kTeacherId, "a.amr");
        message->reply = c.reply;
        message->replyContent = c.content;
        EXPECT_EQ(layout(message).quickReply, c.state) << c.reply << c.content.toStdString();
    }
    // An unknown reply state returns the value handed in. In the layout above that was Hidden; a
    // different one here shows it is not a fixed result.
    EXPECT_EQ(quickReplyStateFor(7, {}, QuickReplyState::RepliedThanksForCare),
              QuickReplyState::RepliedThanksForCare);
}

TEST_F(ChatMessageLayoutTest, CacheAnswersUntilMessageFlagsOrEnvironmentChange)
{
    QEVChatMessageLayoutCache cache;
    auto message = chatMessage(MessageContentType::Text, kTeacherId, QStringLiteral("你好"));
    const auto first = cache.layout(message, false, false, environment);
    // Compares pointers: the cache must hand out the very same object, not an equal one.
    EXPECT_EQ(cache.layout(message, false, false, environment), first);
    // The same message with the other pill flag must not get the layout made without the pill.
    EXPECT_NE(cache.layout(message, false, true, environment), first);
    const auto withPill = cache.layout(message, false, true, environment);
    EXPECT_EQ(withPill->height, 100);

    // A picture row's relaid layout is kept.
    auto picture = chatMessage(MessageContentType::Picture, kOwnId, "http://x.example.com/a.jpg");
    // Laid out with the loaded size, which the cache is not given when it is asked below. Getting
    // this object back shows that the row did not return to its loading size.
    auto loaded = std::make_shared<const QEVChatMessageLayout>(
        layoutChatMessage(*picture, true, false, environment, QSizeF(1000, 500)));
    cache.store(picture, true, loaded);
    EXPECT_EQ(cache.layout(picture, true, false, environment), loaded);

    QEVChatMessageLayoutEnvironment larger = environment;
    larger.fontSize = 18;
    // withPill is still held here, so its address cannot be reused and a different pointer does
    // mean a new layout.
    EXPECT_NE(cache.layout(message, false, true, larger), withPill);
    // Two messages were cached before; the picture's entry went with the old environment and the
    // text's was made again.
    EXPECT_EQ(cache.size(), 1); // the other font size started over

    // A new message at the address of a dropped one is laid out anew.
    const QEVMessage* address = message.get();
    message.reset();
    cache.invalidate(address);
    EXPECT_EQ(cache.size(), 0);
}
