#pragma once

#include "ui/QEVTableViewCell.h"

#include <QPixmap>
#include <QRectF>

#include <memory>

class QEVPaintedView;
struct QEVMNLIOAnswerModel;

//! Where the parts of a question row lie in a content view of `width`.
struct QEVMENLIOPhotoAnswerRowFrames {
    QRectF avatar;
    QRectF name;
    QRectF time;
    QRectF badge;
    QRectF photo;
    QRectF text;
};
QEVMENLIOPhotoAnswerRowFrames photoAnswerRowFrames(qreal width);
//! The row's question text: the abstract, or "没有搜到答案" when the record has no answer page.
QString photoAnswerRowText(const QEVMNLIOAnswerModel& record);

//! One question of the history, painted from its record: the user's own avatar and name, the
//! relative time of the question, its thumbnail and its text.
class QEVMENLIOPhotoAnswerListCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 120;

    explicit QEVMENLIOPhotoAnswerListCell(QWidget* parent = nullptr);
    ~QEVMENLIOPhotoAnswerListCell() override;

    static QString cellReuseIdentifier() { return QStringLiteral("QEVMENLIOPhotoAnswerListCell"); }
    static qreal heightForCell() { return kHeight; }

    //! Fills the row from the record at `index`; nothing for no record.
    void updateWithMENLIOModel(const std::shared_ptr<QEVMNLIOAnswerModel>& record, qint64 index);
    void prepareForReuse() override;

    const std::shared_ptr<QEVMNLIOAnswerModel>& answerModel() const { return m_record; }
    qint64 index() const { return m_index; }
    // What the row shows.
    QString nameText() const { return m_name; }
    QString questionText() const { return m_text; }
    QString timeText() const;
    bool showsPlaceholderPhoto() const { return m_photo.isNull(); }

protected:
    void layoutSubviews() override;

private:
    void paintRow(QPainter& painter) const;

    std::shared_ptr<QEVMNLIOAnswerModel> m_record;
    qint64 m_index = -1;
    QString m_name;
    QString m_text;
    QPixmap m_avatar;
    QPixmap m_photo;
    QEVMENLIOPhotoAnswerRowFrames m_frames;
    QEVPaintedView* m_canvas = nullptr;
};
