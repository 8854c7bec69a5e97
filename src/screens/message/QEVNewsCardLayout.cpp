#include "screens/message/QEVNewsCardLayout.h"

#include "foundation/QEVJSON.h"
#include "foundation/QEVSafeDictionary.h"
#include "foundation/QEVTextMeasurer.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "ui/QEVAppStyle.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// Card geometry, in points.
constexpr qreal kInset = 10;
constexpr qreal kPictureHeight = 150;
//! The bottom of the first picture, where its title strip ends.
constexpr qreal kStripBottom = kInset + kPictureHeight;
constexpr qreal kStripTitleFontSize = 15;
constexpr qreal kLinePicture = 50;
constexpr qreal kLineTitleHeight = 37.5;
constexpr qreal kOuterLineHeight = 70;
constexpr qreal kInnerLineHeight = 60;
constexpr qreal kArrowSide = 15;

using Card = QEVNewsCardLayout;
using Kind = QEVNewsCardLayout::LabelKind;

void addLabel(Card& card, const QRectF& frame, const QString& text, Kind kind, qreal size)
{
    card.labels.append({frame, text, kind, size});
}

void addTap(Card& card, const QRectF& frame, const QEVNewsArticle& article)
{
    card.tapAreas.append({frame, article.title, article.url});
}

//! The first picture's title over a dark strip that grows upwards with the title's lines.
void addTitleStrip(Card& card, const QEVNewsArticle& article, qreal lineWidth,
                   const QEVTextMeasurer* metrics)
{
    const QFont font = QEVAppStyle::boldSystemFont(kStripTitleFontSize);
    const QSizeF bound(lineWidth - 10, kQEVUnboundedTextWidth);
    qreal titleHeight = 0;
    if (!article.title.isEmpty())
        titleHeight = metrics ? std::ceil(metrics->boundingSize(article.title, font, bound).height())
                              : qev_sizeWithFont(article.title, font, bound).height();
    const qreal stripHeight = titleHeight + 10;
    card.titleStrip = QRectF(kInset, kStripBottom - stripHeight, lineWidth, stripHeight);
    addLabel(card, QRectF(20, kStripBottom - stripHeight, lineWidth - 10, stripHeight),
             article.title, Kind::StripTitle, kStripTitleFontSize);
}

void addReadAll(Card& card, qreal top, qreal lineWidth, qreal fontSize)
{
    card.separators.append(QRectF(kInset, top, lineWidth, 0.5));
    addLabel(card, QRectF(kInset, top, lineWidth, 35), QStringLiteral("阅读全文"), Kind::ReadAll,
             fontSize);
    card.arrow = QRectF(lineWidth - 10, top + 10, kArrowSide, kArrowSide);
}

void layoutSingle1(Card& card, const QEVNewsArticle& article, qreal lineWidth,
                   const QEVTextMeasurer* metrics)
{
    card.pictures.append({QRectF(kInset, kInset, lineWidth, kPictureHeight), article.picUrl});
    addTitleStrip(card, article, lineWidth, metrics);
    addLabel(card, QRectF(kInset, 170, lineWidth, 55), article.description, Kind::Description, 14);
    addReadAll(card, 235, lineWidth, 16);
    card.height = 270;
    addTap(card, QRectF(0, 0, card.width, card.height), article);
}

void layoutSingle2(Card& card, const QEVNewsArticle& article, qreal lineWidth, const QString& date)
{
    addLabel(card, QRectF(kInset, kInset, lineWidth, 50), article.title, Kind::Title, 18);
    addLabel(card, QRectF(kInset, 70, lineWidth, 15), date, Kind::Date, 12);
    card.pictures.append({QRectF(kInset, 95, lineWidth, kPictureHeight), article.picUrl});
    addLabel(card, QRectF(kInset, 255, lineWidth, 50), article.description, Kind::Description, 14);
    addReadAll(card, 315, lineWidth, 15);
    card.height = 350;
    addTap(card, QRectF(0, 0, card.width, card.height), article);
}

void layoutSingle3(Card& card, const QEVNewsArticle& article, qreal lineWidth)
{
    card.pictures.append({QRectF(kInset, kInset, lineWidth, lineWidth), article.picUrl});
    card.height = lineWidth + 20;
    addTap(card, QRectF(0, 0, card.width, card.height), article);
}

//! Every article as one line; the picture on the left (template 4) or on the right (5).
void layoutLines(Card& card, const QList<QEVNewsArticle>& articles, qreal lineWidth,
                 bool pictureLeft)
{
    qreal y = 0;
    for (qsizetype i = 0; i < articles.size(); ++i) {
        const QEVNewsArticle& article = articles.at(i);
        const bool outer = i == 0 || i == articles.size() - 1;
        const qreal top = y + (i == 0 ? 15 : 5);
        const qreal rowHeight = outer ? kOuterLineHeight : kInnerLineHeight;
        card.pictures.append(
            {QRectF(pictureLeft ? kInset : lineWidth - kLinePicture, top, kLinePicture,
                    kLinePicture),
             article.picUrl});
        addLabel(card,
                 QRectF(pictureLeft ? 70 : kInset, top, lineWidth - kLinePicture, kLineTitleHeight),
                 article.title, Kind::LineTitle, 14);
        card.separators.append(QRectF(0, y, card.width, 0.5));
        addTap(card, QRectF(0, y, card.width, rowHeight), article);
        y += rowHeight;
    }
    card.height = y;
}

//! The first article large with its title; every further one as a line, picture on the right.
void layoutMulti3(Card& card, const QList<QEVNewsArticle>& articles, qreal lineWidth,
                  const QEVTextMeasurer* metrics)
{
    const QEVNewsArticle& first = articles.first();
    card.pictures.append({QRectF(kInset, kInset, lineWidth, kPictureHeight), first.picUrl, false});
    addTitleStrip(card, first, lineWidth, metrics);
    addTap(card, QRectF(0, 0, card.width, 170), first);
    if (articles.size() < 2) {
        card.height = 180;
        return;
    }
    qreal b = 170;
    for (qsizetype i = 1; i < articles.size(); ++i) {
        const QEVNewsArticle& article = articles.at(i);
        const bool last = i == articles.size() - 1;
        addLabel(card, QRectF(kInset, b, lineWidth - kLinePicture, kInnerLineHeight),
                 article.title, Kind::LineTitle, 14);
        card.pictures.append(
            {QRectF(lineWidth - 40, b + 5, kLinePicture, kLinePicture), article.picUrl, false});
        addTap(card, QRectF(0, b, card.width, last ? kOuterLineHeight : kInnerLineHeight),
               article);
        card.separators.append(QRectF(0, b, card.width, 0.5));
        b += kInnerLineHeight;
    }
    card.height = b + 10;
}

} // namespace

std::optional<QEVNewsContent> parseNewsContent(const QString& text)
{
    const std::optional<QJsonValue> json = QEVJSON::JSONObject(text);
    if (!json || !json->isObject())
        return std::nullopt;
    const QJsonObject object = json->toObject();
    QEVNewsContent content;
    content.templateId = intValueForKey(object, QStringLiteral("template"));
    content.articleCount = intValueForKey(object, QStringLiteral("articleCount"));
    for (const QJsonValue& value : arrayValueForKey(object, QStringLiteral("articles"))) {
        // An element that is not an object reads as an article with every value empty.
        const QJsonObject article = value.toObject();
        content.articles.append({stringValueForKey(article, QStringLiteral("title")),
                                 stringValueForKey(article, QStringLiteral("picUrl")),
                                 stringValueForKey(article, QStringLiteral("url")),
                                 stringValueForKey(article, QStringLiteral("description"))});
    }
    return content;
}

QEVNewsCardLayout layoutNewsCard(const QEVNewsContent& content, int templateId, qreal screenWidth,
                                 const QString& date, const QEVTextMeasurer* metrics)
{
    QEVNewsCardLayout card;
    if (content.articleCount == 0 || content.articles.isEmpty())
        return card;
    card.width = kQEVChatMessageViewNewsWidth(screenWidth);
    const qreal lineWidth = kQEVChatMessageViewNewsLineWidth(screenWidth);
    const QEVNewsArticle& first = content.articles.first();
    switch (templateId) {
    case 1:
        layoutSingle1(card, first, lineWidth, metrics);
        break;
    case 2:
        layoutSingle2(card, first, lineWidth, date);
        break;
    case 3:
        layoutSingle3(card, first, lineWidth);
        break;
    case 4:
    case 5:
        layoutLines(card, content.articles, lineWidth, templateId == 4);
        break;
    case 6:
        layoutMulti3(card, content.articles, lineWidth, metrics);
        break;
    default:
        break;
    }
    return card;
}
