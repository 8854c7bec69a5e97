#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

class QEVButton;
class QEVGrowingTextView;
class QEVStretchImageView;

//! The 50-point input bar at the bottom of a screen. Chat (type 1): a mode button, the more
//! button and a text field growing to four lines, or in its place the hold-to-talk button.
//! Comment (type 2): the text field alone. Any other type: an empty bar. The owner wires the
//! buttons and the text field; the bar only lays them out and stretches with its height.
class QEVInputBarView : public QWidget {
    Q_OBJECT
public:
    enum Type : qint64 { Chat = 1, Comment = 2 };
    static constexpr qreal kHeight = 50;
    static constexpr int kMaxLines = 4;

    explicit QEVInputBarView(qint64 type, QWidget* parent = nullptr);

    qint64 type() const { return m_type; }
    QEVGrowingTextView* textView() const { return m_textView; }
    QEVStretchImageView* entryImageView() const { return m_entryImageView; }
    //! Chat only (made on first use): the mode button, the more button, the hold-to-talk button.
    QEVButton* leftOperButton();
    QEVButton* rightOperButton();
    QEVButton* voiceInputButton();
    bool hasButtons() const { return m_leftOperButton != nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    //! A child that keeps its margins as the bar changes size (UIKit's resizing masks).
    struct Stretch {
        QWidget* view;
        QRectF frame;
        bool flexibleWidth;
        bool flexibleHeight;
    };
    void loadChatInputType();
    void loadCommentType();
    void loadField(qreal left, const QColor& background);
    void place(QWidget* view, const QRectF& frame, bool flexibleWidth, bool flexibleHeight);

    qint64 m_type;
    qreal m_baseWidth;
    QEVGrowingTextView* m_textView = nullptr;
    QEVStretchImageView* m_entryImageView = nullptr;
    QEVButton* m_leftOperButton = nullptr;
    QEVButton* m_rightOperButton = nullptr;
    QEVButton* m_voiceInputButton = nullptr;
    QList<Stretch> m_stretches;
};
