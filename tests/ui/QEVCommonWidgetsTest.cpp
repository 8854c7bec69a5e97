/*
 * Exercises the small shared widgets in a phone-sized key window: badges, the notice bar, sheets,
 * time wheels, buttons and signature tags. The tests set a value and read back text, geometry and
 * visibility, or send clicks and drags and check what the callbacks receive. Sheets delete
 * themselves when dismissed, so QPointer and flushDeletes() are used to see them go. The avatar
 * test loads pictures from a loopback server that runs on the test's own event loop.
 */
#include "LocalHttpServer.h"
#include "UiTestSupport.h"

#include "network/QEVHttpEngine.h"

#include "support/WindowPointer.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVDatePickerSheet.h"
#include "ui/QEVPickerWheel.h"
#include "ui/QEVImages.h"
#include "ui/QEVNoticeView.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVSignView.h"
#include "ui/QEVWebActionSheet.h"
#include "ui/QEVWindow.h"
#include "ui/XButton.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

using falen::test::flushDeletes;
using falen::test::ManualAnimations;

using WidgetsTest = falen::test::KeyWindowTest;

TEST_F(WidgetsTest, BadgeShowsTheCountOrHides)
{
    auto* badge = QEVBadgeView::autoLayoutBadgeView(window.get());
    EXPECT_FALSE(badge->isVisibleTo(window.get()));
    // 99 is the last count shown as a number. Zero and negative counts both empty the text and
    // hide the badge.
    const struct {
        qint64 count;
        const char* text;
        bool shown;
    } cases[] = {{5, "5", true}, {99, "99", true}, {100, "99+", true}, {2500, "99+", true},
        {0, "", false}, {-2, "", false}};
    for (const auto& c : cases) {
        badge->setBadgeValue(c.count);
        EXPECT_EQ(badge->text(), QString::fromLatin1(c.text)) << c.count;
        EXPECT_EQ(badge->isVisibleTo(window.get()), c.shown) << c.count;
    }
    badge->setBadgeValue(3);
    EXPECT_EQ(badge->height(), 20);
    // However short its text, the badge is never narrower than it is high.
    EXPECT_GE(badge->width(), 20);
    // The same count again leaves the view alone.
    badge->hide();
    // The badge was hidden by hand just before. It stays hidden because an unchanged count does
    // nothing; a setter that always updated would show it again.
    badge->setBadgeValue(3);
    EXPECT_FALSE(badge->isVisibleTo(window.get()));
    badge->setBadgeValue(4, true);
    EXPECT_DOUBLE_EQ(badge->scale(), 1.0);

    auto* point = QEVRedPointView::initForTabBar(window.get());
    EXPECT_FALSE(point->isVisibleTo(window.get()));
    EXPECT_EQ(point->size(), QSize(10, 10));
}

TEST_F(WidgetsTest, NoticeBarTextAndWidth)
{
    QEVNoticeView bar(QRect(0, 10, 200, 35), window.get());
    bar.setUnReadCount(0);
    EXPECT_FALSE(bar.isVisibleTo(window.get()));
    bar.setUnReadCount(3);
    EXPECT_TRUE(bar.isVisibleTo(window.get()));
    EXPECT_EQ(bar.label()->text(), QStringLiteral("3条新消息"));
    // Of the 65 points, 35 lie left of the label and 5 between label and arrow, which leaves 25
    // from the arrow's left edge to the end of the bar.
    EXPECT_EQ(bar.width(), bar.label()->width() + 65);
    // The bar centres itself in the 375-point window, so the x and width given to the constructor
    // are replaced while its y is kept.
    EXPECT_EQ(bar.x(), (375 - bar.width()) / 2);
    EXPECT_EQ(bar.y(), 10);
    EXPECT_EQ(bar.rightArrow()->x(), 35 + bar.label()->width() + 5);
    // The widest count still fits a phone screen; the cap itself is checked in the layout maths.
    bar.setUnReadCount(std::numeric_limits<qint64>::max());
    EXPECT_LE(bar.width(), 375 - 20);
    bar.setUnReadCount(0);
    EXPECT_FALSE(bar.isVisibleTo(window.get()));
}

TEST_F(WidgetsTest, NoticeBarLoadsTheAvatarOrKeepsThePlaceholder)
{
    falen::test::LocalHttpServer server;
    // One plain colour, so a single pixel is enough to tell the picture from the placeholder.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
    server.setBody(QStringLiteral("/avatar.png"), png);
    server.setBody(QStringLiteral("/avatar.txt"), "not a picture");

    QEVNoticeView bar(QRect(0, 10, 200, 35), window.get());
    const QImage placeholder
        = QEVImages::named(QStringLiteral("Avatar_default_small.png")).toImage();
    // Reads the pixmap anew at each call, as the loads below change it over time.
    auto shown = [&bar]() { return bar.avatar()->pixmap().toImage(); };
    bar.setAvatarURL(server.url(QStringLiteral("/avatar.png")).toString());
    EXPECT_EQ(shown(), placeholder); // while it loads
    // The wait also runs the event loop, without which the server in this same thread could not
    // answer.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return shown().pixelColor(0, 0) == QColor(Qt::red); }));

    int round = 0;
    // Four ways to get no picture: a path the server answers with 404, a body that is no image, an
    // empty address and a string that is no address.
    for (const QString& bad : {server.url(QStringLiteral("/none.png")).toString(),
             server.url(QStringLiteral("/avatar.txt")).toString(), QString(),
             QStringLiteral("no address")}) {
        // A fresh address each round, so the earlier picture is still on its way.
        const QString path = QStringLiteral("/fresh%1.png").arg(++round);
        server.setBody(path, png);
        bar.setAvatarURL(server.url(path).toString());
        bar.setAvatarURL(bad); // the earlier load must not win
        // Lets every request finish, including the good one that was overtaken. Checking sooner
        // could pass simply because the late picture had not arrived yet.
        ASSERT_TRUE(QTest::qWaitFor([]() {
            const auto replies = QEVHttpEngine::client()->findChildren<QNetworkReply*>();
            return std::all_of(replies.begin(), replies.end(),
                [](const QNetworkReply* r) { return r->isFinished(); });
        }));
        // Handles what the finished replies may still have queued, so a late change of the avatar
        // would show in the check.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(), placeholder) << bad.toStdString();
    }
}

TEST_F(WidgetsTest, WebActionSheetReportsAfterSlidingAway)
{
    QList<qint64> types;
    auto* plain = new QEVWebActionSheet(0);
    EXPECT_EQ(plain->contentView()->height(), 140);
    // itemButton() gives null for an item that this type of sheet does not offer. Type 0 has item
    // 3 but not item 0.
    EXPECT_EQ(plain->itemButton(0), nullptr);
    EXPECT_NE(plain->itemButton(3), nullptr);
    plain->setActionBlock([&types](qint64 type) { types << type; });
    plain->show();
    // A tap on the dimmed background cancels without a report.
    QTest::mouseClick(plain->bgView(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(types.isEmpty());
    flushDeletes();

    QPointer<QEVWebActionSheet> share = new QEVWebActionSheet(1);
    EXPECT_EQ(share->contentView()->height(), 270);
    // The QPointer is captured by value, so the block does not keep the sheet alive and can still
    // ask it for its position.
    share->setActionBlock([&types, share](qint64 type) {
        types << type;
        // The sheet has slid out of the screen before the action runs.
        EXPECT_GE(share->contentView()->y(), share->height());
    });
    share->show();
    // QRect::bottom() is y + height - 1, hence the + 1 to reach the window's lower edge at 667.
    EXPECT_EQ(share->contentView()->geometry().bottom() + 1, 667);
    QTest::mouseClick(share->itemButton(0), Qt::LeftButton);
    EXPECT_EQ(types, QList<qint64>({0}));
    flushDeletes();
    EXPECT_TRUE(share.isNull());

    auto* forum = new QEVWebActionSheet(2);
    EXPECT_EQ(forum->contentView()->height(), 270);
    EXPECT_NE(forum->itemButton(2), nullptr);
    EXPECT_EQ(forum->itemButton(1), nullptr);
    // This sheet was never shown, so no dismissal will delete it.
    forum->deleteLater();
}

TEST_F(WidgetsTest, DatePickerSheetConfirmsAndKeepsBounds)
{
    QPointer<QEVDatePickerSheet> sheet = new QEVDatePickerSheet(QEVDatePicker::Mode::Date);
    const QDateTime max(QDate(2026, 6, 1), QTime(0, 0));
    sheet->setMaxDate(max);
    // An invalid date is ignored and does not lift the bound. setDate() treats one the same way
    // below.
    sheet->setMaxDate(QDateTime());
    EXPECT_EQ(sheet->maxDate(), max);
    sheet->setDate(QDateTime(QDate(2020, 3, 4), QTime(0, 0)));
    sheet->setDate(QDateTime());
    EXPECT_EQ(sheet->date().date(), QDate(2020, 3, 4));
    sheet->show();
    // show() was given no host and attaches the sheet to the key window.
    EXPECT_EQ(sheet->parentWidget(), window.get());
    // Confirmed without a date block it just closes.
    QTest::mouseClick(qobject_cast<QPushButton*>(sheet->confirmButton()), Qt::LeftButton);
    flushDeletes();
    EXPECT_TRUE(sheet.isNull());

    // Starts invalid, so isValid() later tells whether the date block ran at all.
    QDateTime picked;
    QPointer<QEVDatePickerSheet> timeSheet = new QEVDatePickerSheet(QEVDatePicker::Mode::Time);
    timeSheet->setDateBlock([&picked](const QDateTime& date) { picked = date; });
    timeSheet->setDate(QDateTime(QDate(2026, 1, 1), QTime(21, 30)));
    timeSheet->show();
    // A tap above the panel cancels: no date.
    QTest::mouseClick(timeSheet->tapArea(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(picked.isValid());
    flushDeletes();
    EXPECT_TRUE(timeSheet.isNull());

    auto* again = new QEVDatePickerSheet(QEVDatePicker::Mode::Time);
    again->setDateBlock([&picked](const QDateTime& date) { picked = date; });
    again->setDate(QDateTime(QDate(2026, 1, 1), QTime(21, 30)));
    again->show();
    again->confirm();
    EXPECT_EQ(picked.time(), QTime(21, 30));
}

TEST_F(WidgetsTest, TimeWheelsTurnUnderAFingerAndStayWithinTheBounds)
{
    auto* sheet = new QEVDatePickerSheet(QEVDatePicker::Mode::Time);
    sheet->setDate(QDateTime(QDate(2026, 1, 1), QTime(9, 30)));
    // The bound lies on the same day as the date, so its time of day limits the wheels.
    sheet->setMaxDate(QDateTime(QDate(2026, 1, 1), QTime(18, 5)));
    sheet->show();
    // Ends the slide-in first; the finger positions below are taken from where the wheels lie at
    // rest.
    manual.runPending();
    QEVPickerWheel* hours = sheet->datePicker()->hourWheel();
    QEVPickerWheel* minutes = sheet->datePicker()->minuteWheel();
    ASSERT_TRUE(hours && minutes);
    falen::test::WindowPointer finger(window.get());
    // Gives the wheel's centre in the coordinates the finger uses. The selected row lies there, so
    // a point one row height lower is the next value.
    const auto middle = [&](QEVPickerWheel* wheel) {
        return finger.pointOf(wheel, QPoint(wheel->width() / 2, wheel->height() / 2));
    };
    const int row = QEVPickerWheel::kRowHeight;
    // Dragged up two rows: two hours later. A tap on the row under the middle: a minute later.
    finger.drag(middle(hours), middle(hours) - QPoint(0, 2 * row));
    EXPECT_EQ(sheet->date().time(), QTime(11, 30));
    finger.tap(middle(minutes) + QPoint(0, row));
    EXPECT_EQ(sheet->date().time(), QTime(11, 31));
    // The mouse wheel turns a row a notch.
    QWheelEvent notch(QPointF(minutes->width() / 2.0, minutes->height() / 2.0),
                      minutes->mapToGlobal(QPointF(minutes->width() / 2.0, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() delivers at once, so the date can be read on the next line. The delta of -120 is
    // one notch and goes forward, from 31 to 32.
    QCoreApplication::sendEvent(minutes, &notch);
    EXPECT_EQ(sheet->date().time(), QTime(11, 32));
    // Past the latest time: the hour stops at 18 and the minutes at 05.
    finger.drag(middle(hours), middle(hours) - QPoint(0, 9 * row));
    // Nine rows would lead from 11 to 20 o'clock. The hour stops at 18, and that in turn pulls the
    // minutes back from 32 to 5.
    EXPECT_EQ(sheet->date().time(), QTime(18, 5));
    EXPECT_EQ(minutes->lastAllowedRow(), 5);
    // What may not be chosen is drawn pale and what may dark, the rows beside the middle alike:
    // 17 and 19 o'clock, 04 and 06 minutes.
    const auto darkest = [](QEVPickerWheel* wheel, int row) {
        // As it shows on the sheet's white.
        QImage drawn(wheel->rowRect(row).size(), QImage::Format_RGB32);
        // render() is asked for the children alone and paints no window background, so this white
        // stays behind the digits.
        drawn.fill(Qt::white);
        wheel->render(&drawn, QPoint(), QRegion(wheel->rowRect(row)),
                      QWidget::RenderFlags(QWidget::DrawChildren));
        // Begins at the lightest value and keeps the darkest pixel found, which belongs to the
        // text of the row.
        int grey = 255;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                grey = std::min(grey, qGray(drawn.pixel(x, y)));
        return grey;
    };
    // The limits of 120 and 180 leave a gap between them, so a middling grey would fail as either
    // kind of row.
    EXPECT_LT(darkest(hours, 17), 120);
    EXPECT_GT(darkest(hours, 19), 180);
    EXPECT_LT(darkest(minutes, 4), 120);
    EXPECT_GT(darkest(minutes, 6), 180);
    finger.drag(middle(hours), middle(hours) + QPoint(0, 3 * row));
    EXPECT_EQ(sheet->date().time(), QTime(15, 5));
    // At 15 o'clock the bound of 18:05 is out of reach, so all minutes open up again. The chosen
    // 05 is kept.
    EXPECT_EQ(minutes->lastAllowedRow(), 59);
    QDateTime picked;
    sheet->setDateBlock([&picked](const QDateTime& date) { picked = date; });
    finger.tap(sheet->confirmButton());
    EXPECT_EQ(picked.time(), QTime(15, 5));
}

TEST_F(WidgetsTest, XButtonCarriesItsObject)
{
    auto contact = std::make_shared<QString>(QStringLiteral("王老师"));
    XButton* button = XButton::autoLayoutButton(window.get());
    // QVariant gives a value back under the type it was stored with, so the read below has to name
    // the same shared_ptr type.
    button->setObj(QVariant::fromValue(contact));
    EXPECT_EQ(*button->obj().value<std::shared_ptr<QString>>(), QStringLiteral("王老师"));
}

TEST_F(WidgetsTest, SignViewHidesWithoutText)
{
    auto* sign = QEVSignView::autoLayoutSignView(window.get());
    EXPECT_FALSE(sign->isVisibleTo(window.get()));
    // Shown and hidden cases alternate, so the tag also has to come back after it was hidden. A
    // null and an empty string count alike as no text.
    const struct {
        QString text;
        bool shown;
    } cases[] = {{QStringLiteral("每天进步一点点"), true}, {QString(), false},
        {QStringLiteral("家长"), true}, {QStringLiteral(""), false}};
    for (const auto& c : cases) {
        sign->setText(c.text);
        EXPECT_EQ(sign->isVisibleTo(window.get()), c.shown) << c.text.toStdString();
        EXPECT_EQ(sign->text(), c.text);
    }
    // A short signature takes one line as wide as its text.
    sign->setText(QStringLiteral("家长"));
    // Measured with the label's own font, so that the expected sizes hold whichever font the
    // machine provides.
    const QFontMetrics metrics(sign->label()->font());
    EXPECT_NEAR(sign->sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("家长")) + 6, 2);
    EXPECT_LT(sign->sizeHint().height(), 2 * metrics.height() + 6);
    // Two lines at the window's first width, whole in a tag as tall as they are; one line once
    // the window is wide enough.
    QString twoLines = QStringLiteral("Practice makes perfect");
    // Adds words until the text is just wider than a third of the window, which forces a second
    // line. Stopping there keeps it short enough for one line in the 700-point window below.
    while (metrics.horizontalAdvance(twoLines) <= QEVWindow::kWidth / 3)
        twoLines += QStringLiteral(" again");
    sign->setText(twoLines);
    // No layout manages the tag, so it has to be given its new size by hand after each change.
    sign->resize(sign->sizeHint());
    EXPECT_GE(sign->height(), 2 * metrics.height() + 6);
    // The height the text needs at this width must not exceed what the label has, or the second
    // line would be cut.
    EXPECT_LE(sign->label()->heightForWidth(sign->label()->width()), sign->label()->height());
    window->resize(700, 880);
    sign->resize(sign->sizeHint());
    EXPECT_LT(sign->height(), 2 * metrics.height() + 6);
    EXPECT_EQ(sign->label()->text(), twoLines);
    // Back to the first width, since the room for a signature depends on the window.
    window->resize(QEVWindow::kWidth, QEVWindow::kHeight);
    // A long signature keeps its full text but shows at most two lines, cut at the tail.
    const QString longText = QString(200, QChar(0x5B57));
    sign->setText(longText);
    // text() returns what was set; only the label inside carries the shortened form with the
    // ellipsis.
    EXPECT_EQ(sign->text(), longText);
    EXPECT_TRUE(sign->label()->text().endsWith(QChar(0x2026)));
}
