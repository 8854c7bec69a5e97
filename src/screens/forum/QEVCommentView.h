#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QEVButton;
class QEVCommentLabel;
class QEVImageView;
class QEVMessageLable;
class QEVStretchImageView;
class QEVTextMeasurer;
struct QEVComment;
struct QEVForumTopic;

//! The speech bubble under a class-circle topic: one line of the names that liked it, then one
//! row per comment, a long list folded to its first rows behind "查看全部" / "收起". Every tap
//! on a name, address, number, row or the fold control is reported to the host. A block shows
//! one topic: the host builds a new block when the topic changes.
class QEVCommentView : public QWidget {
    Q_OBJECT
    Q_MOC_INCLUDE("ui/QEVCommentLabel.h")
public:
    //! Rows a folded list shows.
    static constexpr int kFoldedCommentCount = 4;
    static constexpr qreal kLineSpacing = 3;
    static constexpr qreal kFontSize = 14;
    //! The block's width in a board feed's topic row, and in a personal page's row, on a screen
    //! of `screenWidth` (by default the present one).
    static qreal commentLineWidth(qreal screenWidth);
    static qreal commentLineWidthForUserPage(qreal screenWidth);
    static qreal commentLineWidth();
    static qreal commentLineWidthForUserPage();

    //! The remark name the address book gives a user; nothing when the user is no contact.
    using AliasLookup = std::function<std::optional<QString>(qint64 userId)>;
    //! The likes line: each liker's remark name when it has a non-empty one, else the name the
    //! like carries.
    static QString likesMarkup(const QEVForumTopic& topic, const AliasLookup& aliasOf);
    //! A comment row. Writer and answered person show their remark name when they are contacts
    //! (even an empty one), except the signed-in user, who shows the name the comment carries.
    static QString commentMarkup(const QEVComment& comment, qint64 ownUserId,
                                 const AliasLookup& aliasOf);

    //! How many of `commentCount` comments show: the first kFoldedCommentCount of a folded list
    //! (fold type 1) unless the block always unfolds, else all.
    static int shownCommentCount(int commentCount, qint64 commentFoldType, bool isDefaultUnFold);

    //! Where the parts of a block of `width` go (y grows down from 10).
    struct Layout {
        //! Empty without likes.
        QRectF likesFrame;
        QList<QRectF> rowFrames;
        //! Empty when the fold control is hidden.
        QRectF foldFrame;
        QRectF foldArrowFrame;
        qreal height = 0;
    };
    //! The block for the shown texts of the likes line ("" without likes) and of the shown rows,
    //! measured in the block's font at its line spacing.
    static Layout layoutFor(qreal width, const QString& likesText, const QStringList& rowTexts,
                            bool showsFoldControl, const QEVTextMeasurer& measurer);

    //! The block setTopic builds for a topic at `width`, worked out without building it (a topic
    //! row's height needs it before the row exists).
    static Layout layoutForTopic(const QEVForumTopic& topic, qreal width, bool isDefaultUnFold,
                                 qint64 ownUserId, const AliasLookup& aliasOf,
                                 const QEVTextMeasurer& measurer);

    explicit QEVCommentView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~QEVCommentView() override;

    bool isUsedForUserPage() const { return m_isUsedForUserPage; }
    //! Set before the topic: a block in a personal page row takes that row's width.
    void setIsUsedForUserPage(bool isUsedForUserPage);
    bool isDefaultUnFold() const { return m_isDefaultUnFold; }
    //! Set before the topic: every comment shows and there is no fold control.
    void setIsDefaultUnFold(bool isDefaultUnFold) { m_isDefaultUnFold = isDefaultUnFold; }

    std::shared_ptr<QEVForumTopic> topic() const { return m_topic.lock(); }
    //! Builds the block for a topic; the topic already shown changes nothing. A topic without
    //! likes and comments adds nothing.
    void setTopic(const std::shared_ptr<QEVForumTopic>& topic);
    //! The fold control's action: flips the topic's fold state and tells the host, which builds
    //! the rows again.
    void toggleFold();

    //! The height the parts need, unrounded.
    qreal blockHeight() const { return m_blockHeight; }
    QEVMessageLable* likesLabel() const { return m_likesLabel; }
    const QList<QEVCommentLabel*>& rows() const { return m_rows; }
    QEVButton* foldButton() const { return m_foldButton; }
    QEVImageView* foldArrowImageView() const { return m_foldArrowImageView; }
    QEVStretchImageView* bgImageView() const { return m_bgImageView; }

Q_SIGNALS:
    void clickedWithUserId(qint64 userId);
    void clickedWithHttp(const QUrl& url);
    void clickedWithTel(const QString& number);
    void clickedWithComment(const std::shared_ptr<QEVComment>& comment);
    void clickedFoldTopic(const std::shared_ptr<QEVForumTopic>& topic);
    //! A long press on a row began; `text` is the comment as written, without markup.
    void didLongPressView(QEVCommentLabel* row, QEVCommentView* view, const QString& text);

private:
    void dispatchLink(const QString& linkText);
    QEVCommentLabel* addRow(const QRectF& frame, const std::shared_ptr<QEVComment>& comment,
                            const QString& marked);
    void addFoldControl(const QRectF& frame, const QRectF& arrowFrame, qint64 commentFoldType);

    std::weak_ptr<QEVForumTopic> m_topic;
    bool m_isUsedForUserPage = false;
    bool m_isDefaultUnFold = false;
    qreal m_blockHeight = 0;
    QEVStretchImageView* m_bgImageView = nullptr;
    QEVMessageLable* m_likesLabel = nullptr;
    QList<QEVCommentLabel*> m_rows;
    QEVButton* m_foldButton = nullptr;
    QEVImageView* m_foldArrowImageView = nullptr;
};
