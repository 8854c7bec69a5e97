#pragma once

#include "ui/platform/QEVFileChooser.h"

#include <QStringList>

#include <vector>

//! A file chooser that keeps each request until the test ends it with a path.
class RecordingFileChooser final : public QEVFileChooser {
public:
    void chooseFile(QWidget*, const QString& title, const QString&, Completion done) override
    {
        titles << title;
        pending.push_back(std::move(done));
    }
    //! Ends the oldest request with the path.
    bool finish(const QString& path)
    {
        if (pending.empty())
            return false;
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(path);
        return true;
    }
    QStringList titles;
    std::vector<Completion> pending;
};
