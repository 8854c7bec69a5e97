#pragma once

#include "network/QEVHttpEngine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

struct QEVKeyboardInfo;

//! Who hears the panel's requests to open a page.
class QEVAlertLoginViewDelegate {
public:
    virtual ~QEVAlertLoginViewDelegate() = default;
    virtual void popWebViewWithURL(const QString& url) = 0;
};

//! The sign-in panel inside a guest tab: phone number and password on a rounded card over the
//! tab's picture. The guest's entries are shared by all panels through the settings record, so
//! every tab shows what was typed on another. The card follows the panel's size.
class QEVAlertLoginView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMobileTag = 1000;
    static constexpr int kPasswordTag = 1001;
    static constexpr int kCardHeight = 200;
    //! Status bar, navigation bar and tab bar, which the panel leaves free.
    static constexpr int kBarsHeight = 20 + 44 + 49;
    static constexpr int kTabBarHeight = 49;

    //! type 1: conversations tab, 2: class-board tab, 3: me tab (chooses the picture).
    explicit QEVAlertLoginView(qint64 type, QWidget* parent = nullptr);
    ~QEVAlertLoginView() override;

    qint64 type() const { return m_type; }
    void setDelegate(QEVAlertLoginViewDelegate* delegate) { m_delegate = delegate; }

    QLineEdit* mobileTextField() const { return m_mobileTextField; }
    QLineEdit* passwordTextField() const { return m_passwordTextField; }
    QWidget* loginBgView() const { return m_loginBgView; }
    QWidget* loginView() const { return m_loginView; }
    QPushButton* loginButton() const { return m_loginButton; }
    QPushButton* resetPasswordButton() const { return m_resetButton; }
    double moveHeight() const { return m_moveHeight; }

    //! Lays the panel out at rest; called each time its tab is about to appear.
    void updateUI();
    void viewEndEdit();
    void doLogin();
    void doLoginTCP();
    void doResetPwd();

    //! The card's resting top edge for a screen height.
    static int restingCardY(int screenHeight);
    //! How far the card must rise so the button strip's top edge (y, panel coordinates) meets a
    //! keyboard of keyboardHeight over a panel panelHeight high; 0 when it is not covered.
    static double keyboardRaise(double stripTop, double panelHeight, double keyboardHeight);

    void showKeyboardNotify(const QEVKeyboardInfo& info);
    void hideKeyboardNotify(const QEVKeyboardInfo& info);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void textFieldDidBeginEditing(QLineEdit* field);
    void updateTextField(QLineEdit* field);
    void loginFinished(const QEVHttpEngine::LoginReply& reply);
    void loginError(const QEVHttpError& error);
    void moveCardTo(int y, int msec);
    //! The card's resting top edge in this panel, which spans the screen between its bars.
    int restingY() const;
    bool isEditing() const;

    qint64 m_type;
    QEVAlertLoginViewDelegate* m_delegate = nullptr;
    QString m_backgroundName;
    QPointer<QWidget> m_loginBgView;
    QPointer<QWidget> m_loginView;
    QPointer<QLineEdit> m_mobileTextField;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<QPushButton> m_loginButton;
    QPointer<QPushButton> m_resetButton;
    double m_moveHeight = 0;
    QString m_loginPhoneNumber;
    QString m_loginPassword;
};
