// The favourite detail's layout as a pure function, on a 320-point screen with fixed metrics.
#include "screens/message/ChatRowTestSupport.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVFavorite.h"
#include "foundation/Utils.h"
#include "screens/favorite/QEVFavoriteDetailLayout.h"
#include "screens/message/QEVChatMessageLayout.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// Checks the favourite detail's geometry and avatar choice without building a screen. The fixture
// fills an environment with a 320-point width, fixed text metrics, the user's id and a small
// address book; the tests turn a favourite into a layout through it and compare frames with
// literal numbers. Avatars take 40 points with 8 to the screen's edge, and bubbles stand 4 points
// from them: others' bubbles start at 8 + 40 + 4 = 52, the user's own end at 320 - 8 - 40 - 4 =
// 268.
constexpr qint64 kOwnId = 1000;
constexpr qint64 kTeacherId = 2001;
constexpr qint64 kPublicId = 4001;
constexpr qint64 kStrangerId = 5001;
constexpr qreal kPill = 20;

// The environment keeps a pointer to the metrics and a lookup that reads the contacts, so both are
// declared before it and outlive it.
class FavoriteDetailLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto teacher = std::make_shared<QEVContactUser>();
        teacher->contactID = kTeacherId;
        teacher->contactType = ContactType::Teacher;
        // Big and small address joined by "#". The t_, p_ and s_ names differ so that a test can
        // tell which source an avatar came from.
        teacher->avatarAdress = QStringLiteral("http://img.test/t_big.jpg#http://img.test/t_small.jpg");
        contacts.insert(kTeacherId, teacher);
        auto publicAccount = std::make_shared<QEVContactUser>();
        publicAccount->contactID = kPublicId;
        publicAccount->contactType = ContactType::PublicAccount;
        publicAccount->avatarAdress = QStringLiteral("http://img.test/p_big.jpg#http://img.test/p_small.jpg");
        contacts.insert(kPublicId, publicAccount);
        environment.screenWidth = 320;
        environment.metrics = &metrics;
        environment.ownUserId = kOwnId;
        // An id that is not in the hash gives a null pointer, which is how the stranger and the
        // user's own id look to the layout.
        environment.contact = [this](qint64 id) { return contacts.value(id); };
    }
    static QEVFavorite favorite(FavoriteType type, qint64 author, const QString& content)
    {
        QEVFavorite f;
        f.favoriteID = 1;
        f.authorId = author;
        f.type = qint8(type);
        f.content = content;
        f.avatarURL = QStringLiteral("http://img.test/s_big.jpg#http://img.test/s_small.jpg");
        return f;
    }
    // Without a picture size the layout is the one shown while the picture is still awaited; the
    // other kinds leave it out.
    QEVFavoriteDetailLayout layout(const QEVFavorite& f,
                                   std::optional<QSizeF> picture = std::nullopt) const
    {
        return layoutFavoriteDetail(f, environment, kPill, picture);
    }

    falen::test::FixedTextMetrics metrics;
    QHash<qint64, std::shared_ptr<QEVContactUser>> contacts;
    QEVChatMessageLayoutEnvironment environment;
};

// The bubble is the text plus 24 points across and 16 down. The wider side margin of 16 faces the
// avatar, so the text starts 16 into others' bubbles and 8 into the user's own: 52 + 16 = 68, but
// 224 + 8 = 232.
TEST_F(FavoriteDetailLayoutTest, TextAndLinkBubblesBesideTheAvatar)
{
    const QString longText(60, QChar(0x597D)); // three lines of 25, 25 and 10 characters
    const struct {
        FavoriteType type;
        qint64 author;
        QString content;
        QRectF avatar;
        QRectF bubble;
        QRectF textFrame;
        // The bubble's height, raised to the avatar's 40 if lower, plus 60: a bubble of 33 gives
        // 100 and one of 73 gives 133.
        qreal height;
    } cases[] = {
        // Two letters: 14 points raised to 20, so the bubble is 44 wide; 40 + 60 high.
        {FavoriteType::Text, kTeacherId, FavoriteContent::make(FavoriteType::Text, QStringLiteral("ab")),
         {8, 44, 40, 40}, {52, 44, 44, 33}, {68, 52, 20, 17}, 100},
        // The user's own: avatar at 272, the bubble ending 4 points left of it.
        {FavoriteType::Text, kOwnId, FavoriteContent::make(FavoriteType::Text, QStringLiteral("ab")),
         {272, 44, 40, 40}, {224, 44, 44, 33}, {232, 52, 20, 17}, 100},
        {FavoriteType::Text, kOwnId, FavoriteContent::make(FavoriteType::Text, longText),
         {272, 44, 40, 40}, {69, 44, 199, 73}, {77, 52, 175, 57}, 133},
        // Not JSON: an empty text in a 20-point bubble.
        {FavoriteType::Text, kTeacherId, QStringLiteral("not json"),
         {8, 44, 40, 40}, {52, 44, 44, 16}, {68, 52, 20, 0}, 100},
        {FavoriteType::PublicLink, kStrangerId,
         FavoriteContent::make(FavoriteType::PublicLink, QStringLiteral("ab"), QStringLiteral("http://p.test")),
         {8, 44, 40, 40}, {52, 44, 44, 33}, {68, 52, 20, 17}, 100},
    };
    for (const auto& c : cases) {
        const QEVFavoriteDetailLayout row = layout(favorite(c.type, c.author, c.content));
        SCOPED_TRACE(c.content.toStdString());
        EXPECT_EQ(row.top, 44);
        EXPECT_EQ(row.avatar, c.avatar);
        EXPECT_EQ(row.bubble, c.bubble);
        EXPECT_EQ(row.textFrame, c.textFrame);
        EXPECT_EQ(row.height, c.height);
        // Text and link bubbles share their geometry, so the kind has to be told apart by this
        // flag.
        EXPECT_EQ(row.isLink(), c.type == FavoriteType::PublicLink);
    }
}

// The bubble is the picture plus 16 points across and 8 down, with the picture 12 points in for
// others and 4 for the user. The longest side is held to 100 here: 400 × 200 becomes 100 × 50, in
// a bubble of 116 × 58.
TEST_F(FavoriteDetailLayoutTest, PicturesScaleDownToTheLongestSideOnly)
{
    const QString content =
        FavoriteContent::make(FavoriteType::Image, QStringLiteral("图片"),
                              QStringLiteral("http://img.test/thumb.jpg#http://img.test/mid.jpg#http://img.test/full.jpg"));
    const struct {
        qint64 author;
        // No value means still loading, while an empty size means that loading ended without a
        // picture.
        std::optional<QSizeF> loaded;
        QRectF bubble;
        QRectF picture;
        // While loading the height is 60 + 60 = 120, without the bubble's 8 extra points. Once
        // loaded they count: 50 + 8 + 60 = 118, and bubbles under 40 are raised to it.
        qreal height;
    } cases[] = {
        // While loading.
        {kTeacherId, std::nullopt, {52, 44, 76, 68}, {64, 48, 60, 60}, 120},
        {kOwnId, std::nullopt, {192, 44, 76, 68}, {196, 48, 60, 60}, 120},
        // 400 × 200 at scale 0.25.
        {kTeacherId, QSizeF(400, 200), {52, 44, 116, 58}, {64, 48, 100, 50}, 118},
        {kOwnId, QSizeF(400, 200), {152, 44, 116, 58}, {156, 48, 100, 50}, 118},
        // Never enlarged.
        {kTeacherId, QSizeF(50, 30), {52, 44, 66, 38}, {64, 48, 50, 30}, 100},
        // Nothing loaded: 21 × 21.
        {kTeacherId, QSizeF(0, 0), {52, 44, 37, 29}, {64, 48, 21, 21}, 100},
    };
    for (const auto& c : cases) {
        const auto row = layout(favorite(FavoriteType::Image, c.author, content), c.loaded);
        SCOPED_TRACE(c.bubble.width());
        EXPECT_EQ(row.bubble, c.bubble);
        EXPECT_EQ(row.pictureFrame, c.picture);
        EXPECT_EQ(row.height, c.height);
        // The first of the three "#" parts is the one shown in the bubble.
        EXPECT_EQ(row.pictureAddress, QStringLiteral("http://img.test/thumb.jpg"));
        // An empty size counts as loaded too, so the row does not stay in its waiting state.
        EXPECT_EQ(row.pictureLoaded, c.loaded.has_value());
    }
}

TEST_F(FavoriteDetailLayoutTest, VoiceBubblesGrowWithTheLength)
{
    // The JSON is written by hand to give the length as a string, including one far past the usual
    // range.
    auto voice = [](qint64 author, const QString& length) {
        return favorite(FavoriteType::Voice, author,
                        QStringLiteral(R"({"text":"录音","url":"http://v.test/1.amr","length":"%1"})")
                            .arg(length));
    };
    const struct {
        qint64 author;
        QString length;
        QRectF bubble;
        QRectF voice;
        // Six points a character, quote mark included: 18 wide for 60 and 30 for 9999. Others'
        // lengths start 4 points after the bubble, 52 + 204 + 4 = 260; the user's own end where
        // the voice view begins, 231 - 18 = 213.
        QRectF lengthFrame;
        QString lengthText;
    } cases[] = {
        // 159 + 21 + 24 at the longest; 45 at none; the length outside on the right.
        {kTeacherId, QStringLiteral("60"), {52, 44, 204, 37}, {68, 52, 21, 21}, {260, 55, 18, 15}, QStringLiteral("60\"")},
        {kTeacherId, QStringLiteral("0"), {52, 44, 45, 37}, {68, 52, 21, 21}, {101, 55, 12, 15}, QStringLiteral("0\"")},
        // Own: the length inside, just before the voice view.
        {kOwnId, QStringLiteral("60"), {64, 44, 204, 37}, {231, 52, 21, 21}, {213, 55, 18, 15}, QStringLiteral("60\"")},
        // A length past the recorder's longest stays on the screen.
        {kTeacherId, QStringLiteral("9999"), {52, 44, 204, 37}, {68, 52, 21, 21}, {260, 55, 30, 15}, QStringLiteral("9999\"")},
    };
    for (const auto& c : cases) {
        const auto row = layout(voice(c.author, c.length));
        SCOPED_TRACE(c.length.toStdString());
        EXPECT_EQ(row.bubble, c.bubble);
        EXPECT_EQ(row.voiceFrame, c.voice);
        EXPECT_EQ(row.voiceLengthFrame, c.lengthFrame);
        EXPECT_EQ(row.voiceLengthText, c.lengthText);
        // 37 + 60: unlike text and picture rows, a voice row is not raised to the avatar's 40
        // points.
        EXPECT_EQ(row.height, 97);
        EXPECT_EQ(row.url, QStringLiteral("http://v.test/1.amr"));
    }
}

TEST_F(FavoriteDetailLayoutTest, VideoAndUnknownKindsShowNothing)
{
    for (const qint8 type : {qint8(5), qint8(0), qint8(42)}) {
        // The content is valid text, so the empty result can come from the type alone.
        QEVFavorite f = favorite(FavoriteType::Text, kTeacherId, QStringLiteral(R"({"text":"x"})"));
        f.type = type;
        EXPECT_EQ(layout(f).height, 0) << int(type);
        EXPECT_TRUE(layout(f).bubble.isEmpty()) << int(type);
    }
}

// The user's own address comes first, then the address book's, then the one stored in the
// favourite, and the small half after "#" is taken. The placeholder follows the same choice, with
// one of its own for public accounts.
TEST_F(FavoriteDetailLayoutTest, AvatarOfTheUserTheAddressBookOrTheFavourite)
{
    const QString own = QStringLiteral("http://img.test/o_big.jpg#http://img.test/o_small.jpg");
    const struct {
        qint64 author;
        QString url;
        QString placeholder;
    } cases[] = {
        {kOwnId, QStringLiteral("http://img.test/o_small.jpg"), QStringLiteral("Avatar_default_small.png")},
        {kTeacherId, QStringLiteral("http://img.test/t_small.jpg"), QStringLiteral("Avatar_default_medium.png")},
        {kPublicId, QStringLiteral("http://img.test/p_small.jpg"), QStringLiteral("Public")},
        {kStrangerId, QStringLiteral("http://img.test/s_small.jpg"), QStringLiteral("Avatar_default_medium.png")},
    };
    for (const auto& c : cases) {
        const QEVFavoriteAvatar avatar =
            favoriteAvatar(favorite(FavoriteType::Text, c.author, QString()), environment, own);
        EXPECT_EQ(avatar.url, QUrl(c.url)) << c.author;
        EXPECT_EQ(avatar.placeholder, c.placeholder) << c.author;
    }
}

} // namespace
