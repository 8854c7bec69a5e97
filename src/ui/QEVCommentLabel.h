#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>

class QEVHighlightView;
class QEVMessageLable;
class QEVTimer;
struct QEVComment;

//! One comment row under a class-circle topic: link markup drawn in one label, grey while
//! touched or long-pressed. A tap (QEVTapRule) is reported a moment after the finger lifts, so
//! quick repeated taps make one report; a tap a name, address or number in the row took is that
//! link's only, and a drag reports nothing.
class QEVCommentLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDefaultLineSpacing = 3;
    //! Joins taps closer than this.
    static constexpr int kTapDelayMsec = 100;
    //! Added to the text's height for the row's.
    static constexpr qreal kHeightPadding = 2.5;
    static QColor linkColor() { return QColor(40, 77, 134); }

    explicit QEVCommentLabel(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~QEVCommentLabel() override;

    //! Shows link markup (Utils::markedCommentText) and takes the height it needs at the row's
    //! width (x, y and width stay).
    void setText(const QString& marked);
    //! The height the last text needs: the text's own plus kHeightPadding, unrounded.
    qreal rowHeight() const { return m_rowHeight; }
    //! The text at the row's width: its height unrounded, with the row's padding.
    static qreal rowHeightForText(qreal textHeight) { return textHeight + kHeightPadding; }

    //! The comment the row shows.
    const std::shared_ptr<QEVComment>& obj() const { return m_obj; }
    void setObj(std::shared_ptr<QEVComment> comment) { m_obj = std::move(comment); }

    void setTextColor(const QColor& color);
    void setTextAlignment(Qt::Alignment alignment);
    void setLineSpacing(qreal spacing);

    bool isHighlighted() const;
    QEVMessageLable* label() const { return m_label; }
    QEVHighlightView* bgView() const { return m_bgView; }

Q_SIGNALS:
    void didClickedLabel(QEVCommentLabel* label);
    void didLongPressLabel(QEVCommentLabel* label);
    //! A link was tapped: its whole link text ("USER:…", "URL:…" or "TEL:…").
    void didSelectLinkWithURL(QEVCommentLabel* label, const QString& url);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    //! The finger lifted: a tap is reported after kTapDelayMsec, anything else only drops the grey.
    void touchEnded(bool tapped);

    QEVHighlightView* m_bgView;
    QEVMessageLable* m_label;
    std::unique_ptr<QEVTimer> m_tapTimer;
    std::shared_ptr<QEVComment> m_obj;
    qreal m_rowHeight = 0;
};
