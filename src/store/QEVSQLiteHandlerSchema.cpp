// The tables of a user database, and the indexes and triggers of its hot queries: brought up to
// date at every opening.
#include "store/QEVSQLiteHandler.h"

#include "store/QEVSQLiteDatabase.h"

#include <optional>

namespace {

// Table definitions. They are stored in every user's file: a column is never renamed or removed,
// only "create table if not exists" runs, so files written by earlier versions keep working.
constexpr const char* kUserSchema[] = {
    // Class boards.
    "create table if not exists forum (forumId integer, forumName text, lastSpeaker integer, "
    "lastSpeakerName text, lastSpeakerAvatarURL text, lastContent text, backgroundImage text, "
    "role integer, userId integer)",
    "create table if not exists topic (topicId integer primary key, forumId integer, type integer, "
    "author integer, authorName text, authorURL text, content text, time real, title text, "
    "filetype integer, fileformat text, url text)",
    "create table if not exists comment (commentId integer primary key, topicId integer, "
    "author integer, authorName text, replyID integer, replier integer, replyName, content text, "
    "time real)",
    "create table if not exists image (topicId integer, thumbUrl text, imgUrl text primary key)",
    "create table if not exists topicNotice (forumId integer, topicId integer primary key, "
    "unRead integer default 1)",
    "create table if not exists commentNotice (commentId integer, commentAuthorId integer, "
    "commentAuthorName text, followerId integer, followerName text, followerAvatarURL text, "
    "forumId integer, topicId integer, topicWithGfx integer, topicContent text, "
    "replyId integer primary key, content text, date real, unRead integer default 1)",
    "create table if not exists tb_like (topicId integer, author integer, authorName text, "
    "time real, primary key (topicId, author))",
    // Account.
    "create table if not exists user (userId integer primary key, loginDate real, "
    "phoneNumber text default '', password text default '', userName text default '', "
    "province text default '', isSchoolMaster integer default 0, appAdIsOpen integer, "
    "appAdFrequence integer, exp integer default 0, level integer default 0, "
    "sex integer default 0, signature text default '', avatarURL text default '', "
    "birthday real default '', role integer default 0, childName text default '', "
    "childSex integer default 0, childClassInfo text default '', relation integer default 0, "
    "isAutoLogin integer default 0, splashURL text default '', expireTime real, "
    "vNet integer default 0, isDataAvailabe integer default 0)",
    "create table if not exists setting (userId integer primary key, "
    "notifySoundId integer default 0, notifyTime integer default 4294967295, "
    "fontSizeType integer default 1, isFilterConfirmMsg integer default 0, "
    "bAddFriendCheck integer default 0, bTeacherPhoneShow integer default 0, "
    "bSearchPhoneCheck integer default 0, isSpeakerMode integer default 1, "
    "isHiden integer default 0, isSyncFavorite integer default 0, "
    "notifyTimeUnsent integer default 0)",
    "create table if not exists teachInfo (leadClassName text default '', "
    "teachClassName text default '', subjectName text default '', schoolName text default '')",
    "create table if not exists parentInfo (classId integer primary key, "
    "className text default '')",
    // Chat.
    "create table if not exists message_table (message_id integer PRIMARY KEY, "
    "message_originate_id integer, message_sender_id integer, message_topic_id integer, "
    "message_content text, message_content_type integer, message_recive_time datetime, "
    "message_audio_len integer, message_reply_state integer, message_reply_content text)",
    "create table if not exists message_state_table (message_id integer, "
    "message_terminate_id integer, message_receiver_user_id integer, message_state integer)",
    // AUTOINCREMENT: the id of a deleted conversation is never given to a new one.
    "create table if not exists topic_table (topic_id integer PRIMARY KEY AUTOINCREMENT, "
    "topic_name text, "
    "topic_receiver_id integer, topic_receiver_type integer, topic_create_time datetime, "
    "topic_is_top integer default 0, topic_unread_count integer default 0, "
    "topic_last_message_time datetime)",
    "create table if not exists topic_receiver_table (topic_id integer, "
    "topic_receiver_uid integer)",
    "create table if not exists favorite_table (favorite_id integer PRIMARY KEY, "
    "author_id integer, author_name text, type integer, content text, time real, "
    "avatar_url text)",
    "create table if not exists message_sync_session_table (message_sync_session_index integer, "
    "message_sync_session_type integer, message_sync_session_topic_id integer)",
    "create table if not exists last_message_time (last_message_time datetime)",
    // The participants of each cloud-history session as the server listed them, so that a first
    // synchronisation cut short can go on after a restart.
    "create table if not exists message_sync_session_receiver_table "
    "(message_sync_session_index integer, message_sync_session_type integer, "
    "message_sync_session_receiver_id integer)",
    // The next session whose history page the first synchronisation still has to fetch; no row
    // once every page has arrived (or for sessions stored before this table existed).
    "create table if not exists message_sync_progress (next_session_index integer)",
    // How far back each cloud-history session's pages have reached: the next older page is asked
    // from there, whatever older messages of other sessions its conversation holds.
    "create table if not exists message_sync_session_oldest (message_sync_session_index integer, "
    "message_sync_session_type integer, message_sync_session_oldest_time datetime, "
    "primary key (message_sync_session_index, message_sync_session_type))",
    // The conversations each session's messages were filed into: a chat is paged back by every
    // session it holds messages of (a teacher's class messages with her own).
    "create table if not exists message_sync_session_topic (message_sync_session_index integer, "
    "message_sync_session_type integer, message_sync_session_topic_id integer, "
    "primary key (message_sync_session_topic_id, message_sync_session_index, "
    "message_sync_session_type))",
    // The sessions whose pages reached their first message: nothing older is asked of them.
    "create table if not exists message_sync_session_start (message_sync_session_index integer, "
    "message_sync_session_type integer, "
    "primary key (message_sync_session_index, message_sync_session_type))",
    // What the request of a message the user sent carried beyond its row, until the server
    // accepts it: a message sent again is the same request, which the server knows as a repeat.
    "create table if not exists message_send_table (message_id integer PRIMARY KEY, "
    "send_receiver_type integer, send_receiver_ids text, send_msgtype integer, "
    "send_session_type integer, send_media blob, send_client_id integer default 0)",
    // The keys of the account's journal entries the store took, with the message each became
    // (0 once it is deleted): an entry read again after a crash is not stored twice.
    "create table if not exists message_journal_key_table (journal_key blob PRIMARY KEY, "
    "message_id integer)",
    // The sessions whose newest page has not arrived yet: asked at every sign-in until it does.
    "create table if not exists message_sync_session_pending (message_sync_session_index integer, "
    "message_sync_session_type integer, "
    "primary key (message_sync_session_index, message_sync_session_type))",
    // The sessions whose last page brought fewer messages than asked: most likely at their start,
    // which the next page asked of them, bringing nothing older, makes sure of.
    "create table if not exists message_sync_session_short (message_sync_session_index integer, "
    "message_sync_session_type integer, "
    "primary key (message_sync_session_index, message_sync_session_type))",
    "create table if not exists tips_table (message_id integer PRIMARY KEY, "
    "message_originate_id integer, message_sender_id integer, message_content text, "
    "message_session_type integer, message_recive_time datetime, message_unread integer)",
    // Address book.
    "create table if not exists group_table (group_id integer primary key, group_name text, "
    "logic_delete integer default 0)",
    "create table if not exists group_member_table (group_id integer, group_member_id integer, "
    "logic_delete integer default 0)",
    "create table if not exists contact_table (contact_id integer, contact_server_id integer, "
    "contact_name text, contact_pinyin_name text, contact_sex integer, contact_aliass text, "
    "contact_friend_state integer, contact_preset integer, contact_verify text, "
    "contact_level integer, contact_phone_number text, contact_signature text, "
    "contact_student_birthday text, contact_avatar text, contact_type integer, "
    "contact_vnet integer, logic_delete integer default 0)",
    "create table if not exists class_table (class_id integer, class_name text, "
    "logic_delete integer default 0)",
    "create table if not exists class_member_table (class_id integer, class_member_id integer, "
    "logic_delete integer default 0)",
    "create table if not exists teacher_info_table (contact_id integer, teacher_honor text, "
    "teacher_class_info text, teacher_info_visible integer, logic_delete integer default 0)",
    "create table if not exists parent_info_table (contact_id integer, child_id integer, "
    "child_avatar text, child_name text, child_sex integer, child_birthday text, "
    "child_class_info text, child_info_visible integer, logic_delete integer default 0)",
    "create table if not exists pubaccount_info_table (contact_id integer, "
    "pubaccount_info_visible integer)",
    "create table if not exists school_table (school_id integer primary key default '', "
    "school_name text default '', logic_delete integer default 0)",
    "create table if not exists school_member_table (school_id integer, "
    "school_member_id integer, logic_delete integer default 0)",
    // Administrator notices and recipient tree.
    "create table if not exists master_school_table (school_id integer primary key default '', "
    "school_name text default '', logic_delete integer default 0)",
    "create table if not exists master_class_table (school_id integer default '', "
    "class_id integer primary key default '', class_name text default '', "
    "class_type integer default 0, logic_delete integer default 0)",
    "create table if not exists master_contact_table (class_id integer default '', "
    "contact_id integer primary key default '', contact_name text, contact_role integer, "
    "contact_avatar text, contact_pinyin_name text)",
    "create table if not exists master_message_table (id integer primary key, type integer, "
    "author integer, authorName text, authorURL text, content text, time real)",
    "create table if not exists master_received_message_table (id integer primary key, "
    "type integer, author integer, authorName text, authorURL text, content text, time real)",
    // A notice's pictures. Board topics keep theirs in `image`; notice and topic ids come from
    // different counters, so sharing that table would show one's pictures on the other.
    "create table if not exists master_image (messageId integer, thumbUrl text, imgUrl text, "
    "primary key (messageId, imgUrl))",
    // Photo answers.
    "create table if not exists MENLIO_search_image_table (image_search_id integer primary key, "
    "is_figured_out integer, cost_time integer, answer_html_content text, subject text, "
    "grade text, knowledge_point text, question_type text, image_url text, "
    "thumb_image_url text, abstract text, timestamp real)",
};

// Sets topic_last_message_time of the conversations with the listed ids from their messages.
#define LAST_MESSAGE_TIME_OF(ids)                                                                 \
    "update topic_table set topic_last_message_time = (select max(message_recive_time) from "    \
    "message_table where message_topic_id = topic_table.topic_id) where topic_id in (" ids ");"

// Indexes of the hot queries, and the triggers that keep stored summaries right. Plain indexes
// (not unique) so that files holding duplicate rows from earlier versions still open; created on
// every open so an older file gains them.
constexpr const char* kUserIndexes[] = {
    // A conversation's rows in their order (the row id closes every index); it takes the place
    // of the index on conversation and time alone that earlier versions made.
    "drop index if exists idx_message_topic_time",
    // It also holds every column but the content, so a page of messages is read from it alone
    // (and the start of a long text apart): it takes the place of the index on conversation,
    // time and server id alone that earlier versions made.
    "drop index if exists idx_message_topic_order",
    "create index if not exists idx_message_page on message_table "
    "(message_topic_id, message_recive_time, message_originate_id, message_id, "
    "message_sender_id, message_content_type, message_audio_len, message_reply_state, "
    "message_reply_content)",
    "create index if not exists idx_message_originate on message_table "
    "(message_originate_id, message_sender_id)",
    "create index if not exists idx_message_state_message on message_state_table "
    "(message_id)",
    "create index if not exists idx_message_state_terminate on message_state_table "
    "(message_terminate_id)",
    // The conversation list's order (pinned first, then by the newest message, or the creation
    // time when there is none, newest first; the id breaks ties): its first rows are read
    // without looking at the others.
    "create index if not exists idx_topic_list_order on topic_table (topic_is_top desc, "
    "coalesce(topic_last_message_time, topic_create_time) desc)",
    // topic_last_message_time is the time of the conversation's newest message: the file keeps
    // it so, whichever version of the client (or anything else) writes the messages. A new
    // message can only move it forward, so storing one looks at no other message.
    "create trigger if not exists trg_last_message_time_insert after insert on message_table "
    "begin update topic_table set topic_last_message_time = new.message_recive_time "
    "where topic_id = new.message_topic_id and (topic_last_message_time is null or "
    "topic_last_message_time < new.message_recive_time); end",
    "create trigger if not exists trg_last_message_time_update after update of "
    "message_recive_time, message_topic_id on message_table "
    "begin " LAST_MESSAGE_TIME_OF("old.message_topic_id, new.message_topic_id") " end",
    "create trigger if not exists trg_last_message_time_delete after delete on message_table "
    "begin " LAST_MESSAGE_TIME_OF("old.message_topic_id") " end",
    // Messages stored under an id before its conversation was.
    "create trigger if not exists trg_last_message_time_topic after insert on topic_table "
    "begin " LAST_MESSAGE_TIME_OF("new.topic_id") " end",
    // A deleted message takes what its send carried along, whichever way it is deleted; the key
    // of the journal entry it came from stays, naming no message.
    "create trigger if not exists trg_message_send_delete after delete on message_table "
    "begin delete from message_send_table where message_id = old.message_id; "
    "update message_journal_key_table set message_id = 0 where message_id = old.message_id; end",
    "create index if not exists idx_journal_key_message on message_journal_key_table "
    "(message_id)",
    // The unread total sums only the conversations with unread messages.
    "create index if not exists idx_topic_unread on topic_table (topic_receiver_type, "
    "topic_unread_count) where topic_unread_count != 0",
    "create index if not exists idx_topic_receiver_topic on topic_receiver_table (topic_id)",
    "create index if not exists idx_topic_receiver_uid on topic_receiver_table "
    "(topic_receiver_uid)",
    "create index if not exists idx_sync_session_topic on message_sync_session_table "
    "(message_sync_session_topic_id)",
    "create index if not exists idx_sync_session_position on message_sync_session_table "
    "(message_sync_session_index, message_sync_session_type)",
    "create index if not exists idx_sync_session_receiver on message_sync_session_receiver_table "
    "(message_sync_session_index, message_sync_session_type)",
    "create index if not exists idx_contact_id on contact_table (contact_id)",
    "create index if not exists idx_contact_server_id on contact_table (contact_server_id)",
    "create index if not exists idx_group_member on group_member_table "
    "(group_id, group_member_id)",
    "create index if not exists idx_group_member_user on group_member_table (group_member_id)",
    "create index if not exists idx_class_id on class_table (class_id)",
    "create index if not exists idx_class_member on class_member_table "
    "(class_id, class_member_id)",
    "create index if not exists idx_school_member on school_member_table "
    "(school_id, school_member_id)",
    "create index if not exists idx_teacher_info_contact on teacher_info_table (contact_id)",
    "create index if not exists idx_parent_info_contact on parent_info_table (contact_id)",
    "create index if not exists idx_pubaccount_info_contact on pubaccount_info_table "
    "(contact_id)",
    "create index if not exists idx_topic_forum on topic (forumId, topicId)",
    "create index if not exists idx_topic_author on topic (author, topicId)",
    "create index if not exists idx_comment_topic on comment (topicId, commentId)",
    "create index if not exists idx_image_topic on image (topicId)",
    "create index if not exists idx_master_message_time on master_message_table (time)",
    "create index if not exists idx_master_received_time on master_received_message_table (time)",
    "create index if not exists idx_topic_notice_forum on topicNotice (forumId)",
    "create index if not exists idx_comment_notice_date on commentNotice (date)",
    "create index if not exists idx_comment_notice_forum on commentNotice (forumId, unRead)",
    "create index if not exists idx_comment_notice_unread on commentNotice (unRead, date)",
    "create index if not exists idx_comment_notice_topic on commentNotice (topicId)",
    "create index if not exists idx_master_class_school on master_class_table (school_id)",
    "create index if not exists idx_master_contact_class on master_contact_table (class_id)",
    "create index if not exists idx_image_search_time on MENLIO_search_image_table (timestamp)",
};

#undef LAST_MESSAGE_TIME_OF

// Whether a file written by an earlier version has the column already; none when it cannot be
// read. Table and column are this file's own names.
std::optional<bool> hasColumn(QEVSQLiteDatabase& db, const char* table, const char* column)
{
    bool present = false;
    if (!db.select("select 1 from pragma_table_info(?) where name = ?",
                   [&](const QEVSQLiteDatabase::Row&) { present = true; },
                   QString::fromLatin1(table), QString::fromLatin1(column)))
        return std::nullopt;
    return present;
}

// Files written before conversations kept the time of their newest message gain the column,
// filled from the messages they hold.
bool addLastMessageTimes(QEVSQLiteDatabase& db)
{
    const std::optional<bool> present =
        hasColumn(db, "topic_table", "topic_last_message_time");
    if (!present)
        return false;
    if (*present)
        return true;
    return db.execute("alter table topic_table add column topic_last_message_time datetime")
           && db.execute("update topic_table set topic_last_message_time = (select "
                         "max(message_recive_time) from message_table where "
                         "message_topic_id = topic_table.topic_id)");
}

// Files written before the reminder period could wait for the service gain its mark, unset; and
// before a send kept the client id it first went out under, that id (their sends went out under
// their own ids).
bool addLaterColumns(QEVSQLiteDatabase& db)
{
    const std::optional<bool> notifyTimeUnsent = hasColumn(db, "setting", "notifyTimeUnsent");
    const std::optional<bool> sendClientId =
        hasColumn(db, "message_send_table", "send_client_id");
    if (!notifyTimeUnsent || !sendClientId)
        return false;
    return (*notifyTimeUnsent
            || db.execute("alter table setting add column notifyTimeUnsent integer default 0"))
        && (*sendClientId
            || db.execute(
                "alter table message_send_table add column send_client_id integer default 0"));
}

} // namespace

bool QEVSQLiteHandler::createTables()
{
    Transaction t(*this);
    for (const char* sql : kUserSchema) {
        if (!m_db->execute(sql))
            return false;
    }
    if (!addLastMessageTimes(*m_db) || !addLaterColumns(*m_db))
        return false;
    return t.commit();
}

bool QEVSQLiteHandler::createIndexes()
{
    Transaction t(*this);
    for (const char* sql : kUserIndexes) {
        if (!m_db->execute(sql))
            return false;
    }
    return t.commit();
}
