/*
 * Holds the process-wide router pointer and a router that does nothing, so that router() can
 * return a reference whether or not one is installed.
 */
#include "foundation/QEVAppRouter.h"

namespace {

class NoRouter final : public QEVAppRouter {
public:
    void loadLoginPage() override { }
    void loadMainPage() override { }
    void loadSycContactPage(float) override { }
    void showSyncFailure(const QString&) override { }
    void loadVisitorMainPage() override { }
    void registerForRemoteNotification() override { }
    bool isMainPageRoot() const override { return false; }
};

// Not owned: nothing here deletes it.
QEVAppRouter* installed = nullptr;

} // namespace

QEVAppRouter& QEVAppRouter::router()
{
    static NoRouter none;
    return installed ? *installed : none;
}

void QEVAppRouter::setRouter(QEVAppRouter* router)
{
    installed = router;
}
