/*
 * Composes the share of one web link: the user types a comment, picks class boards in a pushed
 * picker and sends everything to the server. A table supplies the layout, with the comment box and
 * link card in its header, the board summary in its single row and the send button in its footer.
 * The getters build the widgets on first use, and these parts then adopt them. A choice of boards
 * is kept twice, as joined ids for sending and as summary text for display, so both must change
 * together. A successful reply empties the comment but keeps the boards.
 */
#include "screens/web/QEVShareViewController.h"

#include "entity/QEVForum.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "network/QEVHttpEngine.h"
#include "screens/web/QEVShareClassViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVTableViewCell.h"
#include "ui/UtilsUI.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// Colours the summary text and, through name(), the send button's style sheet, where it reads
// #1787ff.
const QColor kBlue = QColor::fromRgbF(0.09f, 0.53f, 1.0f);
const QColor kCardGrey = QColor::fromRgbF(0.87f, 0.87f, 0.87f);
// Shown until the text first changes; whenever the box becomes empty again, kEmptiedHint takes its
// place.
constexpr char kFirstHint[] = "说点什么";
constexpr char kEmptiedHint[] = "说点什么...";
constexpr int kSelectRowHeight = 44;

// The label is fixed at side by side and the pixmap is scaled to fill it, so the image's own size
// does not matter.
QLabel* makeIcon(QWidget* parent, const QString& name, int side)
{
    auto* icon = new QLabel(parent);
    icon->setFixedSize(side, side);
    icon->setScaledContents(true);
    icon->setPixmap(QEVImages::named(name));
    return icon;
}

// The header: the comment box with its hint, and the link card at the bottom.
class ShareHeader : public QWidget {
public:
    // Stores the three widgets without adopting them. makeHeader() makes them children of this
    // header afterwards, and the coordinates in resizeEvent() rely on that.
    ShareHeader(QWidget* parent, QPlainTextEdit* textView, QLabel* hint, QWidget* card)
        : QWidget(parent)
        , m_textView(textView)
        , m_hint(hint)
        , m_card(card)
    {
        resize(parent->width(), QEVShareViewController::kHeaderHeight);
    }

protected:
    // With a height of 230 the box covers y 10 to 160 and the card y 170 to 220. The box's height
    // is fixed while the card hangs from the bottom, so a header lower than 220 would make them
    // overlap.
    void resizeEvent(QResizeEvent*) override
    {
        const int w = width();
        m_textView->setGeometry(10, 10, w - 20, 150);
        m_hint->setGeometry(15, 15, 100, 20);
        m_card->setGeometry(10, height() - 10 - 50, w - 20, 50);
    }

private:
    QPlainTextEdit* m_textView;
    QLabel* m_hint;
    QWidget* m_card;
};

// The link card: the kind's icon and the link's title.
class LinkCard : public QWidget {
public:
    LinkCard(QWidget* parent, const QString& iconName, const QString& title)
        : QWidget(parent)
    {
        // Without this flag the grey set in the palette would not be painted behind the card's
        // children.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, kCardGrey);
        setPalette(palette);
        m_icon = makeIcon(this, iconName, 40);
        m_title = UtilsUI::labelWith(this, QEVAppStyle::boldSystemFont(15), Qt::black);
        m_title->setWordWrap(true);
        m_title->setText(title);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // At the card's height of 50 the icon sits at y 5 and the title is 30 high. The title
        // starts at 60, 10 past the icon's right edge, and ends 10 short of the card's.
        m_icon->move(10, (height() - 40) / 2);
        m_title->setGeometry(60, 10, width() - 70, height() - 20);
    }

private:
    QLabel* m_icon;
    QLabel* m_title;
};

// The board row's content: icon, "选择班级", the summary and the arrow.
class SelectClassView : public QWidget {
public:
    // Takes the screen's own summary label rather than making one, so updateSelectedLabel() can
    // change the text without knowing this view. The view has no parent until a SelectClassCell
    // adopts it.
    SelectClassView(QLabel* summary)
    {
        m_icon = makeIcon(this, QStringLiteral("ShareSelectClass"), 30);
        m_title = UtilsUI::labelWith(this, QEVAppStyle::boldSystemFont(14), Qt::gray);
        m_title->setText(QStringLiteral("选择班级"));
        m_arrow = makeIcon(this, QStringLiteral("ContactCellUnfold"), 24);
        m_summary = summary;
        m_summary->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int h = height();
        m_icon->move(10, (h - 30) / 2);
        m_title->setGeometry(50, (h - 30) / 2, 80, 30);
        const int arrowX = width() - 5 - 24;
        m_arrow->move(arrowX, (h - 24) / 2);
        // The summary fills the space between the title and the arrow: at a width of 320 the arrow
        // is at 291 and the summary gets 291 - 8 - 140 = 143. Below a width of 177 the result
        // would be negative, hence the clamp to 0.
        m_summary->setGeometry(140, (h - 30) / 2, std::max(0, arrowX - 8 - 140), 30);
    }

private:
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_arrow;
    QLabel* m_summary;
};

// The cell that holds the board row; the row itself belongs to the screen.
class SelectClassCell : public QEVTableViewCell {
public:
    explicit SelectClassCell(QWidget* row)
        : m_row(row)
    {
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(Qt::white);
        // Changing the parent takes the row out of any earlier cell and also hides it, so show()
        // has to follow.
        row->setParent(contentView());
        row->show();
    }

protected:
    void layoutSubviews() override
    {
        QEVTableViewCell::layoutSubviews();
        // The row is centred in the cell: with a content height of 55 it starts at (55 - 44) / 2 =
        // 5. The pointer is guarded because the row can be deleted apart from this cell.
        if (m_row)
            m_row->setGeometry(0, (contentView()->height() - kSelectRowHeight) / 2,
                               contentView()->width(), kSelectRowHeight);
    }

private:
    QPointer<QWidget> m_row;
};

} // namespace

QEVShareViewController::QEVShareViewController(const QString& urlString, const QString& title,
                                               const QString& shareType, QWidget* parent)
    : QEVTableViewController(parent)
    , m_shareUrlString(urlString)
    , m_shareTitle(title)
    , m_shareType(shareType)
    , m_sharedForumIds(QStringLiteral(""))
{
}

// Three boards whose first is named A give "A等3个班级", so the list's order decides which name is
// shown. The entries must not be null, since the first is dereferenced unchecked.
QString QEVShareViewController::summaryText(const QList<std::shared_ptr<QEVForum>>& forums)
{
    if (forums.isEmpty())
        return QString();
    const QString& name = forums.first()->forumName;
    if (forums.size() == 1)
        return name;
    return QStringLiteral("%1等%2个班级").arg(name).arg(forums.size());
}

void QEVShareViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table();
}

QEVTableView* QEVShareViewController::table()
{
    // The header and footer are built in this branch alone, because they adopt the one comment
    // box, hint and send button that the getters hand out.
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        // No lines under the one row.
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->setTableHeaderView(makeHeader());
        m_table->setTableFooterView(makeFooter());
        m_table->show();
    }
    return m_table;
}

void QEVShareViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Tests the member instead of calling table(), so a resize that comes before loading does not
    // build the table early.
    if (m_table)
        m_table->setGeometry(rect());
}

QPlainTextEdit* QEVShareViewController::textView()
{
    if (!m_textView) {
        m_textView = new QPlainTextEdit(this);
        m_textView->setFont(QEVAppStyle::systemFont(15));
        m_textView->setStyleSheet(QStringLiteral(
            "QPlainTextEdit { background: white; color: black; border: 0.5px solid gray; }"));
        m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The signal also fires for changes made in code, so the setPlainText() in
        // shareToClassCircle() and the clear() in clearContent() reach the hint too.
        connect(m_textView, &QPlainTextEdit::textChanged, this,
                &QEVShareViewController::textViewDidChange);
    }
    return m_textView;
}

QLabel* QEVShareViewController::placeHolderLabel()
{
    if (!m_placeHolderLabel) {
        m_placeHolderLabel = UtilsUI::labelWith(this, QEVAppStyle::boldSystemFont(14), Qt::gray);
        m_placeHolderLabel->setWordWrap(true);
        m_placeHolderLabel->setText(QString::fromUtf8(kFirstHint));
        // Taps go through to the comment box under it.
        m_placeHolderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return m_placeHolderLabel;
}

QWidget* QEVShareViewController::selectClassView()
{
    // selectedLabel() runs first and creates the label with the screen as parent; the new view
    // then adopts it.
    if (!m_selectClassView)
        m_selectClassView = new SelectClassView(selectedLabel());
    return m_selectClassView;
}

QLabel* QEVShareViewController::selectedLabel()
{
    if (!m_selectedLabel) {
        m_selectedLabel = new QEVTailLabel(this, QEVAppStyle::boldSystemFont(15), kBlue,
                                           Qt::AlignRight | Qt::AlignVCenter);
    }
    return m_selectedLabel;
}

QPushButton* QEVShareViewController::sendButton()
{
    if (!m_sendButton) {
        m_sendButton = new QPushButton(QStringLiteral("发送"), this);
        m_sendButton->setFont(QEVAppStyle::systemFont(17));
        m_sendButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                           "border-radius: 10px; }")
                .arg(kBlue.name()));
        connect(m_sendButton, &QPushButton::clicked, this,
                &QEVShareViewController::shareToClassCircle);
    }
    return m_sendButton;
}

QWidget* QEVShareViewController::makeHeader()
{
    // The comparison is exact: every type other than "pubShare" gets the link icon.
    const bool pubShare = m_shareType == QLatin1String("pubShare");
    auto* card = new LinkCard(nullptr,
                              pubShare ? QStringLiteral("PublicShareIcon")
                                       : QStringLiteral("ForumShareLink"),
                              m_shareTitle);
    // The card is made without a parent because the header needs it in its constructor. All three
    // widgets are then moved into the header, which from there on owns them.
    auto* header = new ShareHeader(this, textView(), placeHolderLabel(), card);
    textView()->setParent(header);
    placeHolderLabel()->setParent(header);
    card->setParent(header);
    // The hint and the box are overlapping siblings, so the hint has to be on top to be seen.
    placeHolderLabel()->raise();
    m_header = header;
    return header;
}

QWidget* QEVShareViewController::makeFooter()
{
    auto* footer = new QWidget(this);
    footer->resize(width() - 20, kFooterHeight);
    QPushButton* button = sendButton();
    button->setParent(footer);
    // The table stretches the footer to its width: the button follows.
    class Follow : public QObject {
    public:
        Follow(QWidget* footer, QPushButton* button)
            : QObject(footer)
            , m_button(button)
        {
            // The filter is a child of the footer it watches, so it lives exactly as long as
            // needed and nobody has to delete it.
            footer->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                // The cast holds because the filter is installed on the footer alone. At a height
                // of 45 the button, 35 high, lands at y 5.
                auto* footer = static_cast<QWidget*>(watched);
                m_button->setGeometry(10, (footer->height() - 35) / 2, footer->width() - 20, 35);
            }
            return false;
        }

    private:
        QPointer<QPushButton> m_button;
    };
    new Follow(footer, button);
    return footer;
}

int QEVShareViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return 1;
}

QEVTableViewCell* QEVShareViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                const QEVIndexPath&)
{
    // Each call makes a new cell around the same row view, so the summary text does not have to be
    // filled in again here.
    return new SelectClassCell(selectClassView());
}

qreal QEVShareViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

void QEVShareViewController::didSelectRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    goShareClassesView();
}

void QEVShareViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    // Dragging the table ends typing. The member is tested directly so that this never creates the
    // box.
    if (m_textView)
        m_textView->clearFocus();
}

void QEVShareViewController::textViewDidChange()
{
    // Any text, even a single space, blanks the hint, because the content is not trimmed at this
    // point.
    placeHolderLabel()->setText(textView()->toPlainText().isEmpty() ? QString::fromUtf8(kEmptiedHint)
                                                                    : QString());
}

void QEVShareViewController::goShareClassesView()
{
    auto* picker = new QEVShareClassViewController();
    // The picker keeps the block and may call it after this screen is gone, so the block holds a
    // guarded pointer instead of this.
    QPointer<QEVShareViewController> self = this;
    picker->setSelectedBlock([self](const QList<std::shared_ptr<QEVForum>>& forums) {
        if (self)
            self->updateSelectedLabel(forums);
    });
    pushWithBottomBarHidden(picker);
}

void QEVShareViewController::updateSelectedLabel(const QList<std::shared_ptr<QEVForum>>& forums)
{
    // Boards with the ids 12 and 7 become "12,7", in the order the picker gave them.
    // shareToClassCircle() splits the same text again, so the separator has to match there.
    QStringList ids;
    for (const auto& forum : forums)
        ids << QString::number(forum->forumId);
    // An empty choice clears the earlier one: the summary then shows no boards, and sending
    // must not go to boards it does not show.
    m_sharedForumIds = ids.join(QLatin1Char(','));
    selectedLabel()->setText(summaryText(forums));
}

void QEVShareViewController::shareToClassCircle()
{
    if (m_textView)
        m_textView->clearFocus();
    // This check also protects the split below: splitting an empty string yields one empty part,
    // which would be sent as board id 0.
    if (m_sharedForumIds.isEmpty()) {
        showErrorMessage(QStringLiteral("未选择联系人"));
        return;
    }
    // The trimmed text goes back into the box, so the user sees exactly what is sent, and the hint
    // returns if nothing is left.
    textView()->setPlainText(Utils::trim(textView()->toPlainText()));
    showWait();
    QList<qint64> forumIds;
    for (const QString& id : m_sharedForumIds.split(QLatin1Char(',')))
        forumIds << id.toLongLong();
    // The reply arrives later, when the user may have left this screen; both callbacks then do
    // nothing.
    QPointer<QEVShareViewController> self = this;
    QEVHttpEngine::shareWithForumIds(
        forumIds, textView()->toPlainText(), m_shareTitle, m_shareUrlString, m_shareType,
        QEVSetting::sharedSetting()->userId(),
        [self](const QByteArray& body) {
            if (self)
                self->shareFinished(body);
        },
        [self](const QEVHttpError&) {
            // The form keeps its content: the user may send it again.
            if (self)
                self->showErrorMessage(QStringLiteral("分享失败"));
        });
}

void QEVShareViewController::shareFinished(const QByteArray& body)
{
    hideWait();
    // A body that is not JSON gives an empty object, whose missing status converts to 0 and so
    // counts as a refusal. Both 1 and "1" convert to 1 and count as success.
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    // The status may come as a number or as its digits.
    if (reply.value(QStringLiteral("status")).toVariant().toLongLong() == 1) {
        showSucessMessage(QStringLiteral("分享成功"));
        clearContent();
        return;
    }
    // A refused or unreadable answer keeps the comment, so the user can try again.
    qCInfo(lcFalen) << "share: refused:" << reply.value(QStringLiteral("msg")).toString();
    showErrorMessage(QStringLiteral("分享失败"));
}

void QEVShareViewController::clearContent()
{
    textView()->clear();
    // Sets the hint directly as well, so that it does not depend on clear() having reported a
    // change.
    placeHolderLabel()->setText(QString::fromUtf8(kEmptiedHint));
    // The chosen boards stay chosen, so their summary stays: the next 发送 goes to the boards the
    // row names.
}
