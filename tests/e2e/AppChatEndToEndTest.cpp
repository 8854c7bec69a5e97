// Chats of the running client against the local service: texts, pictures and voice both ways,
// older pages, and what comes into sight.
#include "AppEndToEndTest.h"

namespace {

// One message record of a push to a bare client.
struct PushedRecord {
    qint64 id = 0;
    qint32 kind = 0;
    QString content;
};

// The next message pushed to a bare client, skipping replies and state pushes.
std::optional<PushedRecord> nextPushedRecord(falen::devserver::test::RawClient& client)
{
    for (int i = 0; i < 50; ++i) {
        std::optional<QEVMessagePacket> packet = client.next(10000);
        if (!packet)
            return std::nullopt;
        if (packet->readShort() != 0x2103 || packet->readShort() != 0)
            continue;
        packet->readLong();
        if (packet->readByte() < 1)
            continue;
        PushedRecord record;
        record.id = packet->readLong();
        packet->readLong();
        packet->readByte();
        packet->readLong();
        record.kind = packet->readInt();
        if (record.kind & 4)
            packet->readInt();
        packet->readLong();
        record.content = QString::fromUtf8(packet->readData(packet->readInt()));
        return record;
    }
    return std::nullopt;
}

std::optional<QByteArray> fetch(const QString& address)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(address))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return std::nullopt;
    return reply->readAll();
}

// The send state of a message of the user as the store keeps it (where the state reports of
// the service are written).
qint64 storedState(const QEVMessage& message)
{
    const auto rows = QEVSQLiteHandler::handler().queryMessageStateWithMsgId(message.msgId);
    return rows.isEmpty() ? -1 : rows.constFirst().msgState;
}

} // namespace

// A chat between the running client and another parent on a bare connection, both ways: the
// client's text, picture (picked in the image picker) and voice (held to talk) reach the other
// parent, each reaching state 4 (received) once the other parent has taken it; the other
// parent's picture shows in the chat and its voice plays from the downloaded file.
TEST_F(AppEndToEndTest, AChatWithAnotherParentCarriesTextPicturesAndVoiceBothWays)
{
    constexpr qint64 kOtherParent = 3002;
    // No start-up advert over the chat.
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("no-advert.json"))));
    const QString park = albumOfOnePhoto();
    ASSERT_FALSE(park.isEmpty());
    // The microphone hears a second of tone; the loudspeaker is a recording one.
    const QString tone = m_root.filePath(QStringLiteral("tone.pcm"));
    {
        QByteArray pcm(16000, '\0');
        auto* samples = reinterpret_cast<qint16*>(pcm.data());
        for (int i = 0; i < 8000; ++i)
            samples[i] = qint16(std::lround(8192 * std::sin(2 * M_PI * 440 * i / 8000.0)));
        QFile file(tone);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pcm);
    }
    auto clock = std::make_shared<FLManualRecorderClock>(1772442000.0);
    FLAudioDevices::setCaptureFactory(
        [tone, clock] { return std::make_unique<FLFileAudioCapture>(tone, clock); });
    FLAudioRecorder::resetForTesting(clock);
    FLRecordingAudioOutput loudspeaker;
    const auto cleanUp = qScopeGuard([] {
        FLAudioDevices::setCaptureFactory({});
        QEVImagePickerManager::resetForTesting();
    });

    std::unique_ptr<falen::devserver::test::RawClient> other;
    QEVChatViewController* chat = signedInChatAfterGreeting(other);
    ASSERT_NE(chat, nullptr);
    // The service may hold earlier messages of the two: rows count on from the greeting.
    const int greeting = int(chat->messageItems().size()) - 1;
    const auto rows = [&] { return int(chat->messageItems().size()) - greeting; };

    // Each of the client's messages reaches the other parent, who takes it; its state reaches 4.
    const auto delivered = [&](qint32 kind) -> std::optional<PushedRecord> {
        const std::optional<PushedRecord> record = nextPushedRecord(*other);
        if (!record || record->kind != kind)
            return std::nullopt;
        QEVMessagePacket ack = falen::devserver::test::RawClient::request(0x2106);
        ack.appendLong(record->id);
        other->send(ack);
        const QEVMessagePtr mine = chat->messageItems().constLast().message;
        if (!QTest::qWaitFor([&] { return storedState(*mine) == 4; }, 10000))
            return std::nullopt;
        return record;
    };

    QTextEdit* field = chat->inputBarView()->textView()->internalTextView();
    tap(field->viewport());
    // As an input method commits a phrase: one key event carrying the whole text.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("好的，九点见"),
                        Qt::NoModifier);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 2; }));
    const std::optional<PushedRecord> text = delivered(1);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->content, QStringLiteral("好的，九点见"));

    tap(chat->inputBarView()->rightOperButton());
    tap(chat->otherInputPad()->buttonArray().at(0));
    ASSERT_TRUE(falen::test::pickPicture(chat, park));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 3; }, 20000));
    const std::optional<PushedRecord> picture = delivered(2);
    ASSERT_TRUE(picture);
    const QStringList pictureAddresses = picture->content.split(QLatin1Char('#'));
    ASSERT_EQ(pictureAddresses.size(), 2);
    const std::optional<QByteArray> pictureBytes = fetch(pictureAddresses.last());
    ASSERT_TRUE(pictureBytes);
    const std::optional<QImage> received = Utils::imageWithData(*pictureBytes);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size(), QSize(320, 240));

    tap(chat->inputBarView()->leftOperButton());
    ASSERT_EQ(chat->editType(), ChatEditType::Voice);
    QEVButton* talk = chat->inputBarView()->voiceInputButton();
    WindowPointer finger(talk);
    finger.press(finger.pointOf(talk));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->voiceStatusView()->state() == VoiceStatusViewState::Recording; }));
    clock->advance(2500);
    finger.release(finger.pointOf(talk));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->voiceStatusView()->state() == VoiceStatusViewState::Recorded; }));
    // Heard once before it goes.
    tap(chat->voiceStatusView()->controlButton());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->voiceStatusView()->state() == VoiceStatusViewState::Playing; }));
    tap(chat->voiceStatusView()->sendButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 4; }));
    const std::optional<PushedRecord> voice = delivered(4);
    ASSERT_TRUE(voice);
    const std::optional<QByteArray> voiceBytes = fetch(voice->content);
    ASSERT_TRUE(voiceBytes);
    EXPECT_TRUE(voiceBytes->startsWith("#!AMR\n"));

    // The other way: a picture, then the voice sent back.
    QImage drawing(120, 90, QImage::Format_RGB32);
    drawing.fill(QColor(200, 80, 60));
    const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(drawing);
    ASSERT_TRUE(webp);
    other->send(mediaRequest(2, kParent, 2, QStringLiteral("webp"), *webp));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 5; }, 10000));
    EXPECT_EQ(chat->messageItems().constLast().message->mSenderId, kOtherParent);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QEVChatMessageView* shown = chat->rowViewAt(greeting + 4);
        return shown && shown->contentImageView()->image().size() == QSize(120, 90);
    }, 10000));

    other->send(mediaRequest(3, kParent, 4, QStringLiteral("amr"), *voiceBytes, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 6; }, 10000));
    QEVChatMessageView* voiceRow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        voiceRow = chat->rowViewAt(greeting + 5);
        return voiceRow && voiceRow->contentVoiceView()->state() == QEVVoiceView::Ready;
    }, 10000));
    const size_t heard = loudspeaker.playbacks.size();
    tap(voiceRow->bgBubbleButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loudspeaker.playbacks.size() > heard; }, 10000));
    EXPECT_TRUE(loudspeaker.playbacks.back()->wav.startsWith("RIFF"));
    EXPECT_EQ(voiceRow->contentVoiceView()->state(), QEVVoiceView::Playing);
    // The recording heard and sent before stays gone: no panel comes back over the chat, and
    // the service holds it once.
    EXPECT_EQ(chat->voiceStatusView()->state(), VoiceStatusViewState::Hidden);
    EXPECT_FALSE(chat->voiceStatusView()->isVisible());
    EXPECT_EQ(m_server->stateValue(
                  "SELECT count(*) FROM chat_messages WHERE sender = ? AND kind = 4", kParent),
              QStringLiteral("1"));

    QCoreApplication::processEvents();
    const QImage shot = m_delegate->window()->grab().toImage();
    EXPECT_TRUE(shot.save(screenshotDirectory() + QStringLiteral("/chat_end_to_end.png")));
    // A second tap stops it, and the chat rests.
    tap(voiceRow->bgBubbleButton());
    EXPECT_NE(voiceRow->contentVoiceView()->state(), QEVVoiceView::Playing);

    // The parent's own voice plays from a tap on the length written inside its bubble.
    QEVChatMessageView* ownVoiceRow = chat->rowViewAt(greeting + 3);
    ASSERT_NE(ownVoiceRow, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ownVoiceRow->contentVoiceView()->state() == QEVVoiceView::Ready; }, 10000));
    const size_t heardBefore = loudspeaker.playbacks.size();
    tap(ownVoiceRow->voiceLengthLabel());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loudspeaker.playbacks.size() > heardBefore; }, 10000));
    EXPECT_EQ(ownVoiceRow->contentVoiceView()->state(), QEVVoiceView::Playing);
    tap(ownVoiceRow->bgBubbleButton());
    EXPECT_NE(ownVoiceRow->contentVoiceView()->state(), QEVVoiceView::Playing);
}

// A pull on the chat's table in text mode, through the window, loads the ten next older
// messages from the store, as it does in voice mode.
TEST_F(AppEndToEndTest, PullingDownInTextModeLoadsTheTenNextOlderMessages)
{
    constexpr qint64 kOtherParent = 3002;
    constexpr int kSent = 25;
    // No start-up advert over the chat.
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("no-advert.json"))));
    launch();
    ASSERT_TRUE(signInToMainShell());
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    for (int i = 1; i <= kSent; ++i)
        other->send(falen::devserver::test::textRequest(i, kParent, QStringLiteral("第%1条").arg(i)));
    // The next start holds only the newest of them in memory; the rest wait in the store.
    QEVChatViewController* chat = reopenChatAfter(kOtherParent, QStringLiteral("第25条"));
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(chat->editType(), ChatEditType::Text);
    const int shown = int(chat->messageItems().size());
    ASSERT_GE(shown, 1);
    ASSERT_LE(shown + 10, kSent);
    // By its id: the address book read after the shell showed reloads the conversations, and
    // with them the message objects.
    const qint64 oldest = chat->messageItems().constFirst().message->msgId;

    QEVTableView* table = chat->table();
    table->setContentOffset(QPointF(0, 0));
    WindowPointer finger(table);
    finger.drag(finger.pointOf(table, QPoint(table->width() / 2, 40)),
                finger.pointOf(table, QPoint(table->width() / 2, 240)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->messageItems().size() == shown + 10; }, 10000));
    EXPECT_EQ(chat->messageItems().at(10).message->msgId, oldest);
}

// A chat with pictures as a parent meets it: the other parent's pictures among texts, and one
// sent from the album. Open, it rests; a drag scrolls it and it stays there; pulls bring the
// older pages down to the conversation's first message; a long press on a picture offers "删除"
// and "收藏", which both work; and two lines typed with the return key one right after the other
// both reach the service.
TEST_F(AppEndToEndTest, AChatWithPicturesRestsScrollsPagesBackAndTakesLineAfterLine)
{
    constexpr qint64 kOtherParent = 3002;
    constexpr int kSent = 24;
    // No start-up advert over the chat.
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("no-advert.json"))));
    const QString park = albumOfOnePhoto();
    ASSERT_FALSE(park.isEmpty());
    const auto cleanUp = qScopeGuard([] { QEVImagePickerManager::resetForTesting(); });

    launch();
    ASSERT_TRUE(signInToMainShell());
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    // Texts, every sixth message a picture of one of two sizes.
    QList<QByteArray> drawings;
    for (const QSize size : {QSize(200, 150), QSize(90, 160)}) {
        QImage drawing(size, QImage::Format_RGB32);
        drawing.fill(QColor(200, 80, 60));
        const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(drawing);
        ASSERT_TRUE(webp);
        drawings << *webp;
    }
    using falen::devserver::test::textRequest;
    for (int i = 1; i <= kSent; ++i) {
        const QString text = QStringLiteral("第%1条").arg(i);
        other->send(i % 6 == 3 ? mediaRequest(i, kParent, 2, QStringLiteral("webp"),
                                              drawings.at(i / 6 % 2))
                               : textRequest(i, kParent, text));
    }
    // The next start holds only the newest of them in memory; the rest wait in the store.
    QEVChatViewController* chat = reopenChatAfter(kOtherParent, QStringLiteral("第24条"));
    ASSERT_NE(chat, nullptr);
    const int opened = int(chat->messageItems().size());
    tap(chat->inputBarView()->rightOperButton());
    tap(chat->otherInputPad()->buttonArray().at(0));
    ASSERT_TRUE(falen::test::pickPicture(chat, park));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->messageItems().size() == opened + 1; }, 20000));
    // The newest page holds two of the other parent's pictures, and the one sent once the
    // service has taken it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return falen::test::picturesLaidOut(chat) == 3; }, 20000));

    // At rest, then a drag towards the older messages scrolls the table, which stays.
    EXPECT_TRUE(falen::test::expectScreensAtRest());
    QEVTableView* table = chat->table();
    WindowPointer finger(table);
    const qreal newest = table->contentOffset().y();
    const QPoint middle = finger.pointOf(table);
    finger.drag(middle, middle + QPoint(0, 150));
    falen::test::ManualAnimations::runPending();
    const qreal dragged = table->contentOffset().y();
    EXPECT_LT(dragged, newest - 100);
    QTest::qWait(300);
    EXPECT_EQ(table->contentOffset().y(), dragged);

    // Pulls at the top bring the older pages until the first message.
    const QPoint top = finger.pointOf(table, QPoint(table->width() / 2, 30));
    const auto pageLoading = [table] {
        return table->refreshControl() && table->refreshControl()->isRefreshing();
    };
    for (int pull = 0; pull < 8 && table->refreshControl(); ++pull) {
        const qsizetype before = chat->messageItems().size();
        // Strokes scroll up to the top, and the one that pulls there waits for its page.
        for (int stroke = 0;
             stroke < 12 && chat->messageItems().size() == before && table->refreshControl();
             ++stroke) {
            finger.drag(top, top + QPoint(0, 400));
            falen::test::ManualAnimations::runPending();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !pageLoading(); }, 10000)) << pull;
        }
        ASSERT_TRUE(chat->messageItems().size() > before || !table->refreshControl()) << pull;
        // The page's oldest message stands at the top, its time pill whole under the bar, also
        // once the pictures shown have come and laid their rows out again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QEVTableViewCell* cell : table->visibleCells()) {
                    const auto* row = cell->contentView()->findChild<QEVChatMessageView*>();
                    if (row && row->message()->mType == MessageContentType::Picture
                        && !row->layout()->pictureLoaded)
                        return false;
                }
                return true;
            },
            10000))
            << pull;
        falen::test::ManualAnimations::runPending();
        QEVChatMessageView* oldest = chat->rowViewAt(0);
        ASSERT_NE(oldest, nullptr) << pull;
        ASSERT_TRUE(oldest->isShowTimeLabel()) << pull;
        const QWidget* pill = oldest->timeLabel();
        EXPECT_TRUE(pill->isVisible()) << pull;
        const QWidget* bar = chat->navigationController()->navigationBar();
        EXPECT_GE(pill->mapTo(window(), QPoint(0, 0)).y(),
                  bar->mapTo(window(), QPoint(0, bar->height())).y())
            << pull;
        EXPECT_EQ(table->contentOffset().y(), 0) << pull;
    }
    EXPECT_EQ(table->refreshControl(), nullptr);
    // The fixture's greeting of the two parents comes first, then the twenty-four.
    EXPECT_EQ(chat->messageItems().constFirst().message->mContent,
              QStringLiteral("李明妈妈好，周六一起去图书馆吗？"));
    QStringList texts;
    for (const auto& item : chat->messageItems())
        texts << item.message->mContent;
    EXPECT_TRUE(texts.contains(QStringLiteral("第1条")));

    // A long press on a picture: its menu; "收藏" saves it on the service, "删除" removes it.
    const struct {
        const char* item;
        int rowsGone;
    } steps[] = {{"收藏", 0}, {"删除", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        // A picture in full view, brought up by the finger when need be.
        QEVChatMessageView* row = nullptr;
        for (int stroke = 0; stroke < 6 && !(row = falen::test::shownPictureRow(chat)); ++stroke) {
            finger.drag(middle, middle - QPoint(0, 120));
            falen::test::ManualAnimations::runPending();
        }
        ASSERT_NE(row, nullptr);
        const qsizetype rows = chat->messageItems().size();
        finger.longPress(finger.pointOf(row->bgBubbleButton()));
        QStringList titles;
        QEVButton* chosen = nullptr;
        for (QEVButton* button : QEVMenuController::sharedMenuController()->itemButtons()) {
            titles << button->text();
            if (button->text() == QString::fromUtf8(step.item))
                chosen = button;
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("删除"), QStringLiteral("收藏")}));
        ASSERT_NE(chosen, nullptr);
        tap(chosen);
        if (step.rowsGone == 0) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return falen::test::shownNote(chat) == QStringLiteral("已收藏"); }, 10000));
            // The note goes by itself.
            m_timeline->advance(3000);
            falen::test::ManualAnimations::runPending();
            EXPECT_TRUE(QTest::qWaitFor([&] { return falen::test::shownNote(chat).isEmpty(); }));
        }
        EXPECT_EQ(chat->messageItems().size(), rows - step.rowsGone);
    }

    // Line after line with the return key: the field keeps the focus, and both reach the other
    // parent through the service.
    QTextEdit* field = chat->inputBarView()->textView()->internalTextView();
    tap(field->viewport());
    QWindow* keyboard = window()->windowHandle();
    for (const char* line : {"ok 1", "ok 2"}) {
        for (const char* c = line; *c; ++c)
            QTest::keyClick(keyboard, *c);
        QTest::keyClick(keyboard, Qt::Key_Return);
    }
    // The other parent's connection holds the answers to its own sends before them.
    QStringList received;
    for (int batch = 0; batch < 6 && received.size() < 2; ++batch) {
        const std::optional<PushedRecord> record = nextPushedRecord(*other);
        if (record && record->kind == 1)
            received << record->content;
    }
    EXPECT_EQ(received, (QStringList{QStringLiteral("ok 1"), QStringLiteral("ok 2")}));
}

// A line of about 120 characters sent with the return key ends whole above the input bar once
// the field is back to one line: in a chat shorter than the table, which stays at its top with no
// pull-for-older spinner showing, and in a full one, whose content ends at the table's bottom
// edge. A message that arrives while a finger drags the chat leaves the chat under the finger,
// and the chat goes to it when the finger lifts.
TEST_F(AppEndToEndTest, ASentOrArrivingMessageComesIntoSightButNotUnderAFinger)
{
    // The small school: its two parents have exchanged two messages. No start-up advert.
    ASSERT_NO_FATAL_FAILURE(startServer(falen::test::fixtureWithoutAdvert(
        m_root.path(), QStringLiteral("no-advert.json"), {}, falen::test::schoolFixturePath())));
    std::unique_ptr<falen::devserver::test::RawClient> other;
    QEVChatViewController* chat = signedInChatAfterGreeting(other);
    ASSERT_NE(chat, nullptr);
    using falen::devserver::test::textRequest;
    QEVTableView* table = chat->table();
    QEVInputBarView* bar = chat->inputBarView();
    const int oneLine = bar->height();
    const auto rows = [&] { return int(chat->messageItems().size()); };
    const auto endOffset = [&] {
        return std::max<qreal>(0, table->contentSize().height() - table->height());
    };
    // The newest row's bottom edge and the bar's top edge, in the window.
    const auto newestBottom = [&] {
        QEVChatMessageView* newest = chat->rowViewAt(rows() - 1);
        return newest ? newest->mapTo(window(), QPoint(0, newest->height())).y() : -1;
    };
    const auto barTop = [&] { return bar->mapTo(window(), QPoint(0, 0)).y(); };

    QTextEdit* field = bar->textView()->internalTextView();
    tap(field->viewport());
    QWindow* keyboard = window()->windowHandle();
    int sent = 0;
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full chat" : "a short chat");
        if (full) {
            const int before = rows();
            for (int i = 0; i < 12; ++i)
                other->send(textRequest(10 + i, kParent, QStringLiteral("第%1条").arg(i + 1)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == before + 12; }, 10000));
            ASSERT_GT(table->contentSize().height(), table->height());
        } else {
            ASSERT_LT(table->contentSize().height() + 200, table->height());
        }
        const int before = rows();
        const QByteArray line =
            "line " + QByteArray::number(++sent) + QByteArray(" abcdefgh").repeated(13);
        for (const char c : line)
            QTest::keyClick(keyboard, c);
        EXPECT_GE(bar->height(), oneLine + 30); // three lines or more
        QTest::keyClick(keyboard, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == before + 1; }, 10000));
        falen::test::ManualAnimations::runPending();
        QCoreApplication::processEvents();
        const QEVMessagePtr own = chat->messageItems().constLast().message;
        EXPECT_EQ(own->mContent, QString::fromLatin1(line));
        // Taken by the service before anything that arrives later in this test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return own->mOriginateMessageID() != 0; }, 10000));
        EXPECT_EQ(bar->height(), oneLine);
        EXPECT_EQ(table->contentOffset().y(), endOffset());
        EXPECT_LE(newestBottom(), barTop());
        if (full) {
            EXPECT_EQ(newestBottom(), barTop());
        } else {
            // Nothing is pulled down past the top: no spinner shows over the first message.
            EXPECT_EQ(table->contentOffset().y(), 0);
            EXPECT_EQ(chat->rowViewAt(0)->mapTo(table, QPoint(0, 0)).y(), 0);
        }
    }

    // A drag towards the older messages, the finger held down; a message arrives meanwhile.
    WindowPointer finger(table);
    const QPoint middle = finger.pointOf(table);
    finger.drag(middle, middle + QPoint(0, 150), 8, false);
    const qreal held = table->contentOffset().y();
    ASSERT_LT(held, endOffset() - 100);
    const int before = rows();
    other->send(textRequest(40, kParent, QStringLiteral("拖动时到的")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == before + 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(table->contentOffset().y(), held);
    // The chat still follows the finger, then goes to the new message when it lifts.
    finger.moveTo(middle + QPoint(0, 170), 2);
    EXPECT_EQ(table->contentOffset().y(), held - 20);
    finger.release(middle + QPoint(0, 170));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->contentOffset().y() == endOffset(); }));
    falen::test::ManualAnimations::runPending();
    EXPECT_EQ(table->contentOffset().y(), endOffset());
    EXPECT_EQ(chat->messageItems().constLast().message->mContent,
              QStringLiteral("拖动时到的"));
    EXPECT_EQ(newestBottom(), barTop());
}

// A picture of another parent that could not be fetched while the service was down comes into
// the open chat once the service is back, without leaving the chat.
TEST_F(AppEndToEndTest, APictureThatFailedWithTheServiceDownShowsOnceItIsBack)
{
    constexpr qint64 kOtherParent = 3002;
    // No start-up advert over the chat.
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("no-advert.json"))));
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    QImage drawing(120, 90, QImage::Format_RGB32);
    drawing.fill(QColor(200, 80, 60));
    const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(drawing);
    ASSERT_TRUE(webp);
    other->send(mediaRequest(1, kParent, 2, QStringLiteral("webp"), *webp));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto topic = QEVMessageDataHandler::handler()->getTopicWithContactId(
            kOtherParent, TopicReceiverType::Contact);
        return topic && !topic->mMsgs.isEmpty()
            && topic->mMsgs.constFirst()->mType == MessageContentType::Picture;
    }, 10000));

    // The service goes down before she opens the chat: the picture keeps its placeholder.
    other.reset();
    m_server->stop();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }, 10000));
    QEVChatViewController* chat = openTodaysChatWith(list, kOtherParent);
    ASSERT_NE(chat, nullptr);
    const int last = int(chat->messageItems().size()) - 1;
    ASSERT_EQ(chat->messageItems().at(last).message->mType, MessageContentType::Picture);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QEVChatMessageView* row = chat->rowViewAt(last);
        return row && row->layout()->pictureLoaded && row->layout()->loadedPictureSize.isEmpty();
    }, 10000));

    // Back: the client connects again by itself, and the picture comes into the row.
    ASSERT_TRUE(m_server->restart()) << qPrintable(m_server->log());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        m_timeline->advance(1000);
        return QEVMessageHandler::handler()->isConnected();
    }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QEVChatMessageView* row = chat->rowViewAt(last);
        return row && row->contentImageView()->image().size() == QSize(120, 90);
    }, 10000));
    EXPECT_EQ(list->navigationController()->topViewController(), chat);
    EXPECT_EQ(chat->messageItems().at(last).height, chat->rowViewAt(last)->layout()->height);
}
