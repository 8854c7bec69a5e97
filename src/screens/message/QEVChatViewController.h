#pragma once

#include "ui/QEVTableViewController.h"
#include "voice/FLAudioPlayer.h"
#include "voice/FLAudioRecorder.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <memory>

class QEVAddInputPadView;
class QEVChatMessageLayoutCache;
class QEVChatMessageView;
class QEVContactUser;
class QEVImageView;
class QEVInputBarView;
class QEVMessage;
class QEVReplyWait;
class QEVTopic;
class QEVVoiceStatusView;
class QDateTime;
struct QEVChatMessageLayout;
struct QEVChatMessageLayoutEnvironment;
struct QEVKeyboardInfo;

//! The chat of one conversation: the open conversation's loaded messages, oldest at the top, with
//! a time pill where time jumps, and under them the input area from which the user sends text,
//! pictures and voice. The screen keeps no messages: it brings its rows up to the conversation
//! model whenever the model announces a change, adding only new rows and laying out only new or
//! changed messages, and the table holds row widgets only while they show.
class QEVChatViewController : public QEVTableViewController,
                              public FLAudioRecorderDelegate,
                              public FLAudioPlayerDelegate {
    Q_OBJECT
public:
    //! What 删除 says when the store would not let the message go.
    static constexpr char kDeleteFailedText[] = "删除失败，请稍后再试";

    //! The chat of the conversation model's open conversation.
    explicit QEVChatViewController(QWidget* parent = nullptr);
    //! The one-to-one chat with a contact, which may not exist yet: it is made with the first
    //! message sent.
    explicit QEVChatViewController(std::shared_ptr<QEVContactUser> user, QWidget* parent = nullptr);
    ~QEVChatViewController() override;

    // ---- Rows
    //! One row per loaded message, in the order of the conversation model's messages.
    struct MessageItem {
        std::shared_ptr<QEVMessage> message;
        bool showTime = false;
        std::shared_ptr<const QEVChatMessageLayout> layout;
        qreal height = 0;
    };
    const QList<MessageItem>& messageItems() const { return m_messageItems; }
    //! -1 after scrollToTop, 1 after scrollToBottom, 0 before either.
    qint64 offsetType() const { return m_offsetType; }
    std::shared_ptr<QEVContactUser> contactUser() const { return m_contactUser; }
    //! How many rows were laid out anew by all rebuilds so far (the others came from memory).
    int layoutsMadeForTesting() const { return m_layoutsMade; }
    //! The row view of a visible row, else null.
    QEVChatMessageView* rowViewAt(int index);

    //! What bringing the rows up to the conversation model changed: rows put before and after
    //! the rows kept (some of those laid out anew), or every row made anew.
    struct ItemsChange {
        bool all = true;
        int prepended = 0;
        int appended = 0;
        QList<int> changed;
    };
    //! Brings the rows up to the conversation model's messages. New messages older or newer
    //! than the rows kept are added to them; a kept message whose content, length, reply or
    //! receiver states changed is laid out again. Anything else makes every row anew (the
    //! layouts of unchanged messages still come from memory).
    ItemsChange buildMessageItems();
    void reloadMessageItemForIndex(int index);
    void scrollToTop();
    void scrollToBottom();
    void refreshMessageNotify();
    void loadMoreMessageNotify(const QVariant& object);

    // ---- Sending
    //! Whether a message may be sent to the open conversation; makes the one-to-one
    //! conversation of the contact first when there is none.
    bool canSend();
    void checkTopicisCreateOrNot();
    //! False when the text went nowhere (refused by canSend): the input keeps it.
    bool sendMessageWithText(const QString& text);
    //! Encodes on the one picture encoder, so pictures are sent in the order they were given.
    void sendMessageWithImage(const QImage& image);
    void sendVoiceWithVoiceFileName(const QString& fileName, qint64 length);
    //! Sends a picture already encoded: its JPEG file in the media cache and its WebP bytes.
    void sendEncodedPicture(const QString& path, const QByteArray& webp);
    //! The pad's 相册 (several pictures from the albums) and 拍照 (one from the camera): each
    //! picked picture is sent on its own, in the order picked.
    void goPhotoLibrary();
    void goCapture();

    // ---- Message menu (acts on the message whose menu was opened last)
    void showMessageMenu(QEVChatMessageView* row, QWidget* bubble, qint64 style);
    std::shared_ptr<QEVMessage> currentMessage() const { return m_currentMessage.lock(); }
    void goCopy();
    void goDelete();
    void goFavorite();
    void goChagePlayMode();

    // ---- Input modes (ChatEditType)
    qint64 editType() const { return m_editType; }
    void setEditType(qint64 editType);
    void toggleLeft();
    void toggleRight();
    void shrinkInputPad();

    // ---- Hold-to-talk
    void buttonEventDown();
    void buttonEventUp();
    void buttonEventLeave();
    void buttonEventLeaveUp();
    void buttonEventDragInside();
    void doPlay();
    void doStopPlay();
    void doCancel();
    void doSend();
    QString voiceFileName() const { return m_voiceFileName; }
    qint32 voiceLength() const { return m_voiceLength; }

    void clickChatDetail();

    QEVTableView* table() override;
    //! The input area: the input bar over the 216-point area of the pad.
    QWidget* footerView() override;
    QEVInputBarView* inputBarView();
    QEVAddInputPadView* otherInputPad();
    QEVVoiceStatusView* voiceStatusView();

    // FLAudioRecorderDelegate
    void didStartRecord() override;
    void didRecordFailedWithError(qint64 code) override;
    void didRecordingWithMeters(float level) override;
    void didRecordingWithLength(qint64 seconds) override;
    void didRecordFinishedWithFilePath(const QString& path, qint64 length) override;
    void didCancelRecord() override;
    // FLAudioPlayerDelegate
    void didStartPlay() override;
    void didStopPlay() override;
    void didFailPlay(Failure failure) override;
    void didPlayingWithLength(qint64 seconds) override;

    // Table
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal estimatedHeightForRowAtIndexPath(QEVTableView* tableView,
                                           const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;
    void scrollViewDidEndDragging(QEVScrollView* scrollView, bool decelerate) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    QEVBarButtonItem* rightBarButtonItem() override;
    void goBack() override;
    void didStartRefresh() override;
    void refreshCompleted() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    //! Hands a printable key to the text field, focusing it, while the chat shows in Text mode
    //! and the field is not focused; false when the key is not for it.
    bool typeIntoField(QKeyEvent* event);
    void commonInit();
    std::shared_ptr<QEVTopic> openTopic() const;
    std::shared_ptr<QEVMessage> messageOfRow(const QEVChatMessageView* row) const;
    void connectRow(QEVChatMessageView* row);
    void didRelayoutMessage(QEVChatMessageView* row);
    //! The rows shown ask again for pictures that failed for want of a connection.
    void retryShownPictures();
    void didReSendMessage(QEVChatMessageView* row);
    void didGoUserPage(qint64 userId);
    void didClickdNewsURL(const QVariantMap& article);
    void didclickedWithHttp(const QString& url);
    void didclickedWithTel(const QString& number);
    void didClicekWithImageView(QEVChatMessageView* row, QEVImageView* imageView);
    void pushScreen(QEVViewController* screen);
    //! True when the message is stored, or held until the store takes it.
    bool sendComposed(const std::shared_ptr<QEVMessage>& message);
    void pickPictures(int sourceType);

    void updateView(bool deleted);
    void updateChatViewTitle();
    QString groupTitle() const;
    bool checkContactIsExistWithTopic(const std::shared_ptr<QEVTopic>& topic) const;
    void handlePersonalChat();
    void addFavoriteNotify(const QVariant& object);
    void errorSensitiveWordNotify(const QVariant& object);

    void showKeyboardNotify(const QEVKeyboardInfo& info);
    void hideKeyboardNotify(const QEVKeyboardInfo& info);
    void textViewWillChangeHeight(qreal height);
    void textViewReturn();
    void startRecording();
    void showDeniedAlert();
    //! "无法录音" for a recording that did not start or was lost on the way.
    void showRecordFailedAlert();
    //! Moves the input area and the table, then scrolls; animated unless msec is 0.
    void moveInput(qreal inputTop, qreal tableHeight, qreal contentOffsetY, int msec,
                   bool offsetAfter);
    void placeAtRest();
    qreal contentHeight();

    //! What a row's layout read of its message.
    struct LayoutInputs {
        QString content;
        qint32 length = 0;
        qint64 reply = 0;
        QString replyContent;
        QList<qint64> states;
        //! Whether the message still holds these inputs.
        bool sameAs(const QEVMessage& message) const;
    };
    static LayoutInputs layoutInputs(const QEVMessage& message);
    //! The row of messages[index], its layout from memory unless `relayout`.
    MessageItem makeItem(const QList<std::shared_ptr<QEVMessage>>& messages, qsizetype index,
                         const QDateTime& now, bool isMulTopic,
                         const QEVChatMessageLayoutEnvironment& environment, bool relayout);
    //! Shows a change of the rows: only added and changed rows are asked of the table.
    void applyItemsChange(const ItemsChange& change);
    //! The row at `index`, laid out again first when the window's width changed since: rows
    //! are laid out for a new width only as the table shows them.
    const MessageItem& itemAtCurrentWidth(int index);

    QList<MessageItem> m_messageItems;
    //! Beside each row, what its layout was made from, to tell a changed message.
    QList<LayoutInputs> m_itemInputs;
    //! What every row was laid out for: the conversation and the text settings.
    const QEVTopic* m_itemsTopic = nullptr;
    bool m_itemsMulTopic = false;
    std::unique_ptr<QEVChatMessageLayoutEnvironment> m_itemsEnvironment;
    std::unique_ptr<QEVChatMessageLayoutCache> m_layoutCache;
    int m_layoutsMade = 0;
    qint64 m_offsetType = 0;
    std::weak_ptr<QEVMessage> m_currentMessage;
    std::shared_ptr<QEVContactUser> m_contactUser;
    qint64 m_editType = 1;
    QString m_voiceFileName;
    qint32 m_voiceLength = 0;
    bool m_keyboardUp = false;
    //! The conversation changed while a finger dragged the table: its newest message is scrolled
    //! to when the finger lifts.
    bool m_newestAfterDrag = false;

    //! The last "收藏" sent from the message menu, until the service answers it.
    QEVReplyWait* m_favoriteWait = nullptr;
    QPointer<QEVTableView> m_table;
    QPointer<QWidget> m_footerView;
    QPointer<QEVInputBarView> m_inputBarView;
    QPointer<QEVAddInputPadView> m_otherInputPad;
    QPointer<QEVVoiceStatusView> m_voiceStatusView;
};
