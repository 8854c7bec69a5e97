#pragma once

#include "screens/favorite/QEVFavoriteDetailLayout.h"

#include <QWidget>

#include <memory>

class QEVButton;
class QEVImageView;
class QEVMessageLable;
class QEVMessageTimeLabel;
class QEVStretchImageView;
class QEVVoiceView;
class QLabel;
struct QEVFavorite;

//! One favourite shown the way the chat shows a message: the time pill, the author's avatar and
//! a bubble with the text, the picture, the voice or the link. It lays itself out once when made
//! (a picture once more when its thumbnail loads at a size the layout did not know) and reports
//! taps.
class QEVFavoriteDetailView : public QWidget {
    Q_OBJECT
public:
    explicit QEVFavoriteDetailView(const QEVFavorite& favorite, QWidget* parent = nullptr);
    ~QEVFavoriteDetailView() override;

    const QEVFavoriteDetailLayout& layout() const { return m_layout; }
    QEVMessageTimeLabel* timeLabel() const { return m_timeLabel; }
    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QEVStretchImageView* bgBubbleImageView() const { return m_bgBubbleImageView; }
    //! Present for the layouts that use them.
    QEVMessageLable* contentLabel() const { return m_contentLabel; }
    QEVImageView* contentImageView() const { return m_contentImageView; }
    QEVVoiceView* contentVoiceView() const { return m_contentVoiceView; }
    QLabel* voiceLengthLabel() const { return m_voiceLengthLabel; }
    //! Lies over the picture, the voice or a link bubble and takes their taps.
    QEVButton* tapButton() const { return m_tapButton; }

    //! A link of the text: "URL:" or "TEL:" and its value; anything else is ignored.
    void messageLabelDidSelectLinkWithURL(const QString& url);
    void tapImageView();
    void tapVoiceView();
    void tapLink();

Q_SIGNALS:
    void didSelectLinkWithURL(QEVFavoriteDetailView* view, const QString& url);
    void didSelectNumberWithTel(QEVFavoriteDetailView* view, const QString& number);
    void didSelectImageView(QEVFavoriteDetailView* view, QEVImageView* imageView);
    void didSelectShareURL(QEVFavoriteDetailView* view, const QString& url, bool hasUserInfo);
    //! The layout changed (a picture's thumbnail arrived at a size it did not know).
    void didRelayoutView(QEVFavoriteDetailView* view);

private:
    void applyLayout();
    void loadPicture();
    void relayoutPicture(const QSizeF& loaded);

    std::shared_ptr<const QEVFavorite> m_favorite;
    QEVFavoriteDetailLayout m_layout;
    QEVMessageTimeLabel* m_timeLabel = nullptr;
    QEVImageView* m_avatarImageView = nullptr;
    QEVStretchImageView* m_bgBubbleImageView = nullptr;
    QEVMessageLable* m_contentLabel = nullptr;
    QEVImageView* m_contentImageView = nullptr;
    QEVVoiceView* m_contentVoiceView = nullptr;
    QLabel* m_voiceLengthLabel = nullptr;
    QEVButton* m_tapButton = nullptr;
};
