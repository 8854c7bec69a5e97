#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QEVTextMeasurer;

//! One article of a news message.
struct QEVNewsArticle {
    QString title;
    QString picUrl;
    QString url;
    QString description;
};

//! What a news message carries: its card template, the count the server gave and the articles.
struct QEVNewsContent {
    int templateId = 0;
    int articleCount = 0;
    QList<QEVNewsArticle> articles;
};

//! Reads a news message's JSON text tolerantly (a missing or wrongly typed value reads as 0 or
//! empty); nothing when the text is not a JSON object.
std::optional<QEVNewsContent> parseNewsContent(const QString& text);

//! The card of a news message: every view it holds, in the order they are stacked, in card
//! coordinates. Empty (height 0) when the message has nothing to show.
struct QEVNewsCardLayout {
    enum class LabelKind {
        //! Bold 15, white, over the dark strip of the first picture.
        StripTitle,
        //! Bold 18, black, two lines at most.
        Title,
        //! System 12, grey 140: the day the message came.
        Date,
        //! System 14, grey 140, three lines at most.
        Description,
        //! "阅读全文": system 16 in template 1, 15 in template 2.
        ReadAll,
        //! Bold 14, black, two lines at most, cut at the tail.
        LineTitle,
    };
    struct Label {
        QRectF frame;
        QString text;
        LabelKind kind = LabelKind::LineTitle;
        qreal fontSize = 14;
    };
    struct Picture {
        QRectF frame;
        QString url;
        //! Loads with a spinner (templates 1 to 5); template 6 loads plainly.
        bool withSpinner = true;
    };
    //! A tap area: its article's title and url go to the row's owner as they are.
    struct TapArea {
        QRectF frame;
        QString title;
        QString url;
    };

    qreal width = 0;
    qreal height = 0;
    QList<Picture> pictures;
    //! The dark strip under the first title (templates 1 and 6); empty elsewhere.
    QRectF titleStrip;
    QList<Label> labels;
    QList<QRectF> separators;
    //! The arrow of the "阅读全文" line; empty where there is none.
    QRectF arrow;
    QList<TapArea> tapAreas;

    bool isEmpty() const { return height <= 0; }
};

//! The card of `content` drawn in template `templateId` (1-6) on a screen `screenWidth` wide.
//! `date` is the text of the date line (template 2). `metrics` null: the installed measurer.
QEVNewsCardLayout layoutNewsCard(const QEVNewsContent& content, int templateId, qreal screenWidth,
                                 const QString& date, const QEVTextMeasurer* metrics = nullptr);
