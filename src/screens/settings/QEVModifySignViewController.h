#pragma once

#include "ui/QEVViewController.h"

#include <optional>

class QEVReplyWait;
class QLabel;
class QPlainTextEdit;

//! A one-field editor of the growth motto (or the personal signature), at most 30 UTF-16 units
//! when saved; characters the service cannot keep, such as emoji, become "[表情]".
class QEVModifySignViewController : public QEVViewController {
    Q_OBJECT
public:
    //! signType of the growth motto; any other value edits the personal signature.
    static constexpr int kGrowthMotto = 2;
    static constexpr int kMaxLength = 30;

    //! What an edit that puts `replacement` into the text does.
    enum class InputAction {
        //! The edit goes through.
        Accept,
        //! The return key: the keyboard closes, no line break.
        CloseKeyboard,
        //! Refused; "[表情]" is appended to the end of the text instead.
        AppendEmojiMark,
    };
    static InputAction inputAction(const QString& replacement);
    //! Units left below the limit; negative past it.
    static int remainingCount(const QString& text) { return kMaxLength - int(text.size()); }
    //! The alert of a text past the limit, for the editor's title.
    static QString tooLongMessage(const QString& title);

    explicit QEVModifySignViewController(int signType = kGrowthMotto, QWidget* parent = nullptr);
    ~QEVModifySignViewController() override;

    int signType() const { return m_signType; }
    QPlainTextEdit* contentTextView() const { return m_contentTextView; }
    QLabel* countLabel() const { return m_countLabel; }
    //! The text sent and not answered yet.
    std::optional<QString> pendingText() const { return m_pendingText; }

    QEVBarButtonItem* rightBarButtonItem() override;
    //! Sends the text when it is within the limit; else the alert, and nothing is sent.
    void goSave();
    void updateCountLabel();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    //! The input filter: true lets the edit through.
    bool shouldChangeText(const QString& replacement);
    void modifySignNotify();
    void modifySignFailed(const QString& text);

    int m_signType;
    QPlainTextEdit* m_contentTextView = nullptr;
    QLabel* m_countLabel = nullptr;
    std::optional<QString> m_pendingText;
    //! The change sent, until the service answers it.
    QEVReplyWait* m_saveWait = nullptr;
};
