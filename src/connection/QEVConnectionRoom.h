#pragma once

class QEVMessageHandler;

//! A room of the connection: request operations of one subsystem and the handlers of their
//! replies, sent and read through the connection that holds it.
class QEVConnectionRoom {
public:
    explicit QEVConnectionRoom(QEVMessageHandler& connection) : m_connection(connection) {}

protected:
    QEVMessageHandler& m_connection;
};
