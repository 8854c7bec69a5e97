// The webcam back end on a machine without a video input: it reports no camera, and so does the
// client's camera, whose screens then take their path for a device without one.
#include "ui/platform/QEVMultimediaCamera.h"

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

TEST(QEVMultimediaCameraTest, WithoutAVideoInputTheClientHasNoCamera)
{
    if (QEVMultimediaCamera::hasVideoInput())
        GTEST_SKIP() << "this machine has a video input";
    QEVMultimediaCamera camera;
    EXPECT_FALSE(camera.isCameraAvailable());
    EXPECT_FALSE(camera.hasTorch());
    EXPECT_FALSE(camera.isContinuousFocusSupported());
    // Starting builds nothing and a still fails later instead of hanging.
    QObject context;
    camera.start(&context, [](const QImage&) {});
    EXPECT_FALSE(camera.isRunning());
    int failures = 0;
    camera.takePicture(&context, [&failures](const std::optional<QImage>& picture) {
        failures += picture ? 0 : 1;
    });
    EXPECT_TRUE(QTest::qWaitFor([&failures] { return failures == 1; }, 2000));

    const std::shared_ptr<QEVCamera> client = QEVMultimediaCamera::createClientCamera();
    EXPECT_FALSE(client->isCameraAvailable());
    EXPECT_FALSE(client->hasPreview());
    EXPECT_FALSE(client->hasTorch());
}
