#pragma once

#include "screens/web/QEVWebViewController.h"

//! The in-app browser on a page that can be shared to the user's class boards: its menu leads to
//! the share composer with the page's link. A news item opened from a chat ("pubShare") shares
//! the link and title its opener gave; a portal page ("appShare") names its own through its
//! "getShareInfo();". The share button is gone while a page loads.
class QEVShareWebViewController : public QEVWebViewController {
    Q_OBJECT
public:
    //! The share type the server keeps with a shared link; do not rename.
    static constexpr char kPubShare[] = "pubShare";
    static constexpr char kAppShare[] = "appShare";
    //! The share sheet's own item; "刷新" and "返回主页" are the browser's.
    static constexpr qint64 ShareToForum = 2;

    //! A news item: opened without the user's token, sharing this address under this title.
    QEVShareWebViewController(const QString& urlString, const QString& shareTitle,
                              QWidget* parent = nullptr);
    //! A portal link: shares the request's address until the page names its own link.
    explicit QEVShareWebViewController(const QEVURLRequest& request, QWidget* parent = nullptr);

    QString shareTypeString() const { return m_shareTypeString; }

    //! The class-board share button.
    QEVBarButtonItem* rightBarButtonItem() override;
    void webViewDidStartLoad() override;
    void webViewDidFinishLoad() override;
    void webViewDidFailLoad(const QString& error) override;
    void webViewDidStopLoad() override;

    //! Reads the page's title and, on a portal page, its share data.
    void getshareInfo();
    void showBottomShareView();
    //! Pushes the share composer with the page's link.
    void share2Forum();

private:
    QEVBarButtonItem* shareItem();
    QEVBarButtonItem* moreItem();

    QString m_shareTypeString;
    QPointer<QEVBarButtonItem> m_shareItem;
    QPointer<QEVBarButtonItem> m_moreItem;
};
