#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

//! A non-blocking alert over the key window: title, message and buttons. The cancel button has
//! index 0 and the others follow in order; the kept callback hears the tapped index once the
//! alert is dismissed, and the alert then removes itself.
class QEVAlertView : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(int buttonIndex)>;

    QEVAlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
        const QStringList& otherButtonTitles = {}, QWidget* host = nullptr);

    void show();
    //! Shows the alert; without a callback it is only shown.
    void showWithCompletion(Completion completion);
    void dismissWithClickedButtonIndex(int index);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    int cancelButtonIndex() const { return m_hasCancel ? 0 : -1; }
    QStringList buttonTitles() const { return m_buttonTitles; }
    QPushButton* buttonAt(int index) const;
    //! A one-line text input below the message, made on first use (the plain-text-input alert).
    QLineEdit* textField();
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    //! The alerts currently shown over a host (the key window when null), oldest first.
    static QList<QEVAlertView*> visibleAlerts(QWidget* host = nullptr);

Q_SIGNALS:
    void clickedButtonAtIndex(int index);
    void didDismissWithButtonIndex(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanel();
    QString m_title;
    QString m_message;
    QStringList m_buttonTitles;
    bool m_hasCancel = false;
    bool m_dismissed = false;
    int m_tag = 0;
    Completion m_completion;
    QWidget* m_panel;
    QLabel* m_titleLabel;
    QLabel* m_messageLabel;
    QList<QPushButton*> m_buttons;
    QLineEdit* m_textField = nullptr;
};
