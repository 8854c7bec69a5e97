/*
 * Collects the text and pictures of a new topic in a two-section table, checks them and hands them
 * to a worker thread for encoding and sending. The picture list is shared with the preview screen,
 * which deletes from it directly; adding and deleting both reload the table, which builds the
 * picture row again from the list. The text row is built once and moved between cells. Sending
 * closes the screen at once, so whatever the user could still correct is checked before that. The
 * encoded record then goes back to the main thread, where it is passed to the forum requests or
 * the failure is announced.
 */
#include "screens/forum/QEVPostTopicViewController.h"

#include "connection/QEVForumRequests.h"
#include "connection/QEVMessageHandler.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/forum/QEVPostImagePreViewController.h"
#include "screens/media/QEVImagePickerController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThreadPool>

#include <cmath>

namespace {

// The WebP encoder's largest side.
constexpr int kMaxWebPSide = 16383;

void logEvent(const char* name)
{
    QEVPlatform::analytics()->event(QString::fromLatin1(name));
}

// The text row: the text view with its hint over it.
class TextRow : public QWidget {
public:
    // Takes over both widgets as children. The hint is raised last so that it lies over the text
    // view.
    TextRow(QPlainTextEdit* text, QLabel* hint)
        : m_text(text)
        , m_hint(hint)
    {
        text->setParent(this);
        hint->setParent(this);
        text->show();
        // A text put in before the row was made (a post the server did not take) hides it.
        hint->setVisible(text->toPlainText().isEmpty());
        hint->raise();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The text keeps 10 free on each side, so a row 300 wide gives it 280. Below 20 the width
        // stops at 0 instead of going negative.
        m_text->setGeometry(10, 0, std::max(0, width() - 20), height());
        m_hint->setGeometry(15, 6, 100, 20);
    }

private:
    QPlainTextEdit* m_text;
    QLabel* m_hint;
};

} // namespace

QEVPostTopicViewController::QEVPostTopicViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_images(std::make_shared<ImageList>())
{
}

QEVPostTopicViewController::~QEVPostTopicViewController() = default;

// A quarter of the width after 20 is set aside for spacing: 100 on a screen 420 wide.
qreal QEVPostTopicViewController::gridSize(qreal screenWidth)
{
    return (screenWidth - 20) * 0.25;
}

// One slot more than the pictures, for the add button, until the limit is reached and the button
// goes away. With no pictures there is still one slot.
int QEVPostTopicViewController::slotCount(int imageCount)
{
    return imageCount < kMaxImageCount ? imageCount + 1 : kMaxImageCount;
}

qreal QEVPostTopicViewController::pictureRowHeight(int imageCount, qreal screenWidth)
{
    // Rounds up, so a row that is only partly filled still counts whole.
    const int rows = (slotCount(imageCount) + kSlotsPerRow - 1) / kSlotsPerRow;
    // There is one spacing more than rows, since one lies above the first row, one below the last
    // and one between neighbours.
    return gridSize(screenWidth) * rows + (rows + 1) * kSlotSpacing;
}

// Slots run left to right and then down. Index 0 sits one spacing in from both edges, and index
// kSlotsPerRow starts the second row. The positions must agree with pictureRowHeight, or the last
// row is cut off.
QRectF QEVPostTopicViewController::slotFrame(int index, qreal screenWidth)
{
    const qreal g = gridSize(screenWidth);
    return QRectF(kSlotSpacing + (index % kSlotsPerRow) * (g + kSlotSpacing),
                  kSlotSpacing + (index / kSlotsPerRow) * (g + kSlotSpacing), g, g);
}

// Returns the message to show, or an empty string when the topic may go out. The trimmed text is
// handed back even with a refusal, and trimmed may be null if the caller does not need it.
QString QEVPostTopicViewController::sendRefusal(const QString& typed, int imageCount,
                                                QString* trimmed)
{
    const QString text = Utils::trim(typed);
    if (trimmed)
        *trimmed = text;
    // Pictures without text are enough, and so is text without pictures.
    if (text.isEmpty() && imageCount == 0)
        return QStringLiteral("写点什么吧");
    // The length is that of the trimmed text in UTF-16 units, so most emoji count as two. Exactly
    // kMaxTextLength still passes.
    if (text.size() > kMaxTextLength)
        return QStringLiteral("文本内容太长");
    return QString();
}

// Checks only what can be known without encoding: a side of 16383 passes, 16384 does not. The
// encoder may still fail, which buildPublishRecord handles.
bool QEVPostTopicViewController::isEncodable(const QImage& image)
{
    return !image.isNull() && image.width() <= kMaxWebPSide && image.height() <= kMaxWebPSide;
}

// Works only on its arguments and touches no screen, so send can run it on a worker thread. On
// false the record is left partly filled and must not be sent.
bool QEVPostTopicViewController::buildPublishRecord(qint64 forumId, const QString& text,
                                                    const ImageList& images,
                                                    QEVForumPublishTopicProtocol* record)
{
    record->text = text;
    record->type = 1;
    record->forumId = forumId;
    record->image.clear();
    record->imageSuffixs.clear();
    for (const QImage& image : images) {
        // A topic missing one of its pictures would say something else than the user wrote.
        const std::optional<QByteArray> webp =
            isEncodable(image) ? Utils::dataInWebPWithImage(image) : std::nullopt;
        if (!webp || webp->isEmpty())
            return false;
        // Both lists grow together, so the suffix at a position belongs to the picture at the same
        // position.
        record->image << *webp;
        record->imageSuffixs << QStringLiteral("webp");
    }
    return true;
}

void QEVPostTopicViewController::setPostBlock(std::function<void()> block)
{
    // An empty function is ignored and leaves an earlier block in place.
    if (block)
        m_block = std::move(block);
}

// Takes pictures in order until kMaxImageCount is reached and drops the rest without a message.
// The reload gives the picture row its new height and buttons.
void QEVPostTopicViewController::addImages(const ImageList& images)
{
    for (const QImage& image : images) {
        if (m_images->size() >= kMaxImageCount)
            break;
        m_images->append(image);
    }
    // Pictures may be added before the screen has loaded; the table then finds them in the list
    // when it is created.
    if (m_table)
        m_table->reloadData();
}

// Created on first use, so a caller can put text in before the table exists. It stays hidden until
// TextRow takes it in and shows it.
QPlainTextEdit* QEVPostTopicViewController::contentTextView()
{
    if (!m_contentTextView) {
        m_contentTextView = new QPlainTextEdit(this);
        m_contentTextView->hide();
        m_contentTextView->setFont(QEVAppStyle::systemFont(14));
        m_contentTextView->setFrameShape(QFrame::NoFrame);
        m_contentTextView->setStyleSheet(QStringLiteral("background: transparent;"));
        m_contentTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_contentTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Also runs when code sets the text, so the hint follows restored text as well as typing.
        connect(m_contentTextView, &QPlainTextEdit::textChanged, this, [this] {
            logEvent("event_forum_send_picture_input");
            placeHolderLabel()->setVisible(m_contentTextView->toPlainText().isEmpty());
        });
    }
    return m_contentTextView;
}

QLabel* QEVPostTopicViewController::placeHolderLabel()
{
    if (!m_placeHolderLabel) {
        m_placeHolderLabel = new QLabel(QStringLiteral("说点什么呢..."), this);
        m_placeHolderLabel->hide();
        m_placeHolderLabel->setFont(QEVAppStyle::systemFont(14));
        m_placeHolderLabel->setStyleSheet(
            QStringLiteral("color: rgb(170, 170, 170); background: transparent;"));
        // The hint lies over the text view, so clicks on it must fall through to set the cursor.
        m_placeHolderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return m_placeHolderLabel;
}

// Gives the buttons in the order of the pictures and leaves out entries that are null.
QList<QPushButton*> QEVPostTopicViewController::pictureButtons() const
{
    QList<QPushButton*> buttons;
    for (const auto& button : m_pictureButtons) {
        if (button)
            buttons << button;
    }
    return buttons;
}

QEVTableView* QEVPostTopicViewController::table()
{
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Grouped, this);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::SingleLine);
        m_table->setBackgroundColor(Qt::transparent);
        m_table->setGeometry(rect());
        m_table->show();
    }
    return m_table;
}

void QEVPostTopicViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Uses the member and not table(), so that an early resize does not create the table before
    // viewDidLoad.
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVPostTopicViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table();
}

void QEVPostTopicViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    contentTextView()->setFocus();
}

QEVBarButtonItem* QEVPostTopicViewController::leftBarButtonItem()
{
    return UtilsUI::buttonItemWithTitle(QStringLiteral("取消"), this, [this] { cancel(); });
}

QEVBarButtonItem* QEVPostTopicViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithTitle(QStringLiteral("发送"), this, [this] { send(); });
}

QEVTableViewCell* QEVPostTopicViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                    const QEVIndexPath& indexPath)
{
    auto* cell = new QEVTableViewCell();
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    // The picture row is built only for its own section, because makePictureRow also resets
    // m_pictureButtons and m_addButton.
    QWidget* row = indexPath.section == 0 ? nullptr : makePictureRow();
    if (indexPath.section == 0) {
        // The text row moves from cell to cell so that typing survives a reload.
        if (!m_textRow)
            m_textRow = new TextRow(contentTextView(), placeHolderLabel());
        row = m_textRow;
    }
    row->setParent(cell->contentView());
    row->setGeometry(cell->contentView()->rect());
    // Qt hides a widget when its parent changes, so the reused text row must be shown again after
    // each move.
    row->show();
    auto* layout = new QHBoxLayout(cell->contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    return cell;
}

// Builds the row from the current list and replaces the remembered buttons, so those from an
// earlier row are no longer handed out. The caller gives the row a parent.
QWidget* QEVPostTopicViewController::makePictureRow()
{
    auto* row = new QWidget();
    m_pictureButtons.clear();
    const qreal w = QEVWindow::screenSize().width();
    for (int i = 0; i < m_images->size(); ++i) {
        const QRect frame = slotFrame(i, w).toRect();
        auto* picture = new QLabel(row);
        const QImage& image = m_images->at(i);
        // Scales until the slot is covered and then cuts out the middle. A picture of 400 by 200
        // in a slot of 100 becomes 200 by 100, and the cut starts at x = 50.
        const QImage filled = image.scaled(frame.size(), Qt::KeepAspectRatioByExpanding,
                                           Qt::SmoothTransformation);
        picture->setPixmap(QPixmap::fromImage(
            filled.copy((filled.width() - frame.width()) / 2,
                        (filled.height() - frame.height()) / 2, frame.width(), frame.height())));
        picture->setGeometry(frame);
        // A transparent button of the same size takes the clicks. It is created after the label
        // and so lies above it.
        auto* button = new QPushButton(row);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        button->setGeometry(frame);
        // The captured index stays right because adding and deleting both reload the table and
        // make new buttons.
        connect(button, &QPushButton::clicked, this, [this, i] { previewImage(i); });
        m_pictureButtons << button;
    }
    // With a full grid no button follows, and the pointer must not keep the one from the previous
    // row.
    m_addButton = nullptr;
    if (m_images->size() < kMaxImageCount) {
        const QRect frame = slotFrame(int(m_images->size()), w).toRect();
        // The picture fills its slot at every width, as the chosen pictures beside it do.
        m_addButton = new QEVButton(row);
        m_addButton->setBackgroundImage(QEVImages::named(QStringLiteral("Class_post_photo_btn")));
        m_addButton->setBackgroundImage(
            QEVImages::named(QStringLiteral("Class_post_photo_btn_pressed")),
            QEVButton::State::Highlighted);
        m_addButton->setGeometry(frame);
        connect(m_addButton, &QPushButton::clicked, this, [this] { addPictures(); });
    }
    return row;
}

qreal QEVPostTopicViewController::heightForRowAtIndexPath(QEVTableView*,
                                                          const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0)
        return kTextRowHeight;
    // Must use the same picture count and screen width as makePictureRow, since the slots are
    // placed from those.
    return pictureRowHeight(int(m_images->size()), QEVWindow::screenSize().width());
}

void QEVPostTopicViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    contentTextView()->clearFocus();
}

void QEVPostTopicViewController::addPictures()
{
    logEvent("event_forum_send_picture_add");
    contentTextView()->clearFocus();
    const bool camera = QEVImagePickerController::isCameraAvailable();
    QStringList buttons;
    if (camera)
        buttons << QStringLiteral("拍照");
    buttons << QStringLiteral("手机相册");
    auto* sheet = new QEVActionSheet(QStringLiteral("选择图片"), QStringLiteral("取消"), QString(),
                                     buttons);
    sheet->setTag(camera ? 1001 : 1002);
    QPointer<QEVPostTopicViewController> self = this;
    sheet->showInView(this, [self, sheet, camera](int index) {
        if (!self || index == sheet->cancelButtonIndex())
            return;
        // The camera button shifts the others: with a camera, index 0 is the camera and 1 the
        // album, without one index 0 is the album. The picker gets 2 for the camera and 0 for the
        // album.
        self->openPicker(camera && index == 0 ? 2 : 0);
    });
}

void QEVPostTopicViewController::openPicker(int source)
{
    auto picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = source;
    // Only the room that is left is offered, and addImages keeps to the limit again when the
    // pictures arrive.
    picker->maxImageCount = kMaxImageCount - int(m_images->size());
    // The picker may finish after this screen is gone, so the block holds a guarded pointer.
    QPointer<QEVPostTopicViewController> self = this;
    picker->selectedFinishBlock = [self](const QList<QImage>& images) {
        if (self)
            self->addImages(images);
    };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), this);
}

void QEVPostTopicViewController::previewImage(int index)
{
    if (index < 0 || index >= m_images->size())
        return;
    auto* preview = new QEVPostImagePreViewController();
    // Hands over the list itself, not a copy, so a deletion in the preview already changes
    // m_images.
    preview->setImages(m_images);
    preview->setCurrentIndex(index);
    connect(preview, &QEVPostImagePreViewController::deleteImageWithIndex, this,
            &QEVPostTopicViewController::deleteImageWithIndex);
    if (QEVNavigationViewController* nav = navigationController())
        nav->pushViewController(preview, true);
}

// The index is ignored because the preview has taken the picture out of the shared list before it
// sends the signal. Removing it here as well would lose a second picture.
void QEVPostTopicViewController::deleteImageWithIndex(qint64)
{
    if (m_table)
        m_table->reloadData();
}

void QEVPostTopicViewController::close()
{
    contentTextView()->clearFocus();
    dismissViewController(true);
}

void QEVPostTopicViewController::cancel()
{
    logEvent("event_forum_send_picture_cancel");
    // The text is not trimmed here, so even a few spaces lead to the question, though send would
    // treat them as empty.
    if (contentTextView()->toPlainText().isEmpty() && m_images->isEmpty()) {
        close();
        return;
    }
    auto* alert = new QEVAlertView(QStringLiteral("取消发布内容？"), QString(),
                                   QStringLiteral("否"), {QStringLiteral("是")});
    alert->setTag(1009);
    QPointer<QEVPostTopicViewController> self = this;
    alert->showWithCompletion([self, alert](int index) {
        if (self && index != alert->cancelButtonIndex())
            self->close();
    });
}

// Each refusal returns before m_sent is set, so the user can correct the topic and try again. Once
// set, it stays set, and a second tap cannot send the topic twice.
void QEVPostTopicViewController::send()
{
    if (m_sent)
        return;
    logEvent("event_forum_send_picture_send");
    QString text;
    const QString refusal = sendRefusal(contentTextView()->toPlainText(), int(m_images->size()),
                                        &text);
    if (!refusal.isEmpty()) {
        UtilsUI::showAlert(refusal);
        return;
    }
    // Nothing is lost offline: the screen stays with what was written.
    if (!QEVMessageHandler::handler()->isConnected()) {
        UtilsUI::showFailedWithMessage(QStringLiteral("没有连接网络"));
        return;
    }
    // Checked while the screen is still open, because after close the user could no longer delete
    // the picture at fault.
    for (const QImage& image : *m_images) {
        if (!isEncodable(image)) {
            UtilsUI::showFailedWithMessage(QStringLiteral("有图片无法发送，请删除后再试"));
            return;
        }
    }

    m_sent = true;
    const qint64 forumId = m_forumId;
    // The worker gets its own list, so later changes to m_images cannot reach it. QList and QImage
    // share their data until written, which makes the copy cheap.
    const ImageList images = *m_images;
    // The job captures values and not the screen, which may be destroyed while the pictures are
    // still being encoded.
    QThreadPool::globalInstance()->start([forumId, text, images] {
        auto record = std::make_shared<QEVForumPublishTopicProtocol>();
        const bool built = buildPublishRecord(forumId, text, images, record.get());
        // Alerts, notifications and the request belong on the main thread, so the result is queued
        // to the application object, which outlives this screen.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [record, built] {
            if (!built) {
                UtilsUI::showFailedWithMessage(QStringLiteral("图片处理失败，话题未发送"));
                // The screen has already closed, so observers learn of the failure through this
                // notification. Nothing has been sent at this point.
                QEVNotificationCenter::defaultCenter()->post(
                    QString::fromLatin1(QEVNotifyPublicTopicFailed));
                return;
            }
            QEVMessageHandler::handler()->forumRequests().publicTopic(*record);
        }, Qt::QueuedConnection);
    });
    close();
    // Runs once the job has been handed over, not when the topic is published, so the block must
    // not take it as success.
    if (m_block)
        m_block();
}

// Null while the grid is full, since makePictureRow then creates no button. A reload replaces the
// button, so the pointer should not be kept.
QEVButton* QEVPostTopicViewController::addButton() const
{
    return m_addButton;
}
