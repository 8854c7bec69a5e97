/*
 * Shows one received notice as a single painted canvas instead of separate labels. Filling the
 * cell stores the record, starts the avatar's load and lays out again; the layout works out the
 * frames, and painting then reads only those frames and the record. Row heights come from the same
 * frame calculation, so measured and painted text agree for the same width. A long press opens a
 * menu that copies the notice's text.
 */
#include "screens/master/QEVMasterNoticeCell.h"

#include "entity/QEVMasterMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"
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
#include <QPointer>
#include <QUrl>

namespace {

const QColor kPanelColor(242, 247, 251);
const QColor kTextGrey(128, 128, 128);

QPixmap placeholderAvatar() {
    return QEVImages::named(QStringLiteral("Avatar_default_small"));
}

// A null record is measured with empty texts, so an empty cell still gets valid frames.
QEVTipsRowFrames framesFor(const QEVMasterMessage* record, qreal width) {
    return tipsRowFrames(QEVTipsRowKind::Notice, width,
                         record ? record->authorName : QString(),
                         record ? record->content : QString());
}

} // namespace

QEVMasterNoticeCell::QEVMasterNoticeCell(QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier(), parent) {
    setSelectionStyle(SelectionStyle::None);
    setSeparatorInset(-1);
    // The canvas calls paintRow for its content, so any change to the record, the avatar or the
    // frames shows only after the canvas is updated.
    m_canvas =
        new QEVPaintedView([this](QPainter& painter) { paintRow(painter); }, contentView());
    m_longPress = new QEVLongPressRecognizer(m_canvas);
    connect(m_longPress, &QEVLongPressRecognizer::pressBegan, this,
            &QEVMasterNoticeCell::showCopyMenu);
    // The relative time moves on with the labels' shared tick.
    QEVAutoRefreshTimeLabel::repaintOnTick(m_canvas);
}

QEVMasterNoticeCell::~QEVMasterNoticeCell() = default;

qreal QEVMasterNoticeCell::heightForCellWithObj(const QEVMasterMessage& record, qreal width) {
    return framesFor(&record, width).height;
}

void QEVMasterNoticeCell::updateCellWithObj(const std::shared_ptr<QEVMasterMessage>& record) {
    m_record = record;
    // The old avatar is dropped and its load cancelled before the new one starts. The loader is
    // given the address of m_avatar, so a late picture for the earlier record could otherwise end
    // up in this row. Until the new one arrives, the default avatar is painted.
    m_avatar = QPixmap();
    QEVImageLoader::shared()->cancel(m_canvas);
    if (record) {
        m_canvas->loadPicture(QUrl(record->authorURL), &m_avatar);
        QEVAutoRefreshTimeLabel::startRefreshTime();
    }
    // Called directly because a new text changes the frames even when the cell keeps its size; it
    // also repaints.
    layoutSubviews();
}

void QEVMasterNoticeCell::prepareForReuse() {
    QEVTableViewCell::prepareForReuse();
    QEVImageLoader::shared()->cancel(m_canvas);
    // With the record gone, the name, text and time all read as empty.
    m_record.reset();
    m_avatar = QPixmap();
    m_canvas->update();
}

QString QEVMasterNoticeCell::titleText() const {
    return m_record ? m_record->authorName : QString();
}

QString QEVMasterNoticeCell::contentText() const {
    return m_record ? m_record->content : QString();
}

QString QEVMasterNoticeCell::timeText() const {
    // A notice without a valid time shows none. The text is worked out at each paint, so a repaint
    // alone brings it up to date.
    if (!m_record || !m_record->time.isValid())
        return QString();
    return Utils::timeLabelText(m_record->time, QEVClock::now());
}

void QEVMasterNoticeCell::layoutSubviews() {
    QEVTableViewCell::layoutSubviews();
    m_canvas->setGeometry(contentView()->rect());
    // The frames are kept for painting and for placing the copy menu, so they must follow each
    // change of width or record.
    m_frames = framesFor(m_record.get(), contentView()->width());
    m_canvas->update();
}

void QEVMasterNoticeCell::paintRow(QPainter& painter) const {
    const QEVTipsRowFrames& f = m_frames;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanelColor);
    painter.drawRect(f.panel);

    const QPixmap avatar = m_avatar.isNull() ? placeholderAvatar() : m_avatar;
    if (!avatar.isNull() && !f.avatar.isEmpty()) {
        // Aspect fill: the picture covers the square and is cut to it.
        painter.save();
        painter.setClipRect(f.avatar);
        // In a 40 by 40 square, a 100 by 50 picture is scaled to 80 by 40 and centred, so 20
        // pixels are cut from each side. The clip is saved and restored so that it does not affect
        // the texts that follow.
        const QSizeF size =
            QSizeF(avatar.size()).scaled(f.avatar.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(f.avatar.center().x() - size.width() / 2,
                                  f.avatar.center().y() - size.height() / 2, size.width(),
                                  size.height()),
                           avatar, QRectF(avatar.rect()));
        painter.restore();
    }

    painter.setPen(Qt::black);
    painter.setFont(QEVAppStyle::boldSystemFont(15));
    painter.save();
    // The name may wrap, and the clip cuts off whatever does not fit its frame.
    painter.setClipRect(f.name);
    painter.drawText(f.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, titleText());
    painter.restore();

    painter.setPen(kTextGrey);
    painter.setFont(QEVAppStyle::systemFont(12));
    painter.drawText(f.time, Qt::AlignRight | Qt::AlignVCenter, timeText());
    // Only the font changes here; the grey pen set for the time also draws the text.
    painter.setFont(QEVAppStyle::systemFont(14));
    painter.drawText(f.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, contentText());
}

void QEVMasterNoticeCell::goCopy() {
    // Only the notice's text is copied, by way of tipsCopyText, without the name or the time.
    QGuiApplication::clipboard()->setText(tipsCopyText(contentText()));
}

void QEVMasterNoticeCell::showCopyMenu() {
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    // The menu is shared and can outlive this cell, so its action holds a guarded pointer and does
    // nothing once the cell is deleted.
    QPointer<QEVMasterNoticeCell> self(this);
    menu->setMenuItems({{QStringLiteral("复制"), [self] {
                             if (self)
                                 self->goCopy();
                         }}});
    // The frames are in the canvas's coordinates, so the canvas is passed along with the
    // rectangle.
    menu->setTargetRect(m_frames.text, m_canvas);
    menu->setMenuVisible(true, true);
}
