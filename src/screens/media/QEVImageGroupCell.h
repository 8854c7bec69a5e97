/*
 * Declares a reusable row that keeps one image view and one label, refilled by updateCellWithAlbum
 * and placed by layoutSubviews.
 */
#pragma once

#include "ui/QEVTableViewCell.h"

class QEVImageView;
class QLabel;
struct QEVImagePickerAlbum;

//! A row of the album list: the album's cover and "title (count)".
class QEVImageGroupCell : public QEVTableViewCell {
    Q_OBJECT
public:
    // Doubles as the cover's width, so the cover is square when the content has this height.
    static constexpr int kHeight = 55;
    static QString reuseIdentifier() { return QStringLiteral("QEVImageGroupCell"); }
    static int heightForCell() { return kHeight; }

    explicit QEVImageGroupCell(QWidget* parent = nullptr);

    QEVImageView* posterImageView() const { return m_posterImageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    void updateCellWithAlbum(const QEVImagePickerAlbum& album);

protected:
    void layoutSubviews() override;

private:
    // Created under the content view, which deletes it as its parent.
    QEVImageView* m_posterImageView;
    QLabel* m_titleLabel;
};
