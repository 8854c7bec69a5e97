#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QEVButton;
class QEVContactGroup;
class QEVContactUser;
class QEVTipsModel;
class QEVViewController;
class QLabel;
class QPlainTextEdit;

//! The daily-performance composer: receivers, a red flower or a green leaf with a preset or
//! typed comment, and "发送", which checks and hands the note to the screen's model.
class QEVPerformanceComposerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 300;
    static constexpr int kRedFlowerTag = 10001;
    static constexpr int kGreenLeafTag = 10002;
    //! The sheet's button index of "自己填写".
    static constexpr int kOwnCommentIndex = 5;

    QEVPerformanceComposerView(QEVTipsModel* model, QEVViewController* screen,
                               QWidget* parent = nullptr);

    QLabel* beCommentedLabel() const { return m_beCommentedLabel; }
    QPlainTextEdit* commentTextView() const { return m_commentTextView; }
    QLabel* placeHolderLabel() const { return m_placeHolderLabel; }
    QLabel* hintLabel() const { return m_hintLabel; }
    QEVButton* flowerButton(int tag) const;
    QEVButton* sendButton() const { return m_sendButton; }

    qint8 performanceType() const { return m_performanceType; }
    const QList<qint64>& receiverIds() const { return m_receiverIds; }
    qint8 receiverType() const { return m_receiverType; }

    //! Shows the flower's (10001) or leaf's sheet of preset comments.
    void shortcutComment(int tag);
    //! What the sheet's button `index` does for the flower or leaf of `tag`.
    void applyShortcut(int tag, int index);
    //! Clears the receivers and opens the class picker.
    void addContacts();
    void chooseClasses(const QList<std::shared_ptr<QEVContactGroup>>& classes);
    void chooseContacts(const QList<std::shared_ptr<QEVContactUser>>& contacts);
    //! Checks and sends the note; a refused send keeps everything.
    void postComment();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString receiverLine() const;
    void setReceiverLine(const QString& line);

    QPointer<QEVTipsModel> m_model;
    QPointer<QEVViewController> m_screen;
    QLabel* m_title = nullptr;
    QLabel* m_beCommentedLabel = nullptr;
    QEVButton* m_addButton = nullptr;
    QEVButton* m_goodButton = nullptr;
    QEVButton* m_badButton = nullptr;
    QPlainTextEdit* m_commentTextView = nullptr;
    QLabel* m_placeHolderLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    QEVButton* m_sendButton = nullptr;
    qint8 m_performanceType = 31;
    QList<qint64> m_receiverIds;
    qint8 m_receiverType = 0;
};
