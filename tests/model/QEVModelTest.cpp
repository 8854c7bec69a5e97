#include "model/models/QEVModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

TEST(QEVModelTest, FailureReachesALiveObserverOnly)
{
    QEVModel model;
    QSignalSpy failed(&model, &QEVModel::modelFailed);
    model.failWith(3, QStringLiteral("含有敏感词"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).value<QEVModel*>(), &model);
    EXPECT_EQ(model.errorCode(), 3);
    EXPECT_EQ(model.errorMsg(), QStringLiteral("含有敏感词"));

    // An observer that went away is not called, and a model without one reports to nobody.
    int calls = 0;
    auto observer = std::make_unique<QObject>();
    QObject::connect(&model, &QEVModel::modelFailed, observer.get(), [&calls]() { ++calls; });
    observer.reset();
    model.notifyDelegateFaild();
    QEVModel lonely;
    lonely.notifyDelegateFaild();
    EXPECT_EQ(calls, 0);
}
