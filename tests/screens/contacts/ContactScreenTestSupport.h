#pragma once

#include "app/AppTestSupport.h"
#include "connection/StandInServer.h"

#include "entity/QEVContactUser.h"
#include "screens/app/QEVMainViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

namespace falen::test {

//! One person of a test address book, with the extra rows of teachers and parents.
struct StoredPerson {
    qint64 id = 0;
    qint8 type = ContactType::Parent;
    QString name = {};
    QString alias = {};
    bool preset = false;
    QString phone = {};
    QString signature = {};
    bool vnet = false;
    QStringList classes = {}; // a teacher's classes or a parent's child's classes
    QString childName = {};
    QString childBirthday = {};
};

//! A signed-in parent's store with the given address book, loaded by the real contact handler,
//! and a shown window whose stack starts at `root`.
class ContactScreenTest : public ScreenWindowTest {
protected:
    static constexpr qint64 kMe = 3001;
    static qint64 relationOf(qint64 userId) { return userId + 90000; }

    void storeBook(const QList<StoredPerson>& people)
    {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        ASSERT_TRUE(store.setUserDBWithUserId(kMe));
        for (const StoredPerson& p : people) {
            QEVContactUser c;
            c.contactID = p.id;
            c.contactRelaID = relationOf(p.id);
            c.contactType = p.type;
            c.contactName = p.name;
            c.alias = p.alias;
            c.pinyinName = p.name;
            c.isPreset = p.preset;
            c.phonenumber = p.phone;
            c.signature = p.signature;
            c.vnet = p.vnet;
            c.avatarAdress = QStringLiteral("http://127.0.0.1:9/a%1.jpg#http://127.0.0.1:9/s%1.jpg")
                                 .arg(p.id);
            c.contactFriendState = FriendState::Friend;
            ASSERT_TRUE(store.insertContactWithContact(c));
            if (p.type == ContactType::Teacher) {
                ASSERT_TRUE(store.insertTeacherInfoWithHonorInfo({}, p.classes, true, p.id));
            }
            if (p.type == ContactType::Parent && p.preset) {
                ASSERT_TRUE(store.insertParentInfoWithContactId(
                    p.id, p.id + 1, {}, p.childName, 1, p.childBirthday, p.classes, true));
            }
        }
        QEVContactDataHandler::handler()->reloadContact();
    }

    //! The signed-in client launched over a store holding the address book and connected to the
    //! stand-in server; `m_nav` is the first tab's stack.
    void launchSignedIn(const QList<StoredPerson>& people)
    {
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(m_server.port()));
        storeSignedInParent(kMe);
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        storeBook(people);
        QEVSQLiteHandler::resetForTesting();
        launch();
        ASSERT_TRUE(waitForLoginReply());
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        ASSERT_NE(shell, nullptr);
        m_nav = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0));
        ASSERT_NE(m_nav, nullptr);
        QCoreApplication::processEvents();
    }

    //! Waits for `count` requests of a command to have reached the server.
    bool serverGot(qint16 command, int count = 1)
    {
        return QTest::qWaitFor([&]() { return m_server.count(command) >= count; });
    }

    QWidget* shownWindow() const { return m_window ? m_window.get() : window(); }

    bool screenshot(const QString& name)
    {
        QCoreApplication::processEvents();
        return shownWindow()->grab().toImage().save(screenshotDirectory() + QLatin1Char('/') + name);
    }

    StandInServer m_server;
};

} // namespace falen::test
