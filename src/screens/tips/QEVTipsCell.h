#pragma once

#include "screens/tips/QEVTipsRowLayout.h"
#include "ui/QEVTableViewCell.h"

#include <QPixmap>
#include <QPointer>

#include <memory>

class QEVLongPressRecognizer;
class QEVMessage;
class QEVPaintedView;

//! One tip painted from its data: the sender (avatar and name from the address book), the
//! relative time kept current, the text on a light-blue panel and, for performance notes, the
//! flower or leaf. A long press offers "复制", which copies the text after its first ":".
class QEVTipsCell : public QEVTableViewCell {
    Q_OBJECT
public:
    QEVTipsCell(QEVTipsRowKind kind, const QString& reuseIdentifier, QWidget* parent = nullptr);
    ~QEVTipsCell() override;

    //! The height of a row of this kind for the tip at `width`.
    static qreal heightForCellWithObj(QEVTipsRowKind kind, const QEVMessage& tip, qreal width);

    //! Fills the row from the tip.
    void updateCellWithObj(const std::shared_ptr<QEVMessage>& tip);
    void prepareForReuse() override;

    QEVTipsRowKind kind() const { return m_kind; }
    //! What the row shows, for tests and the copy action.
    QString nameText() const { return m_name; }
    QString contentText() const { return m_text; }
    QString timeText() const;
    //! The flower or leaf shown, empty on notice rows.
    QString iconName() const { return m_iconName; }
    //! Whether the avatar shows the placeholder (no sender, no address or not loaded yet).
    bool showsPlaceholderAvatar() const { return m_avatar.isNull(); }
    QEVLongPressRecognizer* longPressRecognizer() const { return m_longPress; }
    //! The frames the row is painted with.
    const QEVTipsRowFrames& frames() const { return m_frames; }

    //! Puts the row's text after its first ASCII ":" on the clipboard.
    void goCopy();
    //! The shared menu with the single item "复制", pointing at the text.
    void showCopyMenu();

protected:
    void layoutSubviews() override;

private:
    void paintRow(QPainter& painter) const;

    QEVTipsRowKind m_kind;
    std::shared_ptr<QEVMessage> m_tip;
    QString m_name;
    QString m_text;
    QString m_iconName;
    QPixmap m_avatar;
    QEVTipsRowFrames m_frames;
    QEVPaintedView* m_canvas = nullptr;
    QEVLongPressRecognizer* m_longPress = nullptr;
};
