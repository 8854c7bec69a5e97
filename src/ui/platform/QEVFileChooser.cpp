/*
 * Lets the user pick a file, and builds a camera substitute on top of that. shared() gives the
 * chooser in use and creates the dialog version when none is set. takePicture() and recordVideo()
 * open that chooser with a matching filter and pass the outcome on, provided the context still
 * exists.
 */
#include "ui/platform/QEVFileChooser.h"
#include "ui/platform/QEVFilePickCamera.h"

#include "foundation/platform/QEVPhotoLibrary.h"
#include "foundation/platform/QEVPlatform.h"

#include <QFileDialog>
#include <QImageReader>
#include <QPointer>
#include <QWidget>

namespace {

class DialogFileChooser final : public QEVFileChooser {
public:
    void chooseFile(QWidget* parent, const QString& title, const QString& nameFilter,
        Completion done) override
    {
        const QString folder = QEVPlatform::photoLibrary()->rootPath();
        auto* dialog = new QFileDialog(parent, title, folder, nameFilter);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the answer arrives here later. Cancelling gives an empty
        // path, and value(0) does the same for an empty selection. The dialog deletes itself after
        // closing.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QString path = result == QDialog::Accepted
                ? dialog->selectedFiles().value(0)
                : QString();
            if (done)
                done(path);
        });
        dialog->open();
    }
};

// The static inside a function is created on first use and shared by the whole process. It stays
// null until shared() fills it, which is also how setting null brings the dialog back.
std::shared_ptr<QEVFileChooser>& current()
{
    static std::shared_ptr<QEVFileChooser> chooser;
    return chooser;
}

} // namespace

std::shared_ptr<QEVFileChooser> QEVFileChooser::shared()
{
    if (!current())
        current() = std::make_shared<DialogFileChooser>();
    return current();
}

void QEVFileChooser::setShared(std::shared_ptr<QEVFileChooser> chooser)
{
    current() = std::move(chooser);
}

QString QEVFileChooser::pictureNameFilter()
{
    return QStringLiteral("图片 (*.jpg *.jpeg *.png *.webp *.gif *.bmp)");
}

QString QEVFileChooser::videoNameFilter()
{
    return QStringLiteral("视频 (*.mp4 *.mov *.m4v *.3gp)");
}

void QEVFilePickCamera::takePicture(QObject* context, Completion done)
{
    // The QPointer turns null when the context is destroyed while the dialog is open, and the
    // answer is then dropped. A context that is not a widget gives a null parent, so the dialog
    // has no owner window.
    QPointer<QObject> target = context;
    auto* parent = qobject_cast<QWidget*>(context);
    QEVFileChooser::shared()->chooseFile(parent, QStringLiteral("拍照"),
        QEVFileChooser::pictureNameFilter(), [target, done](const QString& path) {
            if (!target || !done)
                return;
            // Cancelling gives nullopt, which callers can tell apart from the null picture of an
            // unreadable file.
            if (path.isEmpty()) {
                done(std::nullopt);
                return;
            }
            // A file that cannot be read comes back as a null picture, so the screen can say so.
            QImageReader reader(path);
            // Must be set before read(), so that a photo stored sideways with an orientation tag
            // comes out upright.
            reader.setAutoTransform(true);
            done(reader.read());
        });
}

void QEVFilePickCamera::recordVideo(QObject* context, int maximumDuration, VideoCompletion done)
{
    QPointer<QObject> target = context;
    auto* parent = qobject_cast<QWidget*>(context);
    QEVFileChooser::shared()->chooseFile(parent, QStringLiteral("摄像"),
        QEVFileChooser::videoNameFilter(), [target, done](const QString& path) {
            // Cancelling is passed on as an empty path.
            if (target && done)
                done(path);
        });
}
