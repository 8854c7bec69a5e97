#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>

class QEVButton;
class QEVImageView;

//! The bar that slides out to the left of a topic's comment-and-like button: like (or take the
//! like back) and comment. Each button hides the bar and then runs the host's block; a second
//! show at the same point closes the bar.
class QEVTopicCommentLikeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr int kShownWidth = 150;
    static constexpr int kAnimationMsec = 200;

    explicit QEVTopicCommentLikeView(QWidget* parent = nullptr);
    ~QEVTopicCommentLikeView() override;

    //! Shows the bar with its right edge at `point` (the host's coordinates), centred on its y,
    //! growing leftwards; hides it instead when it already shows at that very point.
    void showFromPoint(const QPointF& point, bool canLike);
    //! "赞" when the user may like, else "取消".
    void setCanLike(bool canLike);
    //! Fades the bar out; once faded it is hidden with full opacity again.
    void hide();

    QPointF lastPoint() const { return m_lastPoint; }
    //! Whether the bar shows (a fade-out under way counts as hidden).
    bool isShowing() const { return !isHidden() && !m_hiding; }
    qreal alpha() const { return m_alpha; }

    std::function<void()> likeBlock;
    std::function<void()> commentBlock;

    QEVButton* likeButton() const { return m_likeButton; }
    QEVButton* commentButton() const { return m_commentButton; }
    QEVImageView* devideLine() const { return m_devideLine; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QEVButton* makeButton(const QString& title, const QString& image);
    void setAlpha(qreal alpha);
    void likeTapped();
    void commentTapped();

    QEVButton* m_likeButton;
    QEVImageView* m_devideLine;
    QEVButton* m_commentButton;
    QPointF m_lastPoint;
    qreal m_alpha = 1;
    bool m_hiding = false;
    //! Counts shows and hides, so that an animation outrun by a newer one stops.
    int m_generation = 0;
};
