#pragma once

#include <QByteArray>
#include <QString>

//! Names of recorded voices: "<seconds since 1970>.<ext>", moved on to the next free second when
//! a file of that name exists, so a voice already sent never has its file replaced.
class FLVoiceFiles {
public:
    FLVoiceFiles() = delete;

    //! Creates an empty file of the first free such name in `folder`; its path, or empty.
    static QString reserveFreeName(const QString& folder, double seconds, const char* extension);
    //! Writes `bytes` whole (or not at all) as a new file of the media folder; its path, or empty.
    static QString writeNewFile(const QByteArray& bytes, double seconds, const char* extension);
};
