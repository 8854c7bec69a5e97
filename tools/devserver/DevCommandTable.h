#pragma once

#include "network/QEVMessagePacket.h"

#include <QHash>

#include <functional>

namespace falen::devserver {

class DevSession;

//! The request handlers of the local service, by request code, each with the code of its reply.
//! Each group of commands registers its handlers from its own file (see DevCommands.cpp).
class DevCommandTable {
public:
    //! Called with the request packet, its cursor after the command and the packet version, and
    //! the packet ending where the request's body ends.
    using Handler = std::function<void(DevSession& session, QEVMessagePacket& request)>;

    //! A command the protocol answers with no reply.
    static constexpr qint16 kNoReply = 0;

    struct Entry {
        Handler handler;
        //! The reply a refusal of a malformed request goes out as (kNoReply: none).
        qint16 reply = kNoReply;
    };

    void add(qint16 command, qint16 reply, Handler handler)
    {
        m_entries.insert(command, Entry{std::move(handler), reply});
    }
    const Entry* find(qint16 command) const
    {
        const auto it = m_entries.constFind(command);
        return it == m_entries.cend() ? nullptr : &it.value();
    }

private:
    QHash<qint16, Entry> m_entries;
};

//! Every command group of the local service registered into one table.
void registerAllCommands(DevCommandTable& table);

} // namespace falen::devserver
