#pragma once

class QString;

//! The application delegate's window-root operations, as the core reaches them without widgets:
//! the connection's post-login chain and the settings record's sign-out call these. The delegate
//! installs itself at launch; until then (and in headless tests) the calls do nothing.
class QEVAppRouter {
public:
    virtual ~QEVAppRouter() = default;

    //! The installed router, or one that does nothing; never null.
    static QEVAppRouter& router();
    //! Installs the router (null uninstalls); the caller keeps it alive while installed.
    static void setRouter(QEVAppRouter* router);

    //! The sign-in screen becomes the root.
    virtual void loadLoginPage() = 0;
    //! The main tab shell becomes the root (nothing when it already is), then the user's profile
    //! is requested and the daily advert offered.
    virtual void loadMainPage() = 0;
    //! The synchronisation progress screen shows progress (0 to 1); ignored while the main shell
    //! is the root.
    virtual void loadSycContactPage(float progress) = 0;
    //! The progress screen says that the synchronisation stopped, with the reason (the server's
    //! text or what happened to the connection), and offers to try again; ignored while the
    //! main shell is the root.
    virtual void showSyncFailure(const QString& reason) = 0;
    //! The guest tab shell becomes the root.
    virtual void loadVisitorMainPage() = 0;
    //! Registers for remote notifications; the token reaches the settings record and the server.
    virtual void registerForRemoteNotification() = 0;
    //! Whether the window's root is the signed-in main tab shell.
    virtual bool isMainPageRoot() const = 0;
};
