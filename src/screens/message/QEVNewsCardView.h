#pragma once

#include <QVariantMap>
#include <QWidget>

#include <memory>

class QEVLongPressRecognizer;
struct QEVNewsCardLayout;

//! The white card of a news message, built once from its layout: pictures, titles, the
//! "阅读全文" line and one tap area per article.
class QEVNewsCardView : public QWidget {
    Q_OBJECT
public:
    explicit QEVNewsCardView(std::shared_ptr<const QEVNewsCardLayout> layout,
                             QWidget* parent = nullptr);

    const QEVNewsCardLayout& layout() const { return *m_layout; }

Q_SIGNALS:
    //! An article was tapped: {"title", "url"} as the message gave them.
    void articleClicked(const QVariantMap& article);
    //! A long press began anywhere on the card.
    void longPressBegan();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();

    std::shared_ptr<const QEVNewsCardLayout> m_layout;
};

//! `text` broken into at most `maxLines` lines of `width` in `font`, the last one cut at its tail
//! with "…" when the text goes on; breaks at characters when `anywhere`, else at words.
QString qev_clampedText(const QString& text, const QFont& font, qreal width, int maxLines,
                        bool anywhere = false);
