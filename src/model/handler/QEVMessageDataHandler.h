#pragma once

#include "entity/QEVContactGroup.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "entity/SessionInfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QEVSQLiteResult;
class QEVSendMessageProtocol;
class QEVStoreJournal;
class QEVTimer;
struct QEVMessageSend;
struct QEVHistoryPageEnd;

//! The chat model: every conversation of the signed-in user with its newest messages, the open
//! conversation and the unread total, kept in step with the chat tables and announced by
//! notification. One shared instance, used on the main thread.
class QEVMessageDataHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 unReadMessageCount READ unReadMessageCount NOTIFY unReadMessageCountChanged)
    Q_PROPERTY(QEVTopicPtr topic READ topic WRITE setTopic NOTIFY topicChanged)

public:
    //! What the server's send acknowledgement (0x2102) carries for the handler.
    struct SendAcknowledgement {
        qint64 clientMessageID = 0;
        qint64 originateMessageID = 0;
        QDateTime recvTime;
        //! The address of a stored picture or voice; empty when the reply has none.
        QByteArray content;
        //! Receiver user id → terminate id.
        QHash<qint64, qint64> terminateMessageIDs;
    };

    //! What a pull for older messages of the open conversation brought: the object of
    //! QEVChatMessageLoadMoreNotify.
    struct OlderMessages {
        //! Messages the chat shows now that it did not before.
        qint64 added = 0;
        //! Nothing older is left: the store holds nothing older, and every cloud session of the
        //! conversation was paged back to its start.
        bool atStart = false;
        //! Why older messages did not come ("没有连接网络", "网络请求超时"); empty when nothing
        //! failed. The next pull asks again.
        QString failure;
    };

    //! What became of a batch of received chat messages.
    struct ReceiveResult {
        //! Newly stored (and announced).
        QList<QEVMessagePtr> added;
        //! Meant to be stored, but the store did not keep them: they must not be acknowledged.
        QList<QEVMessagePtr> failed;
    };

    //! A batch of received or synchronised messages: its store writes share one transaction
    //! and its conversation-change announcements become one `QEVNotifyMessageUpdate` when the
    //! outermost batch ends.
    class UpdateBatch {
    public:
        explicit UpdateBatch(QEVMessageDataHandler* handler);
        ~UpdateBatch();
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;
        //! Commits the outermost batch's writes now; false when they were rolled back, and the
        //! conversations were then reloaded from the store. Inner batches give true.
        bool commit();

    private:
        struct StoreScope;
        QEVMessageDataHandler* m_handler;
        std::unique_ptr<StoreScope> m_store;
    };

    static QEVMessageDataHandler* handler();
    //! Test-only: drops the instance (and its timers and observers).
    static void resetForTesting();
    ~QEVMessageDataHandler() override;

    // ---- Data
    QList<QEVTopicPtr> topics() const { return complete().m_topics; }
    QList<QEVTopicPtr> topTopics() const { return complete().m_topTopics; }
    //! The conversations loaded so far, also while some wait for completeTopics(): what the
    //! conversation list shows.
    QList<QEVTopicPtr> loadedTopics() const { return m_topics; }
    qint64 unReadMessageCount() const { return m_unReadMessageCount; }
    void setUnReadMessageCount(qint64 count);
    QEVMessagePtr currentMessage() const { return m_currentMessage; }
    void setCurrentMessage(const QEVMessagePtr& message) { m_currentMessage = message; }
    //! The open conversation; a change to another object announces topicChanged.
    QEVTopicPtr topic() const { return m_topic; }
    void setTopic(const QEVTopicPtr& topic);
    //! The open conversation's messages as the chat shows them, oldest first.
    QList<QEVMessagePtr> messageArray() const { return m_messageArray; }
    //! Stores the given messages (newest first) in reverse order.
    void setMessageArray(const QList<QEVMessagePtr>& newestFirst);
    qint64 messageCount() const { return m_messageCount; }
    //! Tells whether a chat screen is on screen in the main shell; installed by the screens.
    void setChatScreenOpenProbe(std::function<bool()> probe) {
        m_chatScreenOpen = std::move(probe);
    }

    // ---- Loading
    //! Loads every stored conversation with its newest message. The rest of its newest page,
    //! with the delivery states, is read when the conversation is opened (loadNewestPage).
    void loadTopics();
    //! Loads only the first `count` conversations in the list's order (pinned first, then by
    //! their newest message) and the unread total of all of them: what the conversation list
    //! shows first. The others follow with completeTopics(), which every reader that needs them
    //! runs by itself.
    void loadTopicsShownFirst(int count);
    //! Loads the conversations loadTopicsShownFirst left out, keeping those loaded, and
    //! announces them. Nothing when none were left out.
    void completeTopics();
    //! The same a slice of `sliceSize` stored conversations per turn of the event loop, each
    //! slice announced, so the window answers in between; a reader that needs them all before
    //! the last slice reads the rest at once.
    void completeTopicsInSlices(int sliceSize = kTopicSlice);
    //! Conversations read per turn of the event loop by completeTopicsInSlices().
    static constexpr int kTopicSlice = 200;
    //! The conversation's newest page with the delivery states, unless it was read already.
    void loadNewestPage(const QEVTopicPtr& topic);
    //! Reads the conversation's newest page with the delivery states.
    void loadTopicMsgs(const QEVTopicPtr& topic);
    void loadReceiversAndUpdateTitleWithTopic(const QEVTopicPtr& topic);
    void loadMessageState(const QEVMessagePtr& message);
    //! Appends the ten stored messages before the oldest loaded one, none older than `floor`
    //! when given; returns how many were added.
    qint64 loadMoreMsg(const QEVTopicPtr& topic, const std::optional<QDateTime>& floor = {});

    // ---- Lookups
    QEVTopicPtr getTopicWithTopicId(qint64 topicId) const;
    //! The conversation with this receiver and type; one that is stored but not loaded yet is
    //! loaded (with its newest messages) rather than left for a second one to be made.
    QEVTopicPtr getTopicWithContactId(qint64 receiverId, qint16 receiverType);
    QEVMessagePtr getMessageWithMessageId(qint64 msgId) const;
    //! A message's whole content: what it holds, or for a long text whose start alone it holds,
    //! the text read from the store (what copying, keeping or reading it whole needs).
    QString wholeContent(const QEVMessage& message) const;
    QEVTopicPtr getTopicWithMessageId(qint64 msgId) const;
    //! A conversation the list left out (QEVTopic::awaitsOwnHistory) is listed.
    void showInList(const QEVTopicPtr& topic);

    // ---- Open conversation
    //! Shows the open conversation's newest page: every message it holds, whatever became of its
    //! sessions' pages. When that is short of a page because a cloud session of the
    //! conversation may still hold messages among those it shows (its pages reached less far
    //! back), or has not given its newest page yet, those sessions are paged in at once and the
    //! chat refreshed with them.
    void fetchRefreshMessages();
    //! Older messages for the open conversation, ten or more at a pull (fewer only at its
    //! start): from the store, and from the cloud history of every session that can hold its
    //! messages (sessionsOfTopic), each paged back from where its own pages reached. Stored
    //! messages older than where a session not paged back to its start has reached wait for
    //! that session's page (its messages above them may not be stored yet), unless the page
    //! cannot come: then they show all the same. Announced with QEVChatMessageLoadMoreNotify
    //! (OlderMessages) once the pull ends, also when a page could not be asked or failed.
    void fetchLoadMoreMessages();
    //! The cloud sessions that can hold messages of the conversation: those filed into it, and
    //! for a chat with one contact that person's own session and, for a teacher, the class
    //! sessions of the classes she teaches (her class-wide messages are filed with her).
    QList<SessionInfoPtr> sessionsOfTopic(const QEVTopic& topic) const;
    void clearTopicUnreadMsg(const QEVTopicPtr& topic);

    // ---- Conversation management
    //! Stores a new conversation and returns its id (-1 when it could not be stored).
    qint64 saveTopic(const QEVTopicPtr& topic);
    void replaceTopicWithTopic(const QEVTopicPtr& topic);
    void renameTopicWithId(qint64 topicId, const QString& title);
    bool setTopicTop(const QEVTopicPtr& topic);
    void removeTopTopic(const QEVTopicPtr& topic);
    void clearTopicMsg(const QEVTopicPtr& topic, bool isUpdate);
    void deleteTopic(const QEVTopicPtr& topic);
    //! Deletes several conversations with one announcement.
    void deleteTopics(const QList<QEVTopicPtr>& topics);
    //! Makes the open conversation from the contacts and groups checked in the address book.
    bool setTopicTitle();
    //! Makes the open conversation from the groups a group picker chose.
    bool setTopicTitleWithGroups(const QList<QEVContactGroupPtr>& groups);
    void updateMutiTopicWithDeleteContactId(qint64 userId);
    qint64 getTopicIdFromDBWithContactRelaId(qint64 relationId);
    //! The stored receivers of a conversation as read from the contact rows, in receiver order.
    QList<QEVContactUserPtr> getTopicReceiversFromDBWithTopicId(qint64 topicId);
    void updateLastMessageTime(const QDateTime& time);
    QDateTime loadLastMessageTime();
    //! Drops every conversation, message, count and open state of the signed-out account.
    void logout();

    // ---- Sending
    bool sendMessage(const QEVMessagePtr& message) { return sendMessage(message, false); }
    bool reSendMessage(const QEVMessagePtr& message) { return sendMessage(message, true); }
    //! Stores a new message in the open conversation and sends it, or sends a failed one again.
    //! A message the store cannot take yet (another program holds it, say) is held here, shown
    //! as sending, and written, then sent, as soon as the store takes it; messages sent after it
    //! wait behind it, so the server gets them in their order. When the delivery watchdog runs
    //! out first it shows as failed, is still written once the store takes it, and is sent only
    //! when sent again. False when nothing was stored or held: no open conversation, or a resend
    //! of a message the server has accepted meanwhile.
    bool sendMessage(const QEVMessagePtr& message, bool isReSend);
    //! How long a held message or reply waits before the store is tried again.
    static constexpr int kHeldRetryMs = 250;
    //! Messages, quick replies and acceptances the store has not taken yet.
    qsizetype heldCount() const { return m_heldSends.size() + m_heldWrites.size(); }
    //! Of those, the ones not even the account's journal could keep (a full disk): lost if the
    //! account signs out or the client ends before the store takes them.
    qsizetype unsavedCount() const;
    //! Asked before a sign-out or quit that would lose such messages.
    static constexpr char kUnsavedQuestion[] = "有消息尚未保存到本机，退出后将丢失。确定退出？";
    //! Told when something she sent and the client kept could not be read back from its journal.
    static constexpr char kUnreadableText[] =
        "本机保存的部分待发送消息已损坏，无法读出，这些消息没有发出。";
    //! Told when a voice is to be sent whose recording can no longer be read.
    static constexpr char kMediaUnreadableText[] = "语音文件已丢失，无法发送。";
    //! The connection has signed the account in: what its journal holds from before (a sign-out,
    //! the client's end or a crash) is stored and sent now, once; so is what waited for this.
    void connectionSignedIn();
    //! A message the user sent still waits for its acceptance and has not failed: its watchdog
    //! runs, or it waits for the connection. One that failed (red) goes again only when she
    //! sends it again.
    bool isWaitingForAcceptance(qint64 msgId) const;
    //! Applies the server's acceptance of a sent message.
    void processSendMessageProtocol(const QEVSendMessageProtocol& reply);
    void processSendMessageProtocol(const SendAcknowledgement& reply);

    // ---- Receiving
    //! A loaded message has the same server id.
    bool containsMessage(const QEVMessagePtr& message) const;
    //! Files one received chat message; false when it was not stored (unknown sender, already
    //! stored, or the store refused it).
    bool processReceiverMessage(const QEVMessagePtr& message);
    //! Files a batch of received chat messages in one transaction with one announcement.
    ReceiveResult processReceiverMessages(const QList<QEVMessagePtr>& messages);
    //! The same for one pushed message whose text runs to megabytes: its row is written on the
    //! store's own thread (QEVSQLiteHandler::insertMessageInBackground), so the result comes
    //! later to `done` on the main thread, unless `context` is gone. Until then nothing else may
    //! be received.
    void processReceiverMessageInBackground(const QEVMessagePtr& message, QObject* context,
                                            std::function<void(ReceiveResult)> done);
    //! Writes a server delivery report to the stored receiver rows of a terminate id.
    void setMessageState(qint64 terminateId, qint32 state);

    // ---- Adding messages
    //! Stores a message and adds it to the conversation at its place in the conversation's
    //! order; `insertMessage` is the same for an older message (a page of history).
    void addMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic, bool isUnRead);
    void insertMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic, bool isUnRead);
    //! Stores a message with its receiver rows; false when the store refused it.
    bool insertMessage(const QEVMessagePtr& message);

    // ---- Deleting and replying
    //! Deletes the message from the conversation and the store; false when the store refused it
    //! (the message stays, and the parent is to hear so).
    bool deleteMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic);
    void deleteNoteMessages();
    void deleteMessageContent(const QEVMessagePtr& message);
    //! Marks the message answered and sends the reply; a mark the store cannot take yet is
    //! written later, as held messages are.
    void quickReply(const QEVMessagePtr& message, const QString& text);
    //! Adds a read local note to the conversation of a sent message that named an invalid
    //! receiver.
    void processSendMessageInvalidReciver(qint64 msgId);

    //! The media-cache file a message's content names, when it is a picture or voice whose name
    //! is a plain file name inside the cache (a downloaded voice: the file its whole address
    //! names); empty otherwise.
    static QString mediaFileOfMessage(const QEVMessage& message);
    //! A conversation title for a contact: the remark or name, else its user id (a name that
    //! arrived as invalid text is empty).
    static QString titleForContact(const QEVContactUser& contact);
    //! The name a conversation with several contacts gets, however it came: the first of them in
    //! the address book's order, with "等", fitted to the title's width. Empty when the address
    //! book knows none of them.
    static QString titleForContacts(const QList<qint64>& contactIds);

Q_SIGNALS:
    void unReadMessageCountChanged(qint64 count);
    //! unsavedCount() changed.
    void unsavedChanged(qsizetype count);
    //! Something she sent cannot go (kUnreadableText, kMediaUnreadableText): an alert for her.
    void sendProblem(const QString& text);
    void topicChanged();
    //! A short note for the user ("请选择联系人").
    void noteRequested(const QString& text);

private:
    enum class Received { Added, Held, Dropped, Failed };
    //! A message the user sent that the store has not taken yet, with what its send needs.
    struct HeldSend {
        QEVMessagePtr message;
        //! Its conversation; not stored yet either when its id is -1.
        QEVTopicPtr topic;
        QList<qint64> sendTo;
        qint8 sendType = 0;
        //! Its entry in the account's journal; empty when the journal could not take it.
        QByteArray key;
        //! Read from the journal (a new start or sign-in), or on its way when the client ended:
        //! sent once stored and signed in, whatever its watchdog said before.
        bool resume = false;
        //! Read from the journal while the store could not tell whether it took it: shown
        //! nowhere until it can (the store may show it already).
        bool unresolved = false;
        //! The server accepted it before the store took it (a store made anew since): stored
        //! accepted, never sent again.
        bool accepted = false;
    };
    //! A change of a stored message the store has not taken yet; true once written.
    struct HeldWrite {
        QByteArray key;
        std::function<bool()> write;
        //! Forgets what memory shows of it until the store does.
        std::function<void()> written;
    };
    //! The time and content a sent message takes on with its acceptance.
    struct AcceptedAs {
        QDateTime time;
        //! Null: the stored content stays.
        QString content;
    };
    enum class Kept { Stored, Ignored, Refused };
    enum class JournalKind : quint8 { Send = 1, Reply = 2, Acceptance = 3, Stored = 4 };
    //! What the whole journal says of its sends before any of them is taken up: which the server
    //! accepted, and the client id each first went out under.
    struct JournalIndex {
        //! Send entry key → its acceptance.
        QHash<QByteArray, std::pair<SendAcknowledgement, AcceptedAs>> acceptedByKey;
        //! Client id → acceptance, for acceptances written without the send's key.
        QHash<qint64, std::pair<SendAcknowledgement, AcceptedAs>> acceptedById;
        //! Send entry key → (local id it was stored under, client id it went out under): the
        //! first Stored record of each.
        QHash<QByteArray, std::pair<qint64, qint64>> storedAs;
        //! Send entry key → the key of its Stored record.
        QHash<QByteArray, QByteArray> storedRecord;
    };
    //! The acceptance the journal holds for a send entry (by its key, or by a local id it was
    //! stored under), if any.
    static const std::pair<SendAcknowledgement, AcceptedAs>*
    acceptanceOf(const JournalIndex& index, const QByteArray& key, qint64 storedId);

    QEVMessageDataHandler();
    Received receiveOne(const QEVMessagePtr& message);
    //! All of receiving but storing the message: its sender and its conversation (made when
    //! missing); Added when it is to be stored in `topic`.
    Received prepareReceived(const QEVMessagePtr& message, QEVTopicPtr* topic);
    //! A stored message joins its conversation, counted unread when so, and is announced.
    void fileStoredMessage(const QEVMessagePtr& message, const QEVTopicPtr& topic, bool isUnRead);
    //! The conversation of one topic_table row; none for a kind no conversation can show.
    static QEVTopicPtr topicFromRow(const QEVSQLiteResult& rows, int row);
    //! The conversation of a row with its newest message and, for several receivers, the
    //! receivers and title; none for a kind no conversation can show.
    QEVTopicPtr readTopic(const QEVSQLiteResult& rows, int row);
    void loadNewestMessage(const QEVTopicPtr& topic);
    //! Loads every conversation, or the first `head` of the list's order when above 0.
    void loadTopicRows(int head);
    //! This handler with every stored conversation loaded (completeTopics); for const readers.
    const QEVMessageDataHandler& complete() const;
    static QString fallbackTitle(const QEVTopic& topic);
    void messageUpdateNotify(const QVariant& object);
    //! Where the open conversation's history stands: the floor, and the session to ask next
    //! with the oldest time it reached (an invalid time: its newest page).
    struct HistoryBoundary {
        std::optional<QDateTime> floor;
        SessionInfoPtr next;
        QDateTime nextBefore;
        //! The next session bounds the floor or has not given its newest page: what the chat
        //! shows may lack its messages.
        bool nextFillsGap = false;
        //! Every session of the conversation reached its start.
        bool atStart = true;
    };
    HistoryBoundary historyBoundary(const QEVTopic& topic) const;
    //! Whether what the chat shows may lack messages of a session not paged back as far as it
    //! (or without its newest page yet): a page short of full, or messages older than where the
    //! session reached.
    static bool lacksSessionMessages(const QEVTopic& topic, const HistoryBoundary& boundary);
    //! The pull under way goes on: stored messages, then the next session's page.
    void continueOlderPull();
    enum class Asked { Yes, NotConnected, NotAsked, SamePage };
    //! Asks the boundary's session for its next older page, from the millisecond it reached on
    //! (what the store holds of that millisecond comes again and is dropped).
    Asked askOlderPage(const QEVTopicPtr& topic, const HistoryBoundary& boundary);
    void olderPageEnded(quint64 serial, const QEVHistoryPageEnd& end);
    void finishOlderPull(bool atStart, const QString& failure);
    //! The pull ends without the page it needed, after the stored messages it waited behind.
    void failOlderPull(const QString& failure);
    void updateTopicWithNotication(const QVariant& object);
    void contactDelete();
    void scheduleReload();
    void performScheduledReload();
    //! After a change of the address book: what the conversations take from it (titles named
    //! after a contact or group, the receivers of the multi-receiver kinds and the delivery
    //! states of loaded pages) taken again, without reading the conversations again.
    void refreshFromAddressBook();
    void completeNextSlice(int sliceSize);
    //! Adds a conversation read from the store after the first screenful.
    void appendLoadedTopic(const QEVTopicPtr& topic);

    //! Hands a stored message to the connection and starts its watchdog.
    void sendStored(const QEVMessagePtr& message, const QList<qint64>& sendTo, qint8 sendType,
                    const QString& whole);
    //! Keeps a message the store did not take, shown in its conversation, until it does.
    void hold(const HeldSend& held);
    //! Tries the store again for what is held, in order; what it still refuses waits again.
    void writeHeld();
    void retryHeldSoon();
    //! Writes one held message (and its conversation, when that is new); false when refused.
    bool writeHeldSend(HeldSend& held);
    //! A message stored from what was held goes to the connection, waits for it, or (its
    //! watchdog ran out meanwhile) is left to the parent to send again.
    void sendWritten(const HeldSend& held);
    //! Stores a message the user sent with its receiver rows, what its request carries and the
    //! journal entry it comes from, in one transaction; false when the store refused it.
    bool storeSent(const HeldSend& held);
    static QEVMessageSend sendOf(const HeldSend& held);
    //! What a send of the message carried the first time, for sending it again.
    void restoreSend(const QEVMessagePtr& message, QList<qint64>* sendTo, qint8* sendType);
    //! The account's journal, read (and what it holds taken up) once per account; nullptr
    //! without a signed-in account.
    QEVStoreJournal* journal();
    void takeUpJournal();
    void takeUpSend(const QByteArray& key, const QByteArray& body, const JournalIndex& index);
    //! A held send from the journal whose key the store holds: it becomes the stored message,
    //! which goes again unless the server has it. False when the stored row could not be read.
    bool adoptStored(HeldSend& held, qint64 msgId);
    //! A held send from the journal the store did not take goes to the conversation for whom it
    //! is for, and shows there.
    void placeHeld(HeldSend& held);
    //! The user's messages stored and on their way when the client ended go again at the sign-in,
    //! under their ids, before what she sends next.
    void takeUpSendsOnTheirWay(const JournalIndex& index);
    //! The conversation a journal send is for in this store: the one its stored id names when
    //! that is for the same receivers, else the one for them, else a new one.
    QEVTopicPtr conversationFor(const QEVTopicPtr& fromJournal);
    //! Records in the journal the local and client ids a send entry was stored and sent under.
    void noteStoredAs(const HeldSend& held);
    //! Reads a voice's recording for its send (restoring a file that is gone from the bytes kept
    //! with it); false when there is none to send.
    bool readVoice(QEVMessage& message);
    //! She is told that something she sent cannot go; the message shows failed.
    void failUnsendable(const QEVMessagePtr& message);
    static QByteArray encodeSend(const HeldSend& held);
    static std::optional<HeldSend> decodeSend(const QByteArray& body);
    static QByteArray encodeReply(qint64 msgId, const QString& text);
    static QByteArray encodeAcceptance(const SendAcknowledgement& reply,
                                       const AcceptedAs& accepted, const QByteArray& sendKey);
    //! Chat messages are sent with this message type.
    static constexpr quint64 kChatMessageType = 2;
    //! Stores a message with its receiver rows and whatever `alsoWrite` writes for its new id,
    //! in one transaction; false when the store refused it.
    bool storeMessageRow(const QEVMessagePtr& message,
                         const std::function<bool(qint64 id)>& alsoWrite);
    //! Writes what is held to the journal: its key, or empty when even the journal refused.
    QByteArray journalEntry(JournalKind kind, const QByteArray& body);
    void retireJournalEntry(const QByteArray& key);
    //! The stored message's journal entry is done: accepted, failed, or deleted.
    void settleJournalSend(qint64 msgId);
    void holdWrite(const HeldWrite& write);
    void noteUnsaved();
    //! The acceptance written to the store; Ignored when no message waits for it there.
    Kept storeAcceptance(const SendAcknowledgement& reply, const AcceptedAs& accepted,
                         const QEVMessagePtr& target);
    //! The message in memory takes on its acceptance; true when the chat must be told.
    static bool applyAcceptance(QEVMessage& target, const SendAcknowledgement& reply,
                                const AcceptedAs& accepted);
    void holdAcceptance(const SendAcknowledgement& reply, const AcceptedAs& accepted,
                        QByteArray key);
    void holdReplyMark(qint64 msgId, const QString& text, QByteArray key);
    //! A message read from the store shows what is held for it (an acceptance, a reply mark).
    void showHeldMarks(QEVMessage& message) const;
    //! The held messages of a conversation read again from the store join it again.
    void showHeldSends(const QEVTopicPtr& topic);
    //! A new conversation the store has not taken yet is listed with its held messages (also
    //! after a restart, read from the journal), and goes from the list with the last of them.
    void listHeldTopics();
    //! Forgets a held message (deleted, or its conversation cleared).
    void dropHeld(const QEVMessagePtr& message);
    bool isHeld(const QEVMessagePtr& message) const;
    void postMessageUpdate(const QEVTopicPtr& topic);
    void endBatch();
    //! The conversation's page before the stored message `olderThanMsgId` (0: the newest page),
    //! receivers the address book knows.
    QList<QEVMessagePtr> readMessages(const QEVTopicPtr& topic, qint64 olderThanMsgId);
    void addTopicToIndex(const QEVTopicPtr& topic);
    void rebuildTopicIndex();
    void removeTopicFromMemory(const QEVTopicPtr& topic);
    //! Drops a cleared conversation's messages from memory and their media files (those of
    //! `removed`, the rows just deleted, too).
    void forgetMessages(const QEVTopicPtr& topic, const QList<QEVMessagePtr>& removed);
    QEVTopicPtr groupTopicFor(const QEVContactGroupPtr& group);
    static QString joinedGroupTitle(const QList<QEVContactGroupPtr>& groups);

    QList<QEVTopicPtr> m_topics;
    QList<QEVTopicPtr> m_topTopics;
    qint64 m_unReadMessageCount = 0;
    QEVMessagePtr m_currentMessage;
    QEVTopicPtr m_topic;
    QList<QEVMessagePtr> m_messageArray;
    QHash<qint64, QEVMessagePtr> m_messageCahe;
    QHash<qint64, QEVTopicPtr> m_topicCache;
    qint64 m_messageCount = 0;
    //! A pull for older messages of the open conversation: how many messages the chat showed
    //! when it began, and the page it waits for; or the filling of a chat just opened.
    struct OlderPull {
        qint64 topicId = -1;
        qsizetype shownBefore = 0;
        //! Fills the page of a chat just opened: ends with a refresh, and says nothing of a
        //! failure.
        bool isFill = false;
        //! The page it waits for (0: none).
        quint64 waiting = 0;
        //! The last page asked: session, anchor, length, and whether it was asked before the
        //! anchor's millisecond.
        QPair<qint64, qint8> asked{-1, -1};
        QDateTime askedBefore;
        qint8 askedLength = 0;
        bool askedBeforeAnchor = false;
    };
    std::optional<OlderPull> m_olderPull;
    //! Numbers the pages asked for older messages.
    quint64 m_olderPageSerial = 0;
    //! (receiver type, receiver id) → the first conversation of `m_topics` with them.
    QHash<QPair<qint16, qint64>, QEVTopicPtr> m_topicsByReceiver;
    //! Sent messages still waiting for the acknowledgement, by local id: a reload keeps these
    //! objects so the acknowledgement and the watchdog act on one message.
    QHash<qint64, QEVMessagePtr> m_pendingSends;
    //! Sent messages the store has not taken yet, in the order they were sent.
    QList<HeldSend> m_heldSends;
    //! Changes of stored messages the store has not taken yet (quick-reply marks and
    //! acceptances), in order.
    QList<HeldWrite> m_heldWrites;
    //! What memory shows of them meanwhile, by local message id.
    QHash<qint64, std::pair<SendAcknowledgement, AcceptedAs>> m_heldAcceptances;
    QHash<qint64, QString> m_heldReplies;
    //! The journal of the account `m_journalAccount`.
    std::unique_ptr<QEVStoreJournal> m_journal;
    qint64 m_journalAccount = 0;
    //! Stored messages from the journal the server has not accepted yet: local id → key.
    QHash<qint64, QByteArray> m_journalSends;
    //! Send entry key → the key of its Stored record, retired with it.
    QHash<QByteArray, QByteArray> m_storedRecords;
    //! Stored messages from the journal waiting for the connection to sign in.
    QList<HeldSend> m_awaitingConnection;
    qsizetype m_unsavedShown = 0;
    //! The connection has signed the account in (connectionSignedIn) since it signed out.
    bool m_signedIn = false;
    std::unique_ptr<QEVTimer> m_heldTimer;
    std::function<bool()> m_chatScreenOpen;
    //! Conversations whose newest page (with the delivery states) is loaded, not only their
    //! newest message.
    QSet<qint64> m_pagedTopics;
    //! loadTopicsShownFirst left conversations for completeTopics().
    bool m_topicsPending = false;
    //! The id of the last conversation completeTopicsInSlices() read; the next slice starts
    //! after it.
    qint64 m_sliceAfterId = 0;
    //! A slice waits for its turn of the event loop.
    bool m_sliceQueued = false;
    bool m_reloadScheduled = false;
    int m_batchDepth = 0;
    bool m_batchChanged = false;
    //! The batch under way put in memory what its commit may take back.
    bool m_batchChangedMemory = false;
    QList<QEVTopicPtr> m_batchTopics;
};

Q_DECLARE_METATYPE(QEVMessageDataHandler::OlderMessages)
