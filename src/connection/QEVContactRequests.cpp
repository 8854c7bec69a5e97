// Address-book traffic of the connection: contact downloads and their acknowledgement, pushed
// changes, search, friend requests, custom groups, removals and remark names.
#include "connection/QEVContactRequests.h"

#include "connection/QEVConnectionReplies.h"
#include "connection/QEVMessageHandler.h"
#include "connection/QEVReplyPairing.h"
#include "connection/QEVSignInChain.h"
#include "connection/QEVSyncStepWatch.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroupCustom.h"
#include "entity/QEVTopic.h"
#include "entity/QEVTopicGroup.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "protocol/contacts/QEVContactAddConfirmProtocol.h"
#include "protocol/contacts/QEVContactAddRequestProtocol.h"
#include "protocol/contacts/QEVContactAliasModifyProtocol.h"
#include "protocol/contacts/QEVContactCustomDeleteProtocol.h"
#include "protocol/contacts/QEVContactGroupDeleteProtocol.h"
#include "protocol/contacts/QEVContactParentProtocol.h"
#include "protocol/contacts/QEVContactQuickGroupCreateProtocol.h"
#include "protocol/contacts/QEVContactSearchProtocol.h"
#include "protocol/contacts/QEVContactSignProtocol.h"
#include "protocol/contacts/QEVContactTeacherProtocol.h"
#include "protocol/contacts/QEVMasterContactProtocol.h"
#include "protocol/contacts/QEVUserVnetProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <utility>

using namespace replies;

namespace {

QEVContactDataHandler* contacts()
{
    return QEVContactDataHandler::handler();
}

} // namespace

// The ticket returned is 0 when `sendTracked` gives none, so callers can treat 0 as "no reply will
// come". The reply is read in `processContactFamily`.
quint64 QEVContactRequests::getContactFamily(qint8 synType, qint8 isPush)
{
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x1211);
    packet.appendByte(synType);
    packet.appendByte(isPush);
    return m_connection.sendTracked(std::move(packet)).value_or(0);
}

// Sent untracked, unlike `getContactFamily`: the caller gets no ticket and cannot tell here
// whether the request went out.
void QEVContactRequests::getContactTeacher(qint8 synType, qint8 isPush)
{
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x1203);
    packet.appendByte(synType);
    packet.appendByte(isPush);
    m_connection.sendPacket(std::move(packet));
}

// Marks the download as the user's own, so that `processContactDownload` ends it with the manual
// notifications instead of moving the sign-in chain on. The first download reply handled there
// clears the mark.
quint64 QEVContactRequests::syncAllContacts()
{
    const quint64 ticket = getContactFamily(2, 0);
    // A download that never went out leaves the next one (the sign-in chain's) the chain's own.
    m_isManualSynContact = ticket != 0;
    return ticket;
}

// Acknowledges saved contacts by their ids. An empty list is not filtered out here.
void QEVContactRequests::synContact(const QList<qint64>& contactIds)
{
    QEVContactSignProtocol codec;
    codec.contactIds = contactIds;
    // The codec is captured by value, so the request does not depend on this function's locals if
    // the callback runs after it returns.
    m_connection.sendOnceOnDisk([this, codec] { m_connection.sendRequest(0x1205, codec); });
}

void QEVContactRequests::getMasterContactWithGrouptype(qint8 groupType)
{
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x6101);
    packet.appendByte(groupType);
    m_connection.sendPacket(std::move(packet));
}

void QEVContactRequests::getContactVnet(const QEVUserVnetProtocol& codec)
{
    m_connection.sendRequest(0x1277, codec);
}

// Returns the ticket of the search, or 0 when it got none. The reply's packet is passed on whole
// by `processSearchResult`.
quint64 QEVContactRequests::searchContactWithSearchText(const QString& text)
{
    QEVContactSearchProtocol codec;
    codec.search = text;
    return m_connection.sendTracked(0x1207, codec).value_or(0);
}

quint64 QEVContactRequests::addContact(qint64 userId, const QString& message)
{
    QEVContactAddRequestProtocol codec;
    codec.guest = userId;
    codec.verifyStr = message;
    return m_connection.sendTracked(0x1209, codec).value_or(0);
}

quint64 QEVContactRequests::addContactConfirm(qint64 contactId)
{
    QEVContactAddConfirmProtocol codec;
    codec.contactId = contactId;
    return m_connection.sendTracked(0x1213, codec).value_or(0);
}

// Asks for a group and keeps, under the request's ticket, what `processQuickGroupCreate` needs to
// finish the work. `groupName` goes to the server as given, even when the pending entry takes the
// current group's own name below.
quint64 QEVContactRequests::quickCreateGroup(const QString& groupName,
                                             const QList<qint64>& memberIds)
{
    // What the reply acts on is fixed now: the open conversation and the group the chat details
    // made the address book's current contact; either may change before the reply comes.
    PendingQuickGroup pending;
    // The shared pointer also keeps the conversation alive until the reply, even if the user has
    // opened another one by then.
    pending.topic = QEVMessageDataHandler::handler()->topic();
    pending.groupName = groupName;
    // The cast gives null when the current contact is a single person or there is none; then no
    // address-book group is added on the reply.
    const auto group = std::dynamic_pointer_cast<QEVContactGroup>(
        QEVContactDataHandler::handler()->currentContact());
    if (group) {
        pending.hasGroup = true;
        pending.groupName = group->groupName;
        for (const QEVContactUserPtr& user : group->users)
            pending.memberIds << user->contactID;
    }
    QEVContactQuickGroupCreateProtocol codec;
    codec.groupName = groupName;
    codec.contactIds = memberIds;
    const quint64 ticket = m_connection.sendTracked(0x1225, codec).value_or(0);
    // Without a ticket no reply could take the entry out again, so it would stay until the
    // connection ends.
    if (ticket != 0)
        m_quickGroups.insert(ticket, pending);
    return ticket;
}

// Asks for the removal by relation id, not by `contactID`. Nothing is removed locally until the
// server agrees: `processContactCustomDel` does that.
quint64 QEVContactRequests::deleteContact(const std::shared_ptr<QEVContactUser>& contact)
{
    if (!contact)
        return 0;
    QEVContactCustomDeleteProtocol codec;
    codec.contactId = contact->contactRelaID;
    // The relation id goes into the body and again to `sendTracked`, so that the reply can be
    // claimed by the record it names. Reply codes follow as if decimal: 0x1239 is answered by
    // 0x1240, not 0x123A.
    return m_connection.sendTracked(0x1239, codec, 0, codec.contactId).value_or(0);
}

// Works as `deleteContact` does, with the group's id as the record the reply is matched on; a null
// group sends nothing and returns 0.
quint64 QEVContactRequests::deleteCustomGroup(const std::shared_ptr<QEVContactGroupCustom>& group)
{
    if (!group)
        return 0;
    QEVContactGroupDeleteProtocol codec;
    codec.groupId = group->groupId;
    return m_connection.sendTracked(0x1241, codec, 0, codec.groupId).value_or(0);
}

// The codec's `contactId` carries the relation id here, and the reply brings it back in the same
// field. The local name changes only in `processModifyContactAlias`.
quint64 QEVContactRequests::modifyContactWithRelaId(qint64 relationId, const QString& alias)
{
    QEVContactAliasModifyProtocol codec;
    codec.contactId = relationId;
    codec.alias = alias;
    return m_connection.sendTracked(0x1245, codec, 0, relationId).value_or(0);
}

// Drops what belongs to requests of the ended connection, so that no reply on a later one is taken
// for theirs.
void QEVContactRequests::connectionEnded()
{
    // A download the user asked for ended with its connection; the next one is the chain's.
    m_isManualSynContact = false;
    m_quickGroups.clear();
}

// The lambda may capture `reply` by reference because `processContactDownload` unpacks into that
// same object first and calls the lambda before it returns. Only the save as changes yields ids to
// acknowledge; the other branch returns an empty list.
void QEVContactRequests::processContactTeacher(QEVMessagePacket& packet)
{
    QEVContactTeacherProtocol reply;
    processContactDownload(packet, reply, [&reply](bool asChanges) {
        if (asChanges)
            return contacts()->saveContactToDBTeacher(reply, false);
        contacts()->saveContactToDBTeacherWithServerContactData(reply);
        return QList<qint64>();
    });
}

// The answer to an acknowledgement changes nothing on this side, so its result is not even read.
void QEVContactRequests::processContactSynResult(QEVMessagePacket& packet)
{
    Q_UNUSED(packet);
}

// `readResult` must not be called here: it would move the packet's read position past what the
// receiver expects to read.
void QEVContactRequests::processSearchResult(QEVMessagePacket& packet)
{
    // The search screen reads the result code and the body itself.
    center()->postObject(QString::fromLatin1(QEVNotifySearchContactResult), packet);
}

void QEVContactRequests::processAddContactRes(QEVMessagePacket& packet)
{
    QString text;
    if (readResult(packet, &text))
        post(QEVClassAddContactSucessNotify);
    else
        post(QEVClassAddContactFaildNotify, text);
}

void QEVContactRequests::processContactFamily(QEVMessagePacket& packet)
{
    QEVContactParentProtocol reply;
    processContactDownload(packet, reply, [&reply](bool asChanges) {
        if (asChanges)
            return contacts()->saveContactToDBParent(reply, false);
        contacts()->saveContactToDBParentWithServerContactData(reply);
        return QList<qint64>();
    });
}

// Reads the result code directly, 0 being success. The failure notification carries no text; the
// text in the packet is read and dropped.
void QEVContactRequests::processContactAddConfirm(QEVMessagePacket& packet)
{
    if (packet.readShort() == 0) {
        post(QEVClassConfirmAddContactSucessNotify);
        return;
    }
    post(QEVClassConfirmAddContactFaildNotify);
    packet.readUTF8String();
}

// A push is saved before it is acknowledged: the ids passed to `synContact` are what the save
// returned. A push with a failing result is neither saved nor acknowledged.
void QEVContactRequests::processContactPushTeacher(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVContactTeacherProtocol reply;
    reply.clientUnpackImpl(packet);
    synContact(contacts()->saveContactToDBTeacher(reply, true));
    // Pushes come in bursts: the address book is rebuilt once after them.
    contacts()->reloadContactLater();
    // This second 0x1205 has no body, unlike the one `synContact` sends with the ids, and is
    // handed over after it.
    m_connection.sendOnceOnDisk(
        [this] { m_connection.sendPacket(QEVMessagePacket::packetFromCommand(0x1205)); });
}

// The family counterpart of `processContactPushTeacher`, with the same order of save,
// acknowledgement and delayed rebuild.
void QEVContactRequests::processContactPushFamily(QEVMessagePacket& packet)
{
    if (!readResult(packet))
        return;
    QEVContactParentProtocol reply;
    reply.clientUnpackImpl(packet);
    synContact(contacts()->saveContactToDBParent(reply, true));
    // Pushes come in bursts: the address book is rebuilt once after them.
    contacts()->reloadContactLater();
    m_connection.sendOnceOnDisk(
        [this] { m_connection.sendPacket(QEVMessagePacket::packetFromCommand(0x1205)); });
}

void QEVContactRequests::processQuickGroupCreate(QEVMessagePacket& packet)
{
    // Taken out before the result is read, so that a refusal forgets the entry too. A ticket with
    // no entry gives a null topic, and the conversation part below is skipped.
    const PendingQuickGroup pending = m_quickGroups.take(m_connection.pairing().reply().ticket);
    QString text;
    if (!readResult(packet, &text)) {
        m_connection.pairing().announceRefusal(m_connection.pairing().reply(), text);
        return;
    }
    QEVContactQuickGroupCreateProtocol reply;
    reply.clientUnpackImpl(packet);
    const qint64 groupId = reply.groupId;
    if (pending.hasGroup)
        contacts()->addGroupWithGroupId(groupId, pending.groupName, pending.memberIds);
    // The conversation saved is the one that asked, and only a conversation of several contacts
    // becomes the group's; it stays the open one only when it still was.
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const std::shared_ptr<QEVTopic>& topic = pending.topic;
    if (topic && topic->mReceiverType == TopicReceiverType::MultiContact) {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        // The stored conversation keeps its id and changes its receiver: with topic 12 and new
        // group 500, row 12 now points at group 500. The list of single receivers is then obsolete
        // and is deleted.
        store.updateTopicWithName(topic->mTopicTilte, groupId, TopicReceiverType::CustomGroup,
                                  topic->mTopicId);
        store.deleteTopicReceiverInfoWithTopicId(topic->mTopicId);
        // A new object is needed because a group conversation is of another type; it takes over
        // the old id, title and creation time.
        auto group = std::make_shared<QEVTopicGroup>(groupId, TopicReceiverType::CustomGroup);
        group->mTopicTilte = topic->mTopicTilte;
        group->mTopicId = topic->mTopicId;
        group->mCreateTime = topic->mCreateTime;
        // The saved conversation keeps its place: pinned in the same slot, its unread messages
        // still counted in the tab's badge.
        group->isTop = topic->isTop;
        group->setUnReadMsg(topic->unReadMsg());
        // The topic id must be set by now, since the messages are loaded for the conversation it
        // names.
        messages->loadTopicMsgs(group);
        const std::shared_ptr<QEVTopic> open = messages->topic();
        // Compared by id, not by pointer, as the open conversation may be another object for the
        // same topic. It is worked out before the replacement below, which could change what is
        // open.
        const bool wasOpen = open && open->mTopicId == topic->mTopicId;
        if (!group->mMsgs.isEmpty())
            messages->replaceTopicWithTopic(group);
        if (wasOpen)
            messages->setTopic(group);
    }
    post(QEVNotifyAccountAlert, QStringLiteral("对话已保存至通讯录"));
    // The ticket lets the screen that asked recognise its own request. These notifications go out
    // even when there was no conversation to convert.
    post(QEVNotifyQuickGroupCreated, m_connection.pairing().reply().ticket);
    post(QEVNotifyContactUpdate);
}

// Removes the contact, its conversation and its place in conversations of several, once the server
// confirms.
void QEVContactRequests::processContactCustomDel(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        m_connection.pairing().claimOldest(
            0x1240); // a refusal names no record: it answers the oldest
        // `claimOldest` has to come first: `reply()` is then the request being refused.
        m_connection.pairing().announceRefusal(m_connection.pairing().reply(), text);
        return;
    }
    QEVContactCustomDeleteProtocol reply;
    reply.clientUnpackImpl(packet);
    // An answer that no waiting request claims changes nothing locally.
    if (!m_connection.pairing().claimAnswerAbout(0x1240, reply.contactId))
        return;
    // Looked up before the removal, because the reply names only the relation id while
    // conversations are found by `contactID`. With relation 70 and contact 900, the reply says 70
    // and the topic is searched under 900.
    const QEVContactUserPtr contact = contacts()->getContactByRelaID(reply.contactId);
    if (!contact)
        return;
    contacts()->removeContactWithRelaId(reply.contactId);
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const std::shared_ptr<QEVTopic> topic =
        messages->getTopicWithContactId(contact->contactID, TopicReceiverType::Contact);
    if (topic)
        messages->deleteTopic(topic);
    // Runs even without a conversation of their own, since the contact may still be a member of
    // one with several people.
    messages->updateMutiTopicWithDeleteContactId(contact->contactID);
    if (topic)
        m_connection.deleteSession(topic);
    Q_EMIT m_connection.successMessage(QStringLiteral("删除成功"));
    post(QEVNotifyDeleteContact);
}

// Unlike a contact, a group has one id for both the address book and its conversation, so the
// reply's id serves both lookups. If the group is already gone locally, nothing is posted.
void QEVContactRequests::processDelContactGroup(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        m_connection.pairing().claimOldest(
            0x1242); // a refusal names no group: it answers the oldest
        m_connection.pairing().announceRefusal(m_connection.pairing().reply(), text);
        return;
    }
    // Held by a shared pointer because the reply itself is posted as the notification's object.
    auto reply = std::make_shared<QEVContactGroupDeleteProtocol>();
    reply->clientUnpackImpl(packet);
    if (!m_connection.pairing().claimAnswerAbout(0x1242, reply->groupId))
        return;
    const QEVContactGroupCustomPtr group = contacts()->getGroup(reply->groupId);
    if (!group)
        return;
    contacts()->deleteGroup(group);
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    if (const auto topic =
            messages->getTopicWithContactId(reply->groupId, TopicReceiverType::CustomGroup))
        messages->deleteTopic(topic);
    center()->postObject(QString::fromLatin1(QEVNotifyDeleteGroup), reply);
}

// A refusal is posted here as an alert with the text and a failure notification with the ticket,
// instead of going through `announceRefusal`.
void QEVContactRequests::processModifyContactAlias(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        m_connection.pairing().claimOldest(
            0x1246); // a refusal names no contact: it answers the oldest
        post(QEVNotifyAccountAlert, text);
        center()->postObject(QString::fromLatin1(QEVNotifyModifyContactAliasFailed),
                             m_connection.pairing().reply().ticket);
        return;
    }
    auto reply = std::make_shared<QEVContactAliasModifyProtocol>();
    reply->clientUnpackImpl(packet);
    if (!m_connection.pairing().claimAnswerAbout(0x1246, reply->contactId))
        return;
    contacts()->modifyContactWithRelaId(reply->contactId, reply->alias);
    center()->postObject(QString::fromLatin1(QEVNotifyModifyContactAlias), reply);
}

// The packet only signals that something changed; its content is ignored and the family contacts
// are downloaded again. The manual mark is left as it is, so this does not count as a download the
// user asked for.
void QEVContactRequests::processUpdateLocalContact(QEVMessagePacket& packet)
{
    Q_UNUSED(packet);
    getContactFamily(2, 0);
}

void QEVContactRequests::processResCallVent(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        post(QEVUserVnetErrorNotify, text);
        return;
    }
    auto reply = std::make_shared<QEVUserVnetProtocol>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVUserVnetSuccessNotify), reply);
}

void QEVContactRequests::processMasterContact(QEVMessagePacket& packet)
{
    QString text;
    if (!readResult(packet, &text)) {
        post(QEVMasterContactErrorNotify, text);
        return;
    }
    auto reply = std::make_shared<QEVMasterContactProtocol>();
    reply->clientUnpackImpl(packet);
    center()->postObject(QString::fromLatin1(QEVMasterContactNotify), reply);
}

// Common end of both contact downloads. `save` is told whether to store the reply as changes,
// whose ids are acknowledged, or as the server's contact data, which needs no acknowledgement
// here.
void QEVContactRequests::processContactDownload(
    QEVMessagePacket& packet, QEVProtocol& reply,
    const std::function<QList<qint64>(bool asChanges)>& save)
{
    QString text;
    if (!readResult(packet, &text)) {
        post(QEVDidManualSynContactFaildNotification);
        // Reads and clears the mark in one step: a failed manual download leaves the sign-in chain
        // alone, and the next reply is not taken for the user's.
        if (std::exchange(m_isManualSynContact, false))
            return;
        // During the post-login chain the chain ends here; the progress screen offers to try
        // again, and the next sign-in asks for the download again.
        QEVSyncStepWatch::fail(text.isEmpty() ? QStringLiteral("通讯录下载失败") : text);
        return;
    }
    reply.clientUnpackImpl(packet);
    if (m_isManualSynContact) {
        // A manual download is always saved as the server's contact data, whatever `bSynSign()`
        // says, and does not start the cloud message step.
        save(false);
        contacts()->reloadContact();
        m_isManualSynContact = false;
        // Posted after the rebuild, so that receivers find the new contacts in memory.
        post(QEVDidManualSynContactFinishNotification);
        return;
    }
    // With the sign set, the reply is stored as changes and the ids saved are acknowledged.
    if (m_connection.signIn().bSynSign())
        synContact(save(true));
    else
        save(false);
    // The saves write the store only; the address book in memory is rebuilt from it.
    contacts()->reloadContact();
    // The next step of the chain starts only once the contacts are stored and the address book is
    // rebuilt.
    m_connection.signIn().startSyncCloudMessage();
}
