#pragma once

#include "ui/QEVViewController.h"

#include <QUrl>

//! The in-app browser on one address. With the user's token the signed-in user's token is
//! appended to the address ("/sid/" and the token) when the page opens.
class QEVWebViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVWebViewController(const QString& urlString, QWidget* parent = nullptr);
    QEVWebViewController(const QUrl& url, bool hasUserInfo, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    bool hasUserInfo() const { return m_hasUserInfo; }
    bool showActionButton() const { return m_showActionButton; }
    void setShowActionButton(bool show) { m_showActionButton = show; }
    //! A fixed navigation title used instead of the page's.
    void setSpecifiedTitle(const QString& title);

private:
    QUrl m_url;
    bool m_hasUserInfo = false;
    bool m_showActionButton = false;
};
