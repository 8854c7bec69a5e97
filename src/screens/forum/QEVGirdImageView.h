#pragma once

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

class QEVImageView;
struct QEVPhoto;

//! The pictures of a topic under its text: remote thumbnails that open the photo browser on a tap
//! and report their full-size address on a long press, or local pictures that only show. A grid
//! is filled once; each row gives its topic a grid of its own.
class QEVGirdImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kGap = 5;
    //! Tags of remote pictures start here: the tag less this is the picture's index.
    static constexpr int kTagBase = 1000;

    //! The side of one picture for a screen `screenWidth` wide.
    static qreal girdImageViewSize(qreal screenWidth);
    //! The grid's width: three pictures and two gaps.
    static qreal gridWidth(qreal screenWidth);
    //! Where `count` pictures of side `side` go: four as two rows of two, any other number in
    //! rows of three; with `enlargeSingle` one picture alone is a square of two sides and a gap.
    static QList<QRectF> pictureFrames(int count, qreal side, bool enlargeSingle);
    //! The height those pictures take; 0 for none.
    static qreal gridHeight(int count, qreal side, bool enlargeSingle);
    //! The thumbnail address of each full-size picture: its own, or the full-size address when
    //! the thumbnail list is shorter or the address is empty.
    static QStringList thumbnailsFor(const QStringList& thumbURLs, const QStringList& imageURLs);

    explicit QEVGirdImageView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~QEVGirdImageView() override;

    //! Shows one remote picture per full-size address and sets the grid's height; nothing for
    //! an empty list.
    void setThumbImageURLs(const QStringList& thumbURLs, const QStringList& imageURLs);
    //! Shows local pictures, each one side square, with no interaction; nothing for none.
    void setImages(const QList<QPixmap>& images);

    const QStringList& imageURLs() const { return m_imageURLs; }
    const QList<std::shared_ptr<QEVPhoto>>& photos() const { return m_photos; }
    const QList<QEVImageView*>& pictureViews() const { return m_pictureViews; }

Q_SIGNALS:
    //! A long press began on a remote picture: its full-size address and its view.
    void didLongPressGirdImageView(const QUrl& imageURL, QEVImageView* pictureView);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEVImageView* addPicture(const QRectF& frame);
    void openBrowser(int index);

    QStringList m_imageURLs;
    QList<std::shared_ptr<QEVPhoto>> m_photos;
    QList<QEVImageView*> m_pictureViews;
};
