#pragma once

#include "connection/QEVConnectionRoom.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QEVContactGroupCustom;
class QEVContactUser;
class QEVMessagePacket;
class QEVProtocol;
class QEVTopic;
class QEVUserVnetProtocol;

//! Address-book traffic of the connection: contact downloads and their acknowledgement, pushed
//! changes, search, friend requests, custom groups, removals and remark names. Requests whose
//! reply a requester waits for return the ticket the reply will carry (0: nothing was sent).
class QEVContactRequests : QEVConnectionRoom {
public:
    using QEVConnectionRoom::QEVConnectionRoom;

    //! 0x1211 with the sync type (2 full, 1 changes) and the push flag; the ticket of its reply.
    quint64 getContactFamily(qint8 synType, qint8 isPush);
    void getContactTeacher(qint8 synType, qint8 isPush);
    //! A full download the user asked for; the ticket of its reply (0: nothing was sent).
    quint64 syncAllContacts();
    //! A download the user asked for is under way on this connection.
    bool isManualSynContact() const { return m_isManualSynContact; }
    //! 0x1205 acknowledging the ids of a saved download, once it is on disk.
    void synContact(const QList<qint64>& contactIds);
    void getMasterContactWithGrouptype(qint8 groupType);
    //! 0x1277, a contact's call right.
    void getContactVnet(const QEVUserVnetProtocol& codec);
    quint64 searchContactWithSearchText(const QString& text);
    quint64 addContact(qint64 userId, const QString& message);
    quint64 addContactConfirm(qint64 contactId);
    quint64 quickCreateGroup(const QString& groupName, const QList<qint64>& memberIds);
    quint64 deleteContact(const std::shared_ptr<QEVContactUser>& contact);
    quint64 deleteCustomGroup(const std::shared_ptr<QEVContactGroupCustom>& group);
    quint64 modifyContactWithRelaId(qint64 relationId, const QString& alias);

    //! The connection ended: what it was asked for is forgotten.
    void connectionEnded();

    // Replies and pushes of the address book.
    void processContactTeacher(QEVMessagePacket& packet);
    void processContactSynResult(QEVMessagePacket& packet);
    void processSearchResult(QEVMessagePacket& packet);
    void processAddContactRes(QEVMessagePacket& packet);
    void processContactFamily(QEVMessagePacket& packet);
    void processContactAddConfirm(QEVMessagePacket& packet);
    void processContactPushTeacher(QEVMessagePacket& packet);
    void processContactPushFamily(QEVMessagePacket& packet);
    void processQuickGroupCreate(QEVMessagePacket& packet);
    void processContactCustomDel(QEVMessagePacket& packet);
    void processDelContactGroup(QEVMessagePacket& packet);
    void processModifyContactAlias(QEVMessagePacket& packet);
    void processUpdateLocalContact(QEVMessagePacket& packet);
    void processResCallVent(QEVMessagePacket& packet);
    void processMasterContact(QEVMessagePacket& packet);

private:
    //! A download of the address book, the parents' or the teachers', read into `reply` and
    //! stored by `save(asChanges)`: as changes, returning the ids to acknowledge, or in full. A
    //! refused one ends the user's download, or else the post-login chain, saying why.
    void processContactDownload(QEVMessagePacket& packet, QEVProtocol& reply,
                                const std::function<QList<qint64>(bool asChanges)>& save);

    bool m_isManualSynContact = false;
    //! A chat being saved as a custom group: the conversation that asked, the group's name and
    //! its members' user ids as they were when it asked, by the request's ticket.
    struct PendingQuickGroup {
        std::shared_ptr<QEVTopic> topic;
        bool hasGroup = false;
        QString groupName;
        QList<qint64> memberIds;
    };
    QHash<quint64, PendingQuickGroup> m_quickGroups;
};
