#pragma once

#include "network/QEVMessagePacket.h"

#include <QHash>

#include <functional>

namespace falen::devserver {

class DevSession;

//! The request handlers of the local service, by request code. Each group of commands registers
//! its handlers from its own file (see DevCommands.cpp).
class DevCommandTable {
public:
    //! Called with the request packet, its cursor after the command and the packet version.
    using Handler = std::function<void(DevSession& session, QEVMessagePacket& request)>;

    void add(qint16 command, Handler handler) { m_handlers.insert(command, std::move(handler)); }
    const Handler* find(qint16 command) const
    {
        const auto it = m_handlers.constFind(command);
        return it == m_handlers.cend() ? nullptr : &it.value();
    }

private:
    QHash<qint16, Handler> m_handlers;
};

//! Every command group of the local service registered into one table.
void registerAllCommands(DevCommandTable& table);

} // namespace falen::devserver
