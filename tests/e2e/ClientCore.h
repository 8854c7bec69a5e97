#pragma once

#include "foundation/QEVAppRouter.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "support/TestSupport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace falen::test {

//! The application delegate's window-root calls, recorded.
class RecordingRouter final : public QEVAppRouter {
public:
    void loadLoginPage() override { ++loginPages; }
    void loadMainPage() override
    {
        ++mainPages;
        if (onMainPage)
            onMainPage();
    }
    void loadSycContactPage(float progress) override { progress_ << progress; }
    void showSyncFailure(const QString&) override {}
    void loadVisitorMainPage() override {}
    void registerForRemoteNotification() override {}
    bool isMainPageRoot() const override { return mainPages > 0; }

    //! Runs as the main shell is asked for: what the shell would find then.
    std::function<void()> onMainPage;
    int loginPages = 0;
    int mainPages = 0;
    QList<float> progress_;
};

//! The client core (connection, settings record, store and handlers) of one device, started
//! against a local service; restart() is a new launch on the same device.
class ClientCore {
public:
    explicit ClientCore(const DevServer& server);
    ~ClientCore();

    //! Drops every shared instance, as when the process ends.
    static void stop();
    //! A fresh sign-in: HTTP login, then the connection with activation and the chain. True
    //! once the main shell was asked for.
    bool signIn(const QString& phone, const QString& password);
    //! The same for the demo parent 3001.
    bool signInAsDemoParent();
    //! A new launch that signs in automatically; true once the main shell was asked for.
    bool restart();

    RecordingRouter router;
    std::shared_ptr<QEVRecordingSystemSounds> sounds;
    //! How long a sign-in may take to reach the main shell.
    int timeoutMs = 20000;
    //! Commands the connection handled since the last (re)start.
    QList<qint16> handled;

private:
    void installSignOut();
    void watch();
    bool waitForMainPage();
    QTemporaryDir m_documents;
    std::unique_ptr<QObject> m_context;
    bool m_refused = false;
    QString m_previousDocuments;
};

} // namespace falen::test
