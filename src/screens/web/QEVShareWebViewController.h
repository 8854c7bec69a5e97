#pragma once

#include "screens/web/QEVWebViewController.h"

//! The in-app browser on a page that may be shared to a class board under a title.
class QEVShareWebViewController : public QEVWebViewController {
    Q_OBJECT
public:
    QEVShareWebViewController(const QString& urlString, const QString& shareTitle,
                              QWidget* parent = nullptr)
        : QEVWebViewController(urlString, parent)
        , m_shareTitle(shareTitle)
    {
    }

    QString shareTitle() const { return m_shareTitle; }

private:
    QString m_shareTitle;
};
