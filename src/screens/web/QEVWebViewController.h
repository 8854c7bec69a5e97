#pragma once

#include "ui/QEVViewController.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class QEVNavigationBar;
class QEVWebLoadingView;
class QEVWebView;
class QPushButton;
struct QEVWebNavigation;

//! An address opened exactly as given: never with the user's token.
struct QEVURLRequest {
    QUrl url;
};

//! The load progress of one browser screen: loads (page and frames) started and not ended, the
//! most that ran at once since the last reset, whether the document was interactive, and the
//! fraction the bar shows.
struct QEVWebLoadProgress {
    static constexpr float kInitialProgress = 0.1f;
    static constexpr float kInteractiveProgress = 0.5f;
    static constexpr float kFinalProgress = 0.9f;

    qint64 loadingCount = 0;
    qint64 maxLoadCount = 0;
    bool interactive = false;
    float loadingProgress = 0;

    //! The bar's next fraction after a load ended: towards 0.5 (0.9 once interactive) by the
    //! share of loads still running, never past that ceiling.
    float incremented() const;
    //! Whether a fraction counts as the whole page (1 less one single-precision step).
    static bool isComplete(float progress);
};

//! The in-app browser: one page with a thin progress bar under the navigation bar, "返回" (and
//! "关闭" once the page has history) on the left and a menu on the right to share the page to
//! WeChat, reload it or leave. With the user's token the signed-in user's encrypted identity
//! follows the address ("/sid/" and the token), on the service's own addresses only.
class QEVWebViewController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kLoadingBarHeight = 2;
    static constexpr int kBarAnimationMsec = 200;
    static constexpr int kLeftButtonWidth = 60;
    static constexpr int kLeftButtonHeight = 30;

    explicit QEVWebViewController(QWidget* parent = nullptr);
    //! The address without the token.
    explicit QEVWebViewController(const QString& urlString, QWidget* parent = nullptr);
    QEVWebViewController(const QString& urlString, bool hasUserInfo, QWidget* parent = nullptr);
    explicit QEVWebViewController(const QUrl& url, bool hasUserInfo = false,
                                  QWidget* parent = nullptr);
    explicit QEVWebViewController(const QEVURLRequest& request, QWidget* parent = nullptr);
    ~QEVWebViewController() override;

    //! The request for url: with hasUserInfo and a service address, "%@/sid/%@" with the
    //! signed-in user's token; otherwise url as it is.
    static QEVURLRequest requestWithURL(const QUrl& url, bool hasUserInfo);

    QEVURLRequest request() const { return m_request; }
    //! Stores the request; a new address also becomes url.
    void setRequest(const QEVURLRequest& request);
    //! The current top-level page's address.
    QUrl url() const { return m_url; }
    QEVWebView* webView() const { return m_webView; }
    QEVWebLoadingView* loadingBarView() const { return m_loadingBarView; }
    //! The stack's navigation bar, or null outside a stack.
    QEVNavigationBar* navigationBar() const;

    QString specifiedTitle() const { return m_specifiedTitle; }
    //! A fixed navigation title used instead of the page's.
    void setSpecifiedTitle(const QString& title);
    //! The link the menu shares; null when the page offers none.
    QString shareTitle() const { return m_shareTitle; }
    void setShareTitle(const QString& title) { m_shareTitle = title; }
    QString shareURLString() const { return m_shareURLString; }
    void setShareURLString(const QString& urlString) { m_shareURLString = urlString; }
    bool showActionButton() const { return m_showActionButton; }
    void setShowActionButton(bool show) { m_showActionButton = show; }

    const QEVWebLoadProgress& loadProgress() const { return m_progress; }
    //! The left buttons: "返回" always, "关闭" while the page has history.
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* closeButton() const { return m_closeButton; }

    QEVBarButtonItem* rightBarButtonItem() override;

    //! The load decision, asked before every navigation the view starts.
    virtual bool shouldStartLoad(const QEVWebNavigation& navigation);
    virtual void webViewDidStartLoad();
    virtual void webViewDidFinishLoad();
    virtual void webViewDidFailLoad(const QString& error);
    //! A load stopped before it showed (or was refused after it started): the page stays.
    virtual void webViewDidStopLoad();

    //! Reads the page's share data from its "getShareToWeChat()".
    void parseShareInfo();
    //! Opens the more menu.
    void tapMore();
    //! The web sheets' shared items: "刷新" reloads the page, "返回主页" leaves it. False for any
    //! other item.
    bool handleSheetItem(qint64 type);
    void shareToWXSession();
    void shareToWXTimeLine();
    //! Whether WeChat is there to share to; when not, the user is told.
    bool canShareToWX();

    // The progress machine.
    void resetLoadProgress();
    void startLoadProgress();
    void incrementLoadProgress();
    void finishLoadProgress();
    void setLoadingProgress(float progress);
    //! One load ended: the bar steps on, then the page's ready state may finish it; `then` runs
    //! after that.
    void handleLoadRequestCompletion(std::function<void()> then = {});
    void refreshButtonsState();

Q_SIGNALS:
    //! The bar was given a new fraction.
    void loadingProgressChanged(float progress);
    //! The bar faded out after reaching the whole page.
    void loadingBarFaded();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup();
    void shareToWX(int scene);
    void setTitleFromDocument();
    void showTitle(const QString& title);
    void placeLoadingBar(float progress);
    void backTapped();
    //! A navigation the parent asked for cannot open here; `pageShown` whether the screen had
    //! shown its page by then.
    void linkRefused(bool pageShown);

    QEVURLRequest m_request;
    QUrl m_url;
    QEVWebView* m_webView = nullptr;
    QEVWebLoadingView* m_loadingBarView = nullptr;
    QString m_specifiedTitle;
    QString m_shareTitle;
    QString m_shareURLString;
    bool m_showActionButton = false;
    QEVWebLoadProgress m_progress;
    //! Counts bar animations, so only the latest one moves the bar and may fade it.
    quint64 m_barAnimation = 0;
    //! Counts title changes, so a late answer for the document's title does not undo a newer one.
    quint64 m_titleRequest = 0;
    //! The last load failed and nothing has started since: the view shows no page of its own.
    bool m_showsFailedLoad = false;

    QWidget* m_leftView = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QEVBarButtonItem* m_leftItem = nullptr;
    //! What "返回" does: back in the page's history, or leave the screen.
    bool m_backGoesBackInPage = false;
};
