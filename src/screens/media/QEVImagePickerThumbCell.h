#pragma once

#include "ui/QEVCollectionViewCell.h"

#include <QSizeF>

#include <functional>

class QEVImagePickerCheckButton;
class QEVImageView;

//! A grid item: the thumbnail filling the square and the tick at its top right. The tag is the
//! item's index plus 1000. A thumbnail that arrives after the cell moved on to another picture
//! is dropped; a picture file that cannot be read shows a square that says so.
class QEVImagePickerThumbCell : public QEVCollectionViewCell {
    Q_OBJECT
public:
    static constexpr int kTagOffset = 1000;
    static constexpr int kCheckSide = 30;
    static QString reuseIdentifier() { return QStringLiteral("QEVImagePickerThumbCell"); }
    //! The item's size on the current screen.
    static QSizeF sizeForCell();

    explicit QEVImagePickerThumbCell(QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QEVImageView* imageView() const { return m_imageView; }
    QEVImagePickerCheckButton* checkedButton() const { return m_checkedButton; }
    //! The picture file the cell shows.
    QString asset() const { return m_asset; }
    void updateCellWithObj(const QString& asset);
    bool isChecked() const;
    //! The picture's file could not be read (its thumbnail came back empty).
    bool isUnreadable() const { return m_unreadable; }
    void setChecked(bool checked);
    void prepareForReuse() override;

    //! (the cell's tag, the tick's new state) after the user flipped it.
    std::function<void(int tag, bool checked)> checkedBlock;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QEVImageView* m_imageView;
    QEVImagePickerCheckButton* m_checkedButton;
    QString m_asset;
    int m_tag = 0;
    bool m_unreadable = false;
};
