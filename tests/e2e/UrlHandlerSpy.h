#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace falen::test {

//! A desktop URL handler (QDesktopServices::setUrlHandler) that keeps what it is handed.
class UrlHandlerSpy : public QObject {
    Q_OBJECT
public:
    QList<QUrl> handled;

public Q_SLOTS:
    void handle(const QUrl& url) { handled << url; }
};

} // namespace falen::test
