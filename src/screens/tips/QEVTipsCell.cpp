/*
 * Turns one message into a painted row. updateCellWithObj copies what the row kind needs from the
 * tip and the address book into members, layoutSubviews computes the frames from them, and
 * paintRow, called by the canvas, draws from both. The static height function feeds the same
 * helpers, tipsRowText and tipsRowFrames, so a row can be measured without a cell. A cell is
 * filled again after prepareForReuse, which drops the old tip's data and its picture request.
 */
#include "screens/tips/QEVTipsCell.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImages.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVPaintedView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {

const QColor kPanelColor(242, 247, 251);
const QColor kTextGrey(128, 128, 128);
constexpr qreal kPerformancePanelRadius = 5;
constexpr qreal kImageRadius = 2;

QPixmap placeholderAvatar() {
    return QEVImages::named(QStringLiteral("Avatar_default_small"));
}

// Aspect fill: the picture covers the frame and is cut to it.
void drawFilled(QPainter& painter, const QPixmap& picture, const QRectF& frame, qreal radius) {
    // A null picture has no size to scale, and an empty frame leaves nothing to cover.
    if (picture.isNull() || frame.isEmpty())
        return;
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(frame, radius, radius);
    painter.setClipPath(clip);
    // A 100x50 picture in a 40x40 frame grows or shrinks to cover it, here to 80x40; centred, it
    // sticks out 20 on the left and right, and the clip cuts that off.
    const QSizeF size = QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(frame.center().x() - size.width() / 2,
                        frame.center().y() - size.height() / 2, size.width(), size.height());
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
    painter.restore();
}

} // namespace

QEVTipsCell::QEVTipsCell(QEVTipsRowKind kind, const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_kind(kind) {
    setSelectionStyle(SelectionStyle::None);
    setSeparatorInset(-1);
    m_canvas =
        new QEVPaintedView([this](QPainter& painter) { paintRow(painter); }, contentView());
    m_longPress = new QEVLongPressRecognizer(m_canvas);
    connect(m_longPress, &QEVLongPressRecognizer::pressBegan, this, &QEVTipsCell::showCopyMenu);
    // The relative time moves on with the labels' shared tick.
    QEVAutoRefreshTimeLabel::repaintOnTick(m_canvas);
}

QEVTipsCell::~QEVTipsCell() = default;

qreal QEVTipsCell::heightForCellWithObj(QEVTipsRowKind kind, const QEVMessage& tip, qreal width) {
    QString name;
    // The name goes into the layout under the same condition as in updateCellWithObj. If the two
    // differed, the measured height would no longer match the frames the row is painted with.
    if (kind != QEVTipsRowKind::TeacherPerformance) {
        if (const auto contact = QEVContactDataHandler::handler()->getContact(tip.mSenderId))
            name = contact->contactName;
    }
    return tipsRowFrames(kind, width, name, tipsRowText(tip, kind)).height;
}

void QEVTipsCell::updateCellWithObj(const std::shared_ptr<QEVMessage>& tip) {
    // Everything from the previous tip is cleared first, because the later steps set the name,
    // icon and avatar only for some kinds or when a contact is found. A null tip therefore gives
    // an empty row that is still laid out.
    m_tip = tip;
    m_name.clear();
    m_text.clear();
    m_iconName.clear();
    m_avatar = QPixmap();
    if (!tip) {
        layoutSubviews();
        return;
    }
    m_text = tipsRowText(*tip, m_kind);
    if (m_kind != QEVTipsRowKind::Notice)
        m_iconName = performanceIconName(tip->sessionType);
    if (m_kind != QEVTipsRowKind::TeacherPerformance) {
        const auto contact = QEVContactDataHandler::handler()->getContact(tip->mSenderId);
        if (contact)
            m_name = contact->contactName;
        const QUrl address = contact ? QUrl(contact->avatarAdress) : QUrl();
        // The loader is given the address of m_avatar, so a picture belongs to whichever tip the
        // cell holds at that time; prepareForReuse cancels by the same canvas.
        m_canvas->loadPicture(address, &m_avatar);
    }
    QEVAutoRefreshTimeLabel::startRefreshTime();
    layoutSubviews();
}

void QEVTipsCell::prepareForReuse() {
    QEVTableViewCell::prepareForReuse();
    // Cancelled before the fields are cleared, so that the former sender's picture does not turn
    // up in a row that now shows another tip.
    QEVImageLoader::shared()->cancel(m_canvas);
    m_tip.reset();
    m_name.clear();
    m_text.clear();
    m_iconName.clear();
    m_avatar = QPixmap();
    m_canvas->update();
}

QString QEVTipsCell::timeText() const {
    if (!m_tip || !m_tip->mRecvTime.isValid())
        return QString();
    // Worked out against the clock on each call. paintRow calls this while painting, so a plain
    // repaint on the tick is enough to move the time on.
    return Utils::timeLabelText(m_tip->mRecvTime, QEVClock::now());
}

void QEVTipsCell::layoutSubviews() {
    QEVTableViewCell::layoutSubviews();
    // The canvas fills the content view, so frames computed from the content view's width can be
    // used directly as canvas coordinates, both for painting and for the menu's target.
    m_canvas->setGeometry(contentView()->rect());
    m_frames = tipsRowFrames(m_kind, contentView()->width(), m_name, m_text);
    m_canvas->update();
}

void QEVTipsCell::paintRow(QPainter& painter) const {
    const QEVTipsRowFrames& f = m_frames;
    const bool notice = m_kind == QEVTipsRowKind::Notice;
    const qreal radius = notice ? 0 : kPerformancePanelRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanelColor);
    painter.drawRoundedRect(f.panel, radius, radius);

    if (m_kind != QEVTipsRowKind::TeacherPerformance) {
        drawFilled(painter, m_avatar.isNull() ? placeholderAvatar() : m_avatar, f.avatar,
                   notice ? 0 : kImageRadius);
        painter.setPen(Qt::black);
        painter.setFont(QEVAppStyle::boldSystemFont(15));
        // The name's clip is undone at once; if it stayed set, the icon, time and text drawn
        // afterwards would be cut to the name's frame.
        painter.save();
        painter.setClipRect(f.name);
        painter.drawText(f.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_name);
        painter.restore();
    }
    if (!m_iconName.isEmpty())
        drawFilled(painter, QEVImages::named(m_iconName), f.icon, kImageRadius);

    // Needed for rows without a name too: there the pen is still the panel's NoPen, with which
    // text would not show.
    painter.setPen(kTextGrey);
    painter.setFont(QEVAppStyle::systemFont(notice ? 12 : 14));
    const Qt::Alignment timeAlign = m_kind == QEVTipsRowKind::TeacherPerformance
                                        ? Qt::AlignCenter
                                        : Qt::AlignRight | Qt::AlignVCenter;
    painter.drawText(f.time, timeAlign, timeText());

    painter.setFont(QEVAppStyle::systemFont(14));
    // A comment shorter than the icon is centred beside it.
    const Qt::Alignment textAlign = notice ? Qt::AlignTop : Qt::AlignVCenter;
    painter.drawText(f.text, Qt::AlignLeft | textAlign | Qt::TextWordWrap, m_text);
}

void QEVTipsCell::goCopy() {
    QGuiApplication::clipboard()->setText(tipsCopyText(m_text));
}

void QEVTipsCell::showCopyMenu() {
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    // The menu is shared and can keep the item after this cell is gone, hence the guarded pointer.
    // The text copied is the one the row holds when the item is chosen, not when the menu opened.
    QPointer<QEVTipsCell> self(this);
    menu->setMenuItems({{QStringLiteral("复制"), [self] {
                             if (self)
                                 self->goCopy();
                         }}});
    menu->setTargetRect(m_frames.text, m_canvas);
    menu->setMenuVisible(true, true);
}
