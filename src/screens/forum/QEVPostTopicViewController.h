#pragma once

#include "ui/QEVTableViewController.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>

class QEVForumPublishTopicProtocol;
class QLabel;
class QPlainTextEdit;
class QEVButton;
class QPushButton;

//! "写话题": a text of up to 512 characters and up to 9 pictures for a class board. Sending
//! checks the input, closes the screen and hands the topic to the connection once its pictures
//! are encoded on a worker thread; the board's topic model handles the reply.
class QEVPostTopicViewController : public QEVTableViewController {
    Q_OBJECT
public:
    using ImageList = QList<QImage>;
    static constexpr int kMaxImageCount = 9;
    //! Longest text, in UTF-16 units after trimming.
    static constexpr int kMaxTextLength = 512;
    static constexpr int kTextRowHeight = 90;
    static constexpr int kSlotSpacing = 4;
    static constexpr int kSlotsPerRow = 4;

    explicit QEVPostTopicViewController(QWidget* parent = nullptr);
    ~QEVPostTopicViewController() override;

    // Picture slots in a screen `screenWidth` wide.
    //! Side of a slot.
    static qreal gridSize(qreal screenWidth);
    //! Slots shown for `imageCount` pictures: one more (the add button) below the limit.
    static int slotCount(int imageCount);
    static qreal pictureRowHeight(int imageCount, qreal screenWidth);
    static QRectF slotFrame(int index, qreal screenWidth);

    //! Why a send cannot start, or an empty text when it can. `trimmed` gets the text to send.
    static QString sendRefusal(const QString& typed, int imageCount, QString* trimmed);
    //! The publish record: the trimmed text, type 1 and each picture as WebP. False, and
    //! nothing to send, when a picture cannot be encoded.
    static bool buildPublishRecord(qint64 forumId, const QString& text, const ImageList& images,
                                   QEVForumPublishTopicProtocol* record);
    //! A picture the WebP encoder cannot take (empty, or a side over its limit).
    static bool isEncodable(const QImage& image);

    qint64 forumId() const { return m_forumId; }
    void setForumId(qint64 forumId) { m_forumId = forumId; }
    //! Marks a post opened for an administrator notice; the screen itself posts the same way.
    bool isMasterTopic() const { return m_isMasterTopic; }
    void setIsMasterTopic(bool isMasterTopic) { m_isMasterTopic = isMasterTopic; }
    //! Runs once a send has started; an empty block is ignored.
    void setPostBlock(std::function<void()> block);
    //! The chosen pictures, shared with an open preview.
    const std::shared_ptr<ImageList>& images() const { return m_images; }
    void addImages(const ImageList& images);

    QPlainTextEdit* contentTextView();
    QLabel* placeHolderLabel();
    //! The pictures' buttons and the add button of the last built picture row.
    QList<QPushButton*> pictureButtons() const;
    QEVButton* addButton() const;

    //! The bar items' actions.
    void cancel();
    void send();
    //! The add button's action: the sheet of picture sources.
    void addPictures();
    //! Opens the preview at picture `index`.
    void previewImage(int index);
    //! The preview removed a picture.
    void deleteImageWithIndex(qint64 index);

    QEVBarButtonItem* leftBarButtonItem() override;
    QEVBarButtonItem* rightBarButtonItem() override;
    int numberOfSectionsInTableView(QEVTableView* tableView) override { return 2; }
    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 1; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;
    QEVTableView* table() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void close();
    void openPicker(int source);
    QWidget* makePictureRow();

    qint64 m_forumId = 0;
    bool m_isMasterTopic = false;
    std::shared_ptr<ImageList> m_images;
    std::function<void()> m_block;
    QPointer<QEVTableView> m_table;
    QPointer<QPlainTextEdit> m_contentTextView;
    QPointer<QLabel> m_placeHolderLabel;
    QPointer<QWidget> m_textRow;
    QList<QPointer<QPushButton>> m_pictureButtons;
    QPointer<QEVButton> m_addButton;
    //! The topic went out: a second tap on "发送" while the screen closes posts nothing more.
    bool m_sent = false;
};
