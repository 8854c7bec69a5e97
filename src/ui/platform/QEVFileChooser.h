#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

//! Asks the user for one existing file: the desktop's stand-in for the phone's system album
//! picker and, where there is no camera, for taking a picture or a video. Tests inject a
//! recording fake.
class QEVFileChooser {
public:
    //! The chosen file's path; empty when the user cancelled.
    using Completion = std::function<void(const QString& path)>;

    virtual ~QEVFileChooser() = default;
    //! Opens the chooser over `parent` for files matching `nameFilter` ("Pictures (*.jpg)");
    //! `done` is called once, later, on the main thread, unless `parent` is gone by then.
    virtual void chooseFile(QWidget* parent, const QString& title, const QString& nameFilter,
        Completion done) = 0;

    //! The chooser in use (a file dialog unless one was set).
    static std::shared_ptr<QEVFileChooser> shared();
    //! nullptr restores the file dialog.
    static void setShared(std::shared_ptr<QEVFileChooser> chooser);

    static QString pictureNameFilter();
    static QString videoNameFilter();
};
