#pragma once

// Names of the notifications posted on QEVNotificationCenter. Each constant is its own name.

inline constexpr char NetworkReachabilityChangedNotification[] = "NetworkReachabilityChangedNotification";
inline constexpr char QEVAddFavoriteFaildNotification[] = "QEVAddFavoriteFaildNotification";
inline constexpr char QEVAddFavoriteNotification[] = "QEVAddFavoriteNotification";
inline constexpr char QEVChatMessageLoadMoreNotify[] = "QEVChatMessageLoadMoreNotify";
inline constexpr char QEVChatMessageRefreshNotify[] = "QEVChatMessageRefreshNotify";
inline constexpr char QEVClassAddContactFaildNotify[] = "QEVClassAddContactFaildNotify";
inline constexpr char QEVClassAddContactSucessNotify[] = "QEVClassAddContactSucessNotify";
inline constexpr char QEVClassConfirmAddContactFaildNotify[] = "QEVClassConfirmAddContactFaildNotify";
inline constexpr char QEVClassConfirmAddContactSucessNotify[] = "QEVClassConfirmAddContactSucessNotify";
inline constexpr char QEVDelFavoriteFaildNotification[] = "QEVDelFavoriteFaildNotification";
inline constexpr char QEVDelFavoriteNotification[] = "QEVDelFavoriteNotification";
inline constexpr char QEVDidManualSynContactFaildNotification[] = "QEVDidManualSynContactFaildNotification";
inline constexpr char QEVDidManualSynContactFinishNotification[] = "QEVDidManualSynContactFinishNotification";
inline constexpr char QEVDidPushAppMessageNotification[] = "QEVDidPushAppMessageNotification";
inline constexpr char QEVErrorSensitiveWordNotify[] = "QEVErrorSensitiveWordNotify";
inline constexpr char QEVForumPublishCommentSensitiveWordNotify[] = "QEVForumPublishCommentSensitiveWordNotify";
inline constexpr char QEVForumPublishTopicSensitiveWordNotify[] = "QEVForumPublishTopicSensitiveWordNotify";
inline constexpr char QEVGetFavoriteListFaildNotification[] = "QEVGetFavoriteListFaildNotification";
inline constexpr char QEVGetFavoriteListNotification[] = "QEVGetFavoriteListNotification";
inline constexpr char QEVMasterContactErrorNotify[] = "QEVMasterContactErrorNotify";
inline constexpr char QEVMasterContactNotify[] = "QEVMasterContactNotify";
inline constexpr char QEVMasterNoticeListErrorNotify[] = "QEVMasterNoticeListErrorNotify";
inline constexpr char QEVMasterNoticeListNotify[] = "QEVMasterNoticeListNotify";
inline constexpr char QEVNoticeMessagePushedErrorNotify[] = "QEVNoticeMessagePushedErrorNotify";
inline constexpr char QEVNoticeMessagePushedNotify[] = "QEVNoticeMessagePushedNotify";
inline constexpr char QEVNoticeSendedMessageErrorNotify[] = "QEVNoticeSendedMessageErrorNotify";
inline constexpr char QEVNoticeSendedMessageNotify[] = "QEVNoticeSendedMessageNotify";
inline constexpr char QEVNotificatonPageMoreEvent[] = "QEVNotificatonPageMoreEvent";
inline constexpr char QEVNotifyClearApplyFriends[] = "QEVNotifyClearApplyFriends";
inline constexpr char QEVNotifyContactUpdate[] = "QEVNotifyContactUpdate";
inline constexpr char QEVNotifyCourseTableSearchErrorNotify[] = "QEVNotifyCourseTableSearchErrorNotify";
inline constexpr char QEVNotifyCourseTableSearchNotify[] = "QEVNotifyCourseTableSearchNotify";
inline constexpr char QEVNotifyCourseTableUpdateErrorNotify[] = "QEVNotifyCourseTableUpdateErrorNotify";
inline constexpr char QEVNotifyCourseTableUpdateNotify[] = "QEVNotifyCourseTableUpdateNotify";
inline constexpr char QEVNotifyDeleteComment[] = "QEVNotifyDeleteComment";
inline constexpr char QEVNotifyDeleteContact[] = "QEVNotifyDeleteContact";
inline constexpr char QEVNotifyDeleteGroup[] = "QEVNotifyDeleteGroup";
inline constexpr char QEVNotifyDeleteLike[] = "QEVNotifyDeleteLike";
inline constexpr char QEVNotifyDeleteTopic[] = "QEVNotifyDeleteTopic";
inline constexpr char QEVNotifyForumBrowse[] = "QEVNotifyForumBrowse";
inline constexpr char QEVNotifyForumList[] = "QEVNotifyForumList";
inline constexpr char QEVNotifyGetHomePageTopicCount[] = "QEVNotifyGetHomePageTopicCount";
inline constexpr char QEVNotifyGetTopic[] = "QEVNotifyGetTopic";
inline constexpr char QEVNotifyGetUserInfo[] = "QEVNotifyGetUserInfo";
inline constexpr char QEVNotifyLoginFailed[] = "QEVNotifyLoginFailed";
inline constexpr char QEVNotifyLogout[] = "QEVNotifyLogout";
inline constexpr char QEVNotifyMessageMassStatusFaild[] = "QEVNotifyMessageMassStatusFaild";
inline constexpr char QEVNotifyMessageMassStatusSucess[] = "QEVNotifyMessageMassStatusSucess";
inline constexpr char QEVNotifyMessageReplied[] = "QEVNotifyMessageReplied";
inline constexpr char QEVNotifyMessageUpdate[] = "QEVNotifyMessageUpdate";
inline constexpr char QEVNotifyModifyContactAlias[] = "QEVNotifyModifyContactAlias";
// A refused remark change (object: the ticket of the request it answers, a quint64); the
// connection shows the server's text itself.
inline constexpr char QEVNotifyModifyContactAliasFailed[] = "QEVNotifyModifyContactAliasFailed";
inline constexpr char QEVNotifyModifyTopicTitle[] = "QEVNotifyModifyTopicTitle";
inline constexpr char QEVNotifyNoticeComment[] = "QEVNotifyNoticeComment";
inline constexpr char QEVNotifyNoticeTopic[] = "QEVNotifyNoticeTopic";
inline constexpr char QEVNotifyPrivacy[] = "QEVNotifyPrivacy";
inline constexpr char QEVNotifyPublicComment[] = "QEVNotifyPublicComment";
inline constexpr char QEVNotifyPublicLike[] = "QEVNotifyPublicLike";
inline constexpr char QEVNotifyPublicTopic[] = "QEVNotifyPublicTopic";
//! A new topic was refused or could not be sent; the object is the text shown, when any.
inline constexpr char QEVNotifyPublicTopicFailed[] = "QEVNotifyPublicTopicFailed";
inline constexpr char QEVNotifyQEVSafflowerCount[] = "QEVNotifyQEVSafflowerCount";
inline constexpr char QEVNotifyQEVSafflowerRecords[] = "QEVNotifyQEVSafflowerRecords";
inline constexpr char QEVNotifySearchContactResult[] = "QEVNotifySearchContactResult";
inline constexpr char QEVNotifySendMessageStatusChanged[] = "QEVNotifySendMessageStatusChanged";
inline constexpr char QEVNotifySocketConnectStatusChange[] = "QEVNotifySocketConnectStatusChange";
inline constexpr char QEVNotifySynHistoryMessage[] = "QEVNotifySynHistoryMessage";
inline constexpr char QEVNotifySynHistoryMessageFaild[] = "QEVNotifySynHistoryMessageFaild";
inline constexpr char QEVNotifyUserActive[] = "QEVNotifyUserActive";
inline constexpr char QEVNotifyUserInfoHasUpdated[] = "QEVNotifyUserInfoHasUpdated";
inline constexpr char QEVNotifyUserPageBrowse[] = "QEVNotifyUserPageBrowse";
inline constexpr char QEVNotifyUserPageBrowseFailed[] = "QEVNotifyUserPageBrowseFailed";
inline constexpr char QEVSendMastrMessageSensitiveWordNotify[] = "QEVSendMastrMessageSensitiveWordNotify";
inline constexpr char QEVSendNoticeMessageErrorNotify[] = "QEVSendNoticeMessageErrorNotify";
inline constexpr char QEVSendNoticeMessageNotify[] = "QEVSendNoticeMessageNotify";
inline constexpr char QEVTimeLabelAutoRefreshNotification[] = "QEVTimeLabelAutoRefreshNotification";
inline constexpr char QEVTipsReciveNotification[] = "QEVTipsReciveNotification";
// A sent tip refused for a banned word: "<local tip id>:<banned words>". Chat refusals keep
// QEVErrorSensitiveWordNotify, since the two number their local ids apart.
inline constexpr char QEVTipsSensitiveWordNotify[] = "QEVTipsSensitiveWordNotify";
inline constexpr char QEVUserActiveFaildNotifaction[] = "QEVUserActiveFaildNotifaction";
inline constexpr char QEVUserVnetErrorNotify[] = "QEVUserVnetErrorNotify";
inline constexpr char QEVUserVnetSuccessNotify[] = "QEVUserVnetSuccessNotify";
// The connection asks the shell for what the core cannot show: the upgrade offer (object: the
// decoded version check), an account alert text (signed in elsewhere), and a waiting partner-app
// request.
inline constexpr char QEVNotifyClientUpgrade[] = "QEVNotifyClientUpgrade";
inline constexpr char QEVNotifyAccountAlert[] = "QEVNotifyAccountAlert";
// What keeps the store from keeping messages, in the app's words (object: the text), or that it
// is over (an empty text): the shell shows the words until then.
inline constexpr char QEVNotifyStoreAlert[] = "QEVNotifyStoreAlert";
// The store takes writes again after another program held it: what waits for it is tried now.
inline constexpr char QEVNotifyStoreBack[] = "QEVNotifyStoreBack";
inline constexpr char QEVNotifyHandleQPHRequest[] = "QEVNotifyHandleQPHRequest";
inline constexpr char QEVNotifyUserInfoUpdate1[] = "QEVNotifyUserInfoUpdate1";
inline constexpr char QEVNotifyUserInfoUpdate2[] = "QEVNotifyUserInfoUpdate2";
inline constexpr char QEVNotifyUserInfoUpdate3[] = "QEVNotifyUserInfoUpdate3";
inline constexpr char QEVNotifyUserInfoUpdate4[] = "QEVNotifyUserInfoUpdate4";
inline constexpr char QEVNotifyUserInfoUpdate5[] = "QEVNotifyUserInfoUpdate5";
// A refused profile change (object: the server's text); a refused red-flower page likewise.
inline constexpr char QEVNotifyUserInfoUpdateFailed[] = "QEVNotifyUserInfoUpdateFailed";
inline constexpr char QEVNotifyQEVSafflowerRecordsFailed[] = "QEVNotifyQEVSafflowerRecordsFailed";
// A request's reply will not come: the connection ended before it, or gave it up as overdue
// (object: the QEVClaimedReply with the request's ticket, the connection's result and text).
inline constexpr char QEVNotifyRequestFailed[] = "QEVNotifyRequestFailed";
// The server refused a request whose reply has no failure of its own to announce (object: the
// QEVClaimedReply with the request's ticket, the result and the server's text, which the
// connection has shown).
inline constexpr char QEVNotifyRequestRefused[] = "QEVNotifyRequestRefused";
// A conversation was saved as a group of the address book (object: the request's ticket).
inline constexpr char QEVNotifyQuickGroupCreated[] = "QEVNotifyQuickGroupCreated";
// Class-board replies a requester waits for are also announced when they fail (object: the
// QEVClaimedReply with the server's text, or the connection's when it ended first); covers are
// announced either way.
inline constexpr char QEVNotifyForumBrowseFailed[] = "QEVNotifyForumBrowseFailed";
inline constexpr char QEVNotifyGetTopicFailed[] = "QEVNotifyGetTopicFailed";
inline constexpr char QEVNotifyPublicCommentFailed[] = "QEVNotifyPublicCommentFailed";
inline constexpr char QEVNotifyDeleteTopicFailed[] = "QEVNotifyDeleteTopicFailed";
inline constexpr char QEVNotifyDeleteCommentFailed[] = "QEVNotifyDeleteCommentFailed";
inline constexpr char QEVNotifyPublicLikeFailed[] = "QEVNotifyPublicLikeFailed";
inline constexpr char QEVNotifyDeleteLikeFailed[] = "QEVNotifyDeleteLikeFailed";
inline constexpr char QEVNotifyChangeForumBgImage[] = "QEVNotifyChangeForumBgImage";
inline constexpr char QEVNotifyChangeForumBgImageFailed[] = "QEVNotifyChangeForumBgImageFailed";
inline constexpr char QEVNotifyChangeHomePageBgImage[] = "QEVNotifyChangeHomePageBgImage";
inline constexpr char QEVNotifyChangeHomePageBgImageFailed[] = "QEVNotifyChangeHomePageBgImageFailed";
// WeChat's answer to a payment (object: the QEVWeChatResponse).
inline constexpr char QEVWXPayStateNotify[] = "QEVWXPayStateNotify";
