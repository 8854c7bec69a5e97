#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QEVContactGroup;
class QEVContactUser;
class QEVSendHomeWorkHeaderView;
class QEVTipsModel;
class QEVViewController;

//! The class-notice or homework composer of a tips screen: the compose panel's send and add
//! actions, the receivers chosen for the next send, and the send through the screen's model.
class QEVTipsComposer : public QObject {
    Q_OBJECT
public:
    //! `notice` picks the class-notice texts and events, else homework's. The screen shows the
    //! error notes and presents the receiver picker.
    QEVTipsComposer(bool notice, QEVTipsModel* model, QEVSendHomeWorkHeaderView* header,
                    QEVViewController* screen);

    const QList<qint64>& receiverIds() const { return m_receiverIds; }
    //! 1 when the ids are class groups, 0 when they are contacts.
    qint8 receiverType() const { return m_receiverType; }

    //! Checks and sends what the panel holds; a refused send keeps receivers and text.
    void send();
    //! Opens the class picker; the receivers are dropped once it is on screen.
    void addContacts();
    void chooseClasses(const QList<std::shared_ptr<QEVContactGroup>>& classes);
    void chooseContacts(const QList<std::shared_ptr<QEVContactUser>>& contacts);

private:
    void logEvent(const char* notice, const char* homework) const;
    void clearReceivers();

    bool m_notice;
    QPointer<QEVTipsModel> m_model;
    QPointer<QEVSendHomeWorkHeaderView> m_header;
    QPointer<QEVViewController> m_screen;
    QList<qint64> m_receiverIds;
    qint8 m_receiverType = 0;
};
