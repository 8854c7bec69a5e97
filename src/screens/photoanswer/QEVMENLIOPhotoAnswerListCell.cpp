/*
 * Paints a question row on a single canvas instead of building a widget for each part.
 * updateWithMENLIOModel() stores the texts and starts two picture loads that write into the cell's
 * pixmaps, layoutSubviews() computes the frames, and paintRow() only reads what these left behind.
 * Before a cell serves another row, prepareForReuse() cancels the loads and empties the fields.
 */
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListCell.h"

#include "entity/QEVMNLIOAnswerModel.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImages.h"
#include "ui/QEVPaintedView.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QUrl>

namespace {

constexpr qreal kGap = 10;
constexpr qreal kAvatarSide = 40;
constexpr qreal kAvatarRadius = 5;
const QColor kTimeGrey(128, 128, 128);

// Fills the frame and cuts what sticks out: a 200 by 100 picture in a 40 by 40 frame is scaled to
// 80 by 40 and loses 20 on each side. save() and restore() keep the clip from affecting later
// drawing.
void drawFilled(QPainter& painter, const QPixmap& picture, const QRectF& frame, qreal radius) {
    if (picture.isNull() || frame.isEmpty())
        return;
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(frame, radius, radius);
    painter.setClipPath(clip);
    const QSizeF size = QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawPixmap(QRectF(frame.center().x() - size.width() / 2,
                              frame.center().y() - size.height() / 2, size.width(), size.height()),
                       picture, QRectF(picture.rect()));
    painter.restore();
}

// Up to `maxLines` wrapped lines, the last one cut with "…" when the text goes on.
void drawLines(QPainter& painter, const QRectF& frame, const QString& text, int maxLines) {
    const QFontMetricsF metrics(painter.font());
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    qreal y = frame.top();
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no text length or height until its width is set, so this comes before both
        // are read.
        line.setLineWidth(frame.width());
        // The half point absorbs rounding, so a line that just fits is not dropped.
        if (y + line.height() > frame.bottom() + 0.5)
            break;
        const bool last = n == maxLines - 1;
        QString shown = text.mid(line.textStart(), line.textLength());
        // The last allowed line takes all the remaining text, not just its own wrapped part, so
        // that elidedText() has something to cut and adds the ellipsis.
        if (last && line.textStart() + line.textLength() < text.size())
            shown = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, frame.width());
        painter.drawText(QPointF(frame.left(), y + metrics.ascent()), shown.trimmed());
        y += line.height();
    }
    layout.endLayout();
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

// For a width of 320 the photo spans x 10 to 90 from y = 60, so the text starts at x = 100 and is
// 320 - 10 - 100 = 210 wide and 120 - 10 - 60 = 50 high. qMax keeps a very narrow row from getting
// a negative width.
QEVMENLIOPhotoAnswerRowFrames photoAnswerRowFrames(qreal width) {
    QEVMENLIOPhotoAnswerRowFrames f;
    const qreal height = QEVMENLIOPhotoAnswerListCell::kHeight;
    f.avatar = QRectF(kGap, kGap, kAvatarSide, kAvatarSide);
    f.name = QRectF(f.avatar.right() + kGap, kGap, 120, 20);
    f.time = QRectF(f.avatar.right() + kGap, f.name.bottom(), 80, 15);
    f.badge = QRectF(width - kGap - 40, f.avatar.top(), 40, 30);
    f.photo = QRectF(kGap, f.avatar.bottom() + kGap, 80, 50);
    f.text = QRectF(f.photo.right() + kGap, f.photo.top(),
                    qMax<qreal>(0, width - kGap - (f.photo.right() + kGap)),
                    qMax<qreal>(0, height - kGap - f.photo.top()));
    return f;
}

// The answer page decides, not the abstract: a record with an abstract but no page still reads
// "没有搜到答案".
QString photoAnswerRowText(const QEVMNLIOAnswerModel& record) {
    return record.answer_html_content.isEmpty() ? QStringLiteral("没有搜到答案") : record.abstract;
}

QEVMENLIOPhotoAnswerListCell::QEVMENLIOPhotoAnswerListCell(QWidget* parent)
    : QEVTableViewCell(Style::Default, cellReuseIdentifier(), parent) {
    setBackgroundColor(Qt::white);
    m_canvas =
        new QEVPaintedView([this](QPainter& painter) { paintRow(painter); }, contentView());
    // The relative time moves on with the labels' shared tick.
    QEVAutoRefreshTimeLabel::repaintOnTick(m_canvas);
}

QEVMENLIOPhotoAnswerListCell::~QEVMENLIOPhotoAnswerListCell() = default;

void QEVMENLIOPhotoAnswerListCell::updateWithMENLIOModel(
    const std::shared_ptr<QEVMNLIOAnswerModel>& record, qint64 index) {
    // A null record leaves the cell as it was, which after prepareForReuse() is blank.
    if (!record)
        return;
    m_record = record;
    m_index = index;
    const QEVSetting* setting = QEVSetting::sharedSetting();
    m_name = setting->shownName();
    m_text = photoAnswerRowText(*record);
    // Two requests at once: the avatar's stands for the row, the thumbnail's for its canvas.
    m_canvas->loadPicture(QUrl(setting->avatarURL()), &m_avatar, this);
    // The thumbnail's address comes from the partner: only the network is asked.
    const QUrl thumb(record->thumb_image_url);
    m_canvas->loadPicture(isWebAddress(thumb) ? thumb : QUrl(), &m_photo);
    QEVAutoRefreshTimeLabel::startRefreshTime();
    layoutSubviews();
}

void QEVMENLIOPhotoAnswerListCell::prepareForReuse() {
    QEVTableViewCell::prepareForReuse();
    // One cancel for each requester used in updateWithMENLIOModel(). Without them a late picture
    // of the former row could land in the pixmaps of the next one.
    QEVImageLoader::shared()->cancel(this);
    QEVImageLoader::shared()->cancel(m_canvas);
    m_record.reset();
    m_index = -1;
    m_name.clear();
    m_text.clear();
    m_avatar = QPixmap();
    m_photo = QPixmap();
    m_canvas->update();
}

// Worked out from the clock at each call rather than stored, so a repaint is enough to bring it up
// to date. Empty without a record or a valid timestamp.
QString QEVMENLIOPhotoAnswerListCell::timeText() const {
    if (!m_record || !m_record->timestamp.isValid())
        return QString();
    return Utils::timeLabelText(m_record->timestamp, QEVClock::now());
}

void QEVMENLIOPhotoAnswerListCell::layoutSubviews() {
    QEVTableViewCell::layoutSubviews();
    m_canvas->setGeometry(contentView()->rect());
    m_frames = photoAnswerRowFrames(contentView()->width());
    m_canvas->update();
}

// Placeholders are chosen while painting, so a picture that arrives needs only a repaint. Each
// font is set before its text is measured, because the eliding uses the painter's current font.
void QEVMENLIOPhotoAnswerListCell::paintRow(QPainter& painter) const {
    if (!m_record)
        return;
    const QEVMENLIOPhotoAnswerRowFrames& f = m_frames;
    drawFilled(painter,
               m_avatar.isNull() ? QEVImages::named(QStringLiteral("Avatar_default_medium"))
                                 : m_avatar,
               f.avatar, kAvatarRadius);
    drawFilled(painter,
               m_photo.isNull() ? QEVImages::named(QStringLiteral("QEVMENLIOPhotoImageBg"))
                                : m_photo,
               f.photo, 0);
    painter.setPen(Qt::black);
    painter.setFont(QEVAppStyle::boldSystemFont(13));
    painter.drawText(
        f.name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(painter.font()).elidedText(m_name, Qt::ElideRight, f.name.width()));
    painter.setPen(kTimeGrey);
    painter.setFont(QEVAppStyle::systemFont(12));
    painter.drawText(f.time, Qt::AlignLeft | Qt::AlignVCenter, timeText());
    painter.setPen(Qt::black);
    painter.setFont(QEVAppStyle::boldSystemFont(12));
    drawLines(painter, f.text, m_text, 3);
}
