#include "screens/message/QEVMessageViewController.h"

#include "model/handler/QEVMessageDataHandler.h"

QEVMessageViewController::QEVMessageViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("校园"));
}

void QEVMessageViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    // The first load of the conversations after a start or a sign-in: until then a received
    // message would not find its stored conversation and would start a second one.
    QEVMessageDataHandler::handler()->loadTopics();
}
