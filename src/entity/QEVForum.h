#pragma once

#include <QString>

//! One class board ("班级圈"), one per class.
struct QEVForum {
    qint64 forumId = 0;
    QString forumName;
    qint64 lastSpeaker = 0;
    QString lastSpeakerName;
    QString lastSpeakerAvatarURL;
    QString lastContent;
    QString backgroundImage;
    //! ForumRole of the signed-in user on this board.
    qint32 role = 0;
    //! Selection mark of the share-to-board picker; never stored.
    bool isChecked = false;
};

//! Values of QEVForum::role; sent by the server, do not renumber.
enum class ForumRole : qint32 {
    Member = 1,
    Manager = 2,
};
