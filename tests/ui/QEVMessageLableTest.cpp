// The message text label: what it reads as links, what it shows literally, its sizes and its
// touches; and the time pill above a message.
#include "UiTestSupport.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVMessageTimeLabel.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <optional>

using Segment = QEVMessageLable::Segment;
using Segments = QList<Segment>;

namespace {

Segment plain(const QString& text)
{
    // An empty link marks a run that cannot be tapped.
    return {text, {}};
}

Segment link(const QString& text, const QString& kind)
{
    // The target is the kind, a colon and the shown text, such as "TEL:13812345678".
    return {text, kind + QLatin1Char(':') + text};
}

} // namespace

TEST(QEVMessageLableTest, FindsItsOwnLinksAndShowsEverythingElseLiterally)
{
    const QString number = QStringLiteral("13812345678");
    const QString address = QStringLiteral("http://school.example.com/notice?id=7&x=1");
    // Joined together, the segments of a case give back its whole text, so nothing is dropped or
    // rewritten. A link stops before a space, a quote or ">", which leaves the rest of the
    // sender's markup as plain text. A "URL:" typed by the sender stays plain as well, and the
    // link starts only at "http". Empty text gives no segments, not one empty segment.
    const struct {
        QString text;
        Segments segments;
    } cases[] = {
        // A mobile number links only where it opens the message.
        {number + QStringLiteral(" 请回电"), {link(number, "TEL"), plain(QStringLiteral(" 请回电"))}},
        {QStringLiteral("请回电 ") + number, {plain(QStringLiteral("请回电 ") + number)}},
        {QStringLiteral("12812345678"), {plain(QStringLiteral("12812345678"))}},
        {QStringLiteral("见 ") + address + QStringLiteral(" 谢谢"),
         {plain(QStringLiteral("见 ")), link(address, "URL"), plain(QStringLiteral(" 谢谢"))}},
        {number + QLatin1Char(' ') + address,
         {link(number, "TEL"), plain(QStringLiteral(" ")), link(address, "URL")}},
        // Markup and entities of the sender stay characters.
        {QStringLiteral("<b>x</b>"), {plain(QStringLiteral("<b>x</b>"))}},
        {QStringLiteral("&amp; &lt;"), {plain(QStringLiteral("&amp; &lt;"))}},
        {QStringLiteral("<img src=\"http://a.example.com/x.png\">"),
         {plain(QStringLiteral("<img src=\"")), link(QStringLiteral("http://a.example.com/x.png"), "URL"),
          plain(QStringLiteral("\">"))}},
        {QStringLiteral("<a href=URL:http://evil.example.com>看</a>"),
         {plain(QStringLiteral("<a href=URL:")), link(QStringLiteral("http://evil.example.com"), "URL"),
          plain(QStringLiteral(">看</a>"))}},
        {QStringLiteral("þ ï \u00FE"), {plain(QStringLiteral("þ ï \u00FE"))}},
        {QStringLiteral("第一行\n第二行"), {plain(QStringLiteral("第一行\n第二行"))}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        // Each text is checked twice: how it is split, and what a label holding it shows.
        EXPECT_EQ(QEVMessageLable::segmentsForText(c.text), c.segments) << c.text.toStdString();
        QEVMessageLable label;
        label.setText(c.text);
        EXPECT_EQ(label.shownText(), c.text);
    }
}

TEST(QEVMessageLableTest, SizeCountsLinesAndTheSpacingBetweenThem)
{
    class Metrics final : public QEVTextMeasurer {
    public:
        QSizeF boundingSize(const QString& text, const QFont&, const QSizeF& max) const override
        {
            const int perLine = int(max.width() / 10);
            // Division rounded up: 25 characters at 10 a line give 34 / 10 = 3 lines, and no
            // characters give 9 / 10 = 0. The width passed in must be at least 10, or perLine
            // would be 0.
            const int lines = (int(text.size()) + perLine - 1) / perLine;
            // The height limit is ignored here, so a result cut to that limit was cut by
            // sizeForText itself.
            return QSizeF(qMin<qreal>(text.size() * 10, perLine * 10), lines * 17);
        }
        qreal lineHeight(const QFont&) const override { return 17; }
    } metrics;
    const QFont font;
    const QSizeF within(100, 10000);
    // Starts at a value no count can have, so that the 0 expected for empty text must really have
    // been written.
    int lines = -1;
    EXPECT_EQ(QEVMessageLable::sizeForText(QString(), font, 3, within, metrics, &lines),
              QSizeF(0, 0));
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(QEVMessageLable::sizeForText(QStringLiteral("abc"), font, 3, within, metrics, &lines),
              QSizeF(30, 17));
    EXPECT_EQ(lines, 1);
    // Three lines are 3 * 17 = 51, and the spacing of 3 comes only between lines, twice, which
    // makes 57. One line, as above, gets no spacing.
    EXPECT_EQ(QEVMessageLable::sizeForText(QString(25, QLatin1Char('a')), font, 3, within, metrics,
                                           &lines),
              QSizeF(100, 57));
    EXPECT_EQ(lines, 3);
    // The same text would need 57 but is held to the 40 allowed. The line count may be left out of
    // the call.
    EXPECT_EQ(QEVMessageLable::sizeForText(QString(25, QLatin1Char('a')), font, 3, QSizeF(100, 40),
                                           metrics),
              QSizeF(100, 40));
}

class MessageLableTouchTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the label below takes its window as parent. That parent also
        // owns the label, so no test deletes it.
        KeyWindowTest::SetUp();
        label = new QEVMessageLable(QRect(5, 10, 365, 120), window.get());
        label->setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
        // The number has to open the message to become a link; the words after it give the tests a
        // plain run to tap.
        label->setText(QStringLiteral("13812345678 请看 http://a.example.cn/x 好的"));
        label->show();
    }
    //! A point inside the first run of `text` on the first line.
    QPoint pointOf(const QString& text) const
    {
        // Lays the shown text out again with the label's font and width to find where a run
        // starts. The text must occur in the label and on its first line, since only one line is
        // created. The x goes 3 points past the run's start to land inside its first character,
        // and y 8 is within the first line.
        const QString shown = label->shownText();
        QTextLayout layout(shown, label->font());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // The line has no usable positions until it is given a width, so this comes before
        // cursorToX.
        line.setLineWidth(label->width());
        layout.endLayout();
        const int at = int(shown.indexOf(text));
        return QPoint(int(line.cursorToX(at) + 3), 8);
    }
    QEVMessageLable* label = nullptr;
};

TEST_F(MessageLableTouchTest, TapOnALinkTellsItsKindAndValue)
{
    QSignalSpy links(label, &QEVMessageLable::didSelectLinkWithURL);
    QTest::mouseClick(label, Qt::LeftButton, {}, pointOf(QStringLiteral("13812345678")));
    QTest::mouseClick(label, Qt::LeftButton, {}, pointOf(QStringLiteral("请看")));
    QTest::mouseClick(label, Qt::LeftButton, {}, pointOf(QStringLiteral("http")));
    // Three taps but two signals: the one on plain words tells nothing. The check also stops the
    // test before at(1) could read past the end.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0).at(1).toString(), QStringLiteral("TEL:13812345678"));
    // A tap on the first letters gives the whole address, not just the part that was hit.
    EXPECT_EQ(links.at(1).at(1).toString(), QStringLiteral("URL:http://a.example.cn/x"));
}

TEST_F(MessageLableTouchTest, LongPressIsToldOnceAndIsNoLinkTap)
{
    // Set up before the press, so that the wait for the long press is moved on by advance() and
    // not by real time.
    QEVManualTimeline timeline;
    QSignalSpy presses(label, &QEVMessageLable::didLongPressLabel);
    QSignalSpy links(label, &QEVMessageLable::didSelectLinkWithURL);
    const QPoint onLink = pointOf(QStringLiteral("http"));
    QTest::mousePress(label, Qt::LeftButton, {}, onLink);
    timeline.advance(QEVLongPressRecognizer::kMinimumPressDurationMsec);
    // Holding on after the press has been told must not tell it again.
    timeline.advance(2000);
    // Released on the link where it was pressed, which would be a tap had the press been short.
    QTest::mouseRelease(label, Qt::LeftButton, {}, onLink);
    EXPECT_EQ(presses.size(), 1);
    EXPECT_EQ(links.size(), 0);
}

TEST_F(MessageLableTouchTest, TheSameTextAgainKeepsTheLabel)
{
    const auto before = label->segments();
    label->setText(label->text());
    // Setting the text the label already has leaves its runs equal, links included.
    EXPECT_EQ(label->segments(), before);
    label->setText(QStringLiteral("<i>新</i>"));
    EXPECT_EQ(label->shownText(), QStringLiteral("<i>新</i>"));
}

class MessageTimeLabelTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        // The class-wide tick starts again on this test's timeline.
        QEVAutoRefreshTimeLabel::stopRefreshTime();
    }
    void TearDown() override
    {
        // Stops the tick while the timeline still exists: the member goes only with the fixture,
        // after TearDown.
        QEVAutoRefreshTimeLabel::stopRefreshTime();
        KeyWindowTest::TearDown();
    }
    // Built in place with the fixture, so it is there before SetUp and before a pill starts to
    // tick.
    std::optional<QEVManualTimeline> timeline{std::in_place};
};

TEST_F(MessageTimeLabelTest, PillFitsItsTextAndStaysCentredAtEachTick)
{
    // Only y and height of this frame last; setDate works out x and width anew from the text.
    QEVMessageTimeLabel pill(QRect(130, 8, 20, 20), window.get());
    pill.setDate(QEVClock::now());
    const QString shortText = pill.label()->text();
    EXPECT_EQ(shortText, QStringLiteral("刚刚"));
    const int shortWidth = pill.width();
    // The pill is the text's width plus 10, cut to whole points. The huge width limit keeps the
    // text from wrapping while it is measured.
    EXPECT_EQ(shortWidth,
              int(qev_sizeWithFont(shortText, pill.label()->font(), QSizeF(1e7, 20)).width() + 10));
    // Whole-number geometry can put the centre up to a point off the middle, hence the tolerance.
    EXPECT_NEAR(pill.geometry().center().x(), QEVWindow::kWidth / 2.0, 1);
    EXPECT_EQ(pill.y(), 8);
    EXPECT_EQ(pill.height(), 20);

    // Five minutes later the next tick shows a longer text: the pill widens and stays centred.
    timeline->advance(5 * 60 * 1000);
    const QString longText = pill.label()->text();
    EXPECT_EQ(longText, QStringLiteral("5分钟前"));
    // The 10 points of padding are in both widths and cancel out. Each width was cut to a whole
    // number, so the difference may be off by less than 1.
    const qreal grown = qev_sizeWithFont(longText, pill.label()->font(), QSizeF(1e7, 20)).width()
        - qev_sizeWithFont(shortText, pill.label()->font(), QSizeF(1e7, 20)).width();
    EXPECT_NEAR(pill.width() - shortWidth, grown, 1);
    EXPECT_NEAR(pill.geometry().center().x(), QEVWindow::kWidth / 2.0, 1);

    // A null date changes nothing.
    const QRect frame = pill.geometry();
    pill.setDate(QDateTime());
    EXPECT_EQ(pill.label()->text(), longText);
    EXPECT_EQ(pill.geometry(), frame);
}
