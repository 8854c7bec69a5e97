#pragma once

#include <QMarginsF>
#include <QWidget>

class QTextEdit;

//! A multi-line text field that grows a line at a time with its text, from its height at one
//! line up to maxNumberOfLines, and scrolls its text beyond. Each height change is announced
//! before the view takes the new height, so the owner can move the views around it.
class QEVGrowingTextView : public QWidget {
    Q_OBJECT
public:
    enum class ReturnKeyType { Default, Send };

    explicit QEVGrowingTextView(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setFont(const QFont& font);
    //! Space kept between the view's edges and its text.
    void setContentInset(const QMarginsF& inset);
    QMarginsF contentInset() const { return m_inset; }
    int maxNumberOfLines() const { return m_maxLines; }
    void setMaxNumberOfLines(int lines);
    //! Send: the return key inserts no line break but reports returnKeyPressed.
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    //! The number of lines the text takes at the current width.
    int lineCount() const;
    //! The height the view takes for a number of lines (its one-line height plus a line height
    //! for each further line, up to the maximum).
    qreal heightForLines(int lines) const;

    bool isFirstResponder() const;
    void becomeFirstResponder();
    void resignFirstResponder();

    QTextEdit* internalTextView() const { return m_textView; }

Q_SIGNALS:
    //! The view is about to take a new height (after it: heightChanged).
    void willChangeHeight(qreal height);
    void heightChanged(qreal height);
    void textChanged();
    void returnKeyPressed();
    void didBeginEditing();
    void didEndEditing();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshHeight();
    void placeTextView();

    QTextEdit* m_textView;
    QMarginsF m_inset;
    int m_maxLines = 3;
    //! The height at one line: the height the view was given while its text took one line.
    qreal m_oneLineHeight = 0;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    bool m_resizingItself = false;
};
