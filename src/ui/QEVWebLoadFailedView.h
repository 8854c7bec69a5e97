#pragma once

#include <QWidget>

class QLabel;

//! What a web view shows in place of a page that could not be opened: in the client's words and
//! colours, instead of the engine's blank page. The screen's "刷新" loads the page again.
class QEVWebLoadFailedView : public QWidget {
    Q_OBJECT
public:
    explicit QEVWebLoadFailedView(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    //! What the parent can do: check the network, or (for an address no page shows here) try
    //! again later.
    void setAddressRefused(bool refused);
    static QString networkDetail() { return QStringLiteral("请检查网络连接后刷新重试"); }
    static QString addressDetail() {
        return QStringLiteral("网页地址无法在这里打开，请稍后刷新重试");
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_detail;
};
