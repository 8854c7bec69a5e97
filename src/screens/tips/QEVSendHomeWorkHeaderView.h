#pragma once

#include <QWidget>

#include <functional>

class QEVButton;
class QLabel;
class QPlainTextEdit;

//! The teacher composers' panel: the receiver line with its add button, the content field and
//! "发送". What is typed is kept as the draft chosen by QEVSetting::isNoticeText (notices and
//! administrator notices share one, homework has its own); the panel neither checks nor sends.
class QEVSendHomeWorkHeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;

    explicit QEVSendHomeWorkHeaderView(QWidget* parent = nullptr);

    QLabel* receiverLabel() const { return m_receiverLabel; }
    QPlainTextEdit* contentTextView() const { return m_contentTextView; }
    QEVButton* addButton() const { return m_addButton; }
    QEVButton* sendButton() const { return m_sendButton; }

    //! The line shows the text after one leading blank.
    void setReceiver(const QString& receiver);
    //! The line's text, leading blank included.
    QString receiver() const;
    QString content() const;
    //! Shows the current draft; the text given is not used (creators pass the empty text).
    void setContent(const QString& content);

    //! Run by the add button.
    std::function<void()> addBlock;
    //! Run by the send button after the draft was emptied.
    std::function<void()> sendBlock;

    void toggleAdd();
    void toggleSend();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void textViewDidChange();
    static QString currentDraft();
    static void setCurrentDraft(const QString& text);

    QLabel* m_receiverLabel = nullptr;
    QPlainTextEdit* m_contentTextView = nullptr;
    QLabel* m_receiverTitle = nullptr;
    QLabel* m_contentTitle = nullptr;
    QEVButton* m_addButton = nullptr;
    QEVButton* m_sendButton = nullptr;
};
