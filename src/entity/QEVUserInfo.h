#pragma once

#include <QString>

//! A user's public profile: id, name, avatar and the cover of their board home page.
struct QEVUserInfo {
    qint64 userId = 0;
    QString userName;
    QString avatarURL;
    QString homepageBackgroundURL;
};
