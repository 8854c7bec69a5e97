/*
 * Keeps the chosen classes and people in one list and shows them as a scrolling row of name
 * buttons beside a confirm button. A new list and a tap on a name both end in the same two steps:
 * the strip is rebuilt and the confirm button refreshed, so button and entry share an index. A tap
 * also emits a signal with the dropped receiver, letting a listener update its own marks.
 * Confirming is only forwarded as a signal, and the listener can read the list through groups().
 */
#include "screens/master/QEVMasterSelectedReceiveUserViewController.h"

#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactUser.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace {

const QColor kBorderColor(245, 245, 245);
constexpr int kConfirmWidth = 80;

QFont nameFont()
{
    return QEVAppStyle::boldSystemFont(12);
}

} // namespace

QEVMasterSelectedReceiveUserViewController::QEVMasterSelectedReceiveUserViewController(
    QWidget* parent)
    : QEVViewController(parent)
{
    m_footerView = new QWidget(this);
    // A child widget paints its palette's window colour only with auto-fill on, so the white set
    // below depends on this.
    m_footerView->setAutoFillBackground(true);
    QPalette palette = m_footerView->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_footerView->setPalette(palette);

    m_strip = new QScrollArea(m_footerView);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setStyleSheet(QStringLiteral("background: transparent;"));
    m_stripContent = new QWidget();
    // The scroll area takes ownership of the content and, not being set to resize it, leaves its
    // width to reloadStrip.
    m_strip->setWidget(m_stripContent);

    m_confirmButton = new QEVButton(m_footerView);
    m_confirmButton->setFont(nameFont());
    m_confirmButton->setTitleColor(Qt::white);
    m_confirmButton->setTitleColor(Qt::white, QEVButton::State::Highlighted);
    m_confirmButton->setBackgroundImage(QEVImages::named(QStringLiteral("ConfirmPressed")),
                                        QEVButton::State::Highlighted);
    connect(m_confirmButton, &QEVButton::clicked, this,
            &QEVMasterSelectedReceiveUserViewController::doMasterConfirmNormal);
    // Starting from an empty list gives the confirm button its disabled look and the content a
    // first size.
    setGroups({});
}

QEVMasterSelectedReceiveUserViewController::~QEVMasterSelectedReceiveUserViewController() = default;

void QEVMasterSelectedReceiveUserViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    resizeEvent(nullptr);
}

QString QEVMasterSelectedReceiveUserViewController::entryName(const Entry& entry)
{
    // get_if gives null when the entry is a person. The shared pointer inside may be null as well,
    // and then the name is empty.
    if (const auto* cls = std::get_if<std::shared_ptr<QEVMasterContactClass>>(&entry))
        return *cls ? (*cls)->className : QString();
    const auto& user = std::get<std::shared_ptr<QEVMasterContactUser>>(entry);
    return user ? user->userName : QString();
}

int QEVMasterSelectedReceiveUserViewController::entryLength(const Entry& entry)
{
    // Of the 16, 8 is the gap before the button and 8 is room inside it: a name 40 wide takes 56
    // of the strip and gets a button 48 wide. The font must be the one the buttons use.
    return QFontMetrics(nameFont()).horizontalAdvance(entryName(entry)) + 16;
}

QEVButton* QEVMasterSelectedReceiveUserViewController::groupButton(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void QEVMasterSelectedReceiveUserViewController::setGroups(const QList<Entry>& groups)
{
    m_groups = groups;
    reloadStrip();
    updateButton();
    // Done after reloadStrip, since the scroll range depends on the content width set there. A tap
    // on a name does not scroll to the end this way.
    if (!m_groups.isEmpty())
        m_strip->horizontalScrollBar()->setValue(m_strip->horizontalScrollBar()->maximum());
}

void QEVMasterSelectedReceiveUserViewController::reloadStrip()
{
    // A button may be the sender of the click being handled: it goes once the click returned.
    for (QEVButton* button : std::as_const(m_buttons)) {
        // Deletion waits for the event loop, so the old button is hidden now to keep it from
        // showing among the new ones.
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    const QPixmap background = QEVImages::named(QStringLiteral("selectedGroupBg"));
    // The caps are half the picture in logical units: 40 pixels at a pixel ratio of 2 are 20
    // units, so the cap is 10.
    const int capX = qRound(background.deviceIndependentSize().width() / 2);
    const int capY = qRound(background.deviceIndependentSize().height() / 2);
    int x = 0;
    for (int index = 0; index < m_groups.size(); ++index) {
        const Entry& entry = m_groups.at(index);
        const int length = entryLength(entry);
        auto* button = new QEVButton(m_stripContent);
        button->setFont(nameFont());
        button->setText(entryName(entry));
        button->setTitleColor(Qt::white);
        button->setTitleColor(Qt::white, QEVButton::State::Highlighted);
        button->setBackgroundImage(background, QEVButton::State::Normal, capX, capY);
        button->setBackgroundImage(background, QEVButton::State::Highlighted, capX, capY);
        // Names 40 and 60 wide give lengths 56 and 76: the buttons start at 8 and 64, and the
        // content ends up 132 wide.
        button->setGeometry(x + 8, 5, length - 8, 39);
        button->show();
        // The index is looked up at the click, not captured. A button no longer in the list yields
        // -1, which clickGroupButton ignores.
        connect(button, &QEVButton::clicked, this, [this, button] {
            clickGroupButton(int(m_buttons.indexOf(button)));
        });
        m_buttons << button;
        x += length;
    }
    m_stripContent->resize(std::max(x, 1), kHeight);
}

void QEVMasterSelectedReceiveUserViewController::updateButton()
{
    const bool any = !m_groups.isEmpty();
    m_confirmButton->setBackgroundImage(
        QEVImages::named(any ? QStringLiteral("ConfirmPressed") : QStringLiteral("ConfirmNoPressed")));
    // The number counts entries, so a whole class weighs the same as one person: a class and two
    // people show 3.
    m_confirmButton->setText(any ? QStringLiteral("确定(%1组)").arg(m_groups.size())
                                 : QStringLiteral("确定"));
    m_confirmButton->setEnabled(any);
}

void QEVMasterSelectedReceiveUserViewController::clickGroupButton(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    // A copy, because a slot of the signals below may replace m_groups and leave a reference
    // dangling.
    const Entry entry = m_groups.at(index);
    if (const auto* cls = std::get_if<std::shared_ptr<QEVMasterContactClass>>(&entry))
        emit updateUIWithCancelSelectedMasterClass(*cls);
    else
        emit updateUIWithCancelSelectedMasterUser(std::get<std::shared_ptr<QEVMasterContactUser>>(entry));
    if (index < m_groups.size())
        m_groups.removeAt(index);
    // Rebuilt so each remaining button removes its own entry.
    reloadStrip();
    updateButton();
}

void QEVMasterSelectedReceiveUserViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    const int w = width();
    m_footerView->setGeometry(0, 0, w, kHeight);
    // At a width of 375 the strip takes 295 and the confirm button runs from 300 to 365.
    m_strip->setGeometry(0, 0, w - kConfirmWidth, kHeight);
    m_confirmButton->setGeometry(w - 75, 5, 65, 40);
}

void QEVMasterSelectedReceiveUserViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(kBorderColor);
    // A thin pen draws the right and bottom edges one pixel outside the rectangle, so it is shrunk
    // by one to keep them visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
