#include "screens/message/QEVNewsCardView.h"

#include "foundation/Utils.h"
#include "screens/message/QEVNewsCardLayout.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLoadImageView.h"
#include "ui/QEVLongPressRecognizer.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr qreal kCornerRadius = 10;
const QColor kPictureGrey(237, 237, 237);
const QColor kTextGrey(140, 140, 140);
const QColor kBorderGrey(211, 211, 211);

QRect frameOf(const QRectF& frame)
{
    return frame.toRect();
}

QWidget* solid(QWidget* parent, const QRectF& frame, const QColor& color)
{
    auto* view = new QWidget(parent);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setGeometry(frame.x(), frame.y(), int(frame.width()),
                      qMax(1, int(std::ceil(frame.height()))));
    return view;
}

// The picture's shape in one colour.
QPixmap tinted(const QPixmap& picture, const QColor& color)
{
    QPixmap out = picture;
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    return out;
}

struct LabelStyle {
    QFont font;
    QColor color;
    int maxLines;
    bool anywhere;
    Qt::Alignment alignment;
};

LabelStyle styleOf(const QEVNewsCardLayout::Label& label)
{
    using Kind = QEVNewsCardLayout::LabelKind;
    const Qt::Alignment centre = Qt::AlignLeft | Qt::AlignVCenter;
    switch (label.kind) {
    case Kind::StripTitle:
        return {QEVAppStyle::boldSystemFont(label.fontSize), Qt::white, 0, true, centre};
    case Kind::Title:
        return {QEVAppStyle::boldSystemFont(label.fontSize), Qt::black, 2, false, centre};
    case Kind::Date:
        return {QEVAppStyle::systemFont(label.fontSize), kTextGrey, 1, false, centre};
    case Kind::Description:
        return {QEVAppStyle::systemFont(label.fontSize), kTextGrey, 3, false,
                Qt::AlignLeft | Qt::AlignTop};
    case Kind::ReadAll:
        return {QEVAppStyle::systemFont(label.fontSize), Qt::black, 1, false, centre};
    case Kind::LineTitle:
    default:
        return {QEVAppStyle::boldSystemFont(label.fontSize), Qt::black, 2, false, centre};
    }
}

} // namespace

QString qev_clampedText(const QString& text, const QFont& font, qreal width, int maxLines,
                        bool anywhere)
{
    if (text.isEmpty() || maxLines <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(anywhere ? QTextOption::WrapAnywhere
                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    QTextLine line = layout.createLine();
    int lastStart = 0;
    while (line.isValid()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lastStart = line.textStart();
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        line = layout.createLine();
        lastStart = int(text.size());
    }
    layout.endLayout();
    if (lastStart < text.size()) {
        const QString rest = text.mid(lastStart).simplified();
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines.join(QLatin1Char('\n'));
}

QEVNewsCardView::QEVNewsCardView(std::shared_ptr<const QEVNewsCardLayout> layout, QWidget* parent)
    : QWidget(parent)
    , m_layout(std::move(layout))
{
    resize(int(m_layout->width), int(m_layout->height));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The card clips what it holds to its rounded corners.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    build();
    auto* press = new QEVLongPressRecognizer(this);
    connect(press, &QEVLongPressRecognizer::pressBegan, this, [this] {
        // The release that ends a long press never reaches the article's tap area, which would
        // stay highlighted after the menu; the mask shows the press while the menu is up.
        for (QEVButton* area : findChildren<QEVButton*>(QString(), Qt::FindDirectChildrenOnly))
            area->setDown(false);
        Q_EMIT longPressBegan();
    });
}

void QEVNewsCardView::build()
{
    const QEVNewsCardLayout& card = *m_layout;
    for (const QEVNewsCardLayout::Picture& picture : card.pictures) {
        QWidget* shown = nullptr;
        if (picture.withSpinner) {
            auto* view = new QEVLoadImageView(this);
            view->setGeometry(frameOf(picture.frame));
            view->setImageWithURL(QUrl(picture.url));
            shown = view;
        } else {
            auto* view = new QEVImageView(this);
            view->setGeometry(frameOf(picture.frame));
            QEVImageLoader::shared()->setImage(view, QUrl(picture.url), QPixmap());
            shown = view;
        }
        shown->setAttribute(Qt::WA_TransparentForMouseEvents);
        shown->setAutoFillBackground(true);
        QPalette palette = shown->palette();
        palette.setColor(QPalette::Window, kPictureGrey);
        shown->setPalette(palette);
    }
    if (!card.titleStrip.isEmpty()) {
        solid(this, card.titleStrip, QColor(0, 0, 0, 204));
    }
    for (const QEVNewsCardLayout::Label& label : card.labels) {
        const LabelStyle style = styleOf(label);
        auto* view = new QLabel(this);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->setGeometry(frameOf(label.frame));
        view->setFont(style.font);
        view->setAlignment(style.alignment);
        view->setWordWrap(style.maxLines != 1);
        view->setStyleSheet(
            QStringLiteral("background: transparent; color: %1;").arg(style.color.name()));
        view->setText(style.maxLines == 0
                          ? qev_clampedText(label.text, style.font, label.frame.width(), 1000,
                                            style.anywhere)
                          : qev_clampedText(label.text, style.font, label.frame.width(),
                                            style.maxLines, style.anywhere));
    }
    for (const QRectF& separator : card.separators)
        solid(this, separator, kBorderGrey);
    if (!card.arrow.isEmpty()) {
        auto* arrow = new QEVImageView(this);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        arrow->setContentMode(QEVImageView::ContentMode::AspectFit);
        // The arrow's picture is drawn white for dark bars; on the white card it takes the
        // card's grey.
        arrow->setImage(tinted(QEVImages::named(QStringLiteral("AlbumTimeLineTipArrow")),
                               kTextGrey));
        arrow->setGeometry(frameOf(card.arrow));
    }
    const QPixmap highlight =
        QPixmap::fromImage(Utils::imageWithColor(QColor(110, 110, 110, 77)));
    for (const QEVNewsCardLayout::TapArea& area : card.tapAreas) {
        auto* button = new QEVButton(this);
        button->setGeometry(frameOf(area.frame));
        button->setBackgroundImage(highlight, QEVButton::State::Highlighted);
        const QVariantMap article{{QStringLiteral("title"), area.title},
                                  {QStringLiteral("url"), area.url}};
        connect(button, &QEVButton::clicked, this,
                [this, article] { Q_EMIT articleClicked(article); });
    }
}

void QEVNewsCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                        kCornerRadius);
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(kBorderGrey, 1));
    painter.drawPath(path);
}
