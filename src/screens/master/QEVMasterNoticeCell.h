#pragma once

#include "screens/tips/QEVTipsRowLayout.h"
#include "ui/QEVTableViewCell.h"

#include <QPixmap>

#include <memory>

class QEVLongPressRecognizer;
class QEVPaintedView;
struct QEVMasterMessage;

//! One administrator notice painted from its record: the sender's avatar and name, the relative
//! time kept current, and the text on a light-blue panel. A long press offers "复制", which copies
//! the text after its first ":". Serves the received list and the composer's sent list.
class QEVMasterNoticeCell : public QEVTableViewCell {
    Q_OBJECT
public:
    explicit QEVMasterNoticeCell(QWidget* parent = nullptr);
    ~QEVMasterNoticeCell() override;

    static QString reuseIdentifier() { return QStringLiteral("QEVMasterNoticeCell"); }
    //! The height of the record's row at `width`, measured afresh.
    static qreal heightForCellWithObj(const QEVMasterMessage& record, qreal width);

    //! Fills the row from the record (none empties it).
    void updateCellWithObj(const std::shared_ptr<QEVMasterMessage>& record);
    void prepareForReuse() override;

    //! What the row shows, for tests and the copy action.
    QString titleText() const;
    QString contentText() const;
    QString timeText() const;
    bool showsPlaceholderAvatar() const { return m_avatar.isNull(); }
    QEVLongPressRecognizer* longPressRecognizer() const { return m_longPress; }
    const QEVTipsRowFrames& frames() const { return m_frames; }

    //! Puts the text after its first ASCII ":" on the clipboard.
    void goCopy();
    //! The shared menu with the single item "复制", pointing at the text.
    void showCopyMenu();

protected:
    void layoutSubviews() override;

private:
    void paintRow(QPainter& painter) const;

    std::shared_ptr<QEVMasterMessage> m_record;
    QPixmap m_avatar;
    QEVTipsRowFrames m_frames;
    QEVPaintedView* m_canvas = nullptr;
    QEVLongPressRecognizer* m_longPress = nullptr;
};
