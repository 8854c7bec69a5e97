#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

//! An item of the navigation bar: a title, a pair of images or a custom view. The bar builds the
//! button when the item's screen comes to the top; a tap emits triggered().
class QEVBarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class Kind { Title, Image, Custom };

    static QEVBarButtonItem* withTitle(const QString& title, QObject* parent);
    static QEVBarButtonItem* withImage(const QString& imageName, const QString& highlightImageName,
        QObject* parent);
    //! The item shows `view`; the bar borrows it while the item is on screen.
    static QEVBarButtonItem* withCustomView(QWidget* view, QObject* parent);

    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString imageName() const { return m_imageName; }
    QString highlightImageName() const { return m_highlightImageName; }
    QWidget* customView() const { return m_customView; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    //! Builds the widget that stands for this item in a bar (a custom view is handed out as is).
    QWidget* makeWidget(QWidget* bar);
    //! Calls fn on every tap until this item or context is destroyed.
    void onTriggered(QObject* context, std::function<void()> fn);

Q_SIGNALS:
    void triggered();
    void changed();

private:
    explicit QEVBarButtonItem(Kind kind, QObject* parent);
    Kind m_kind;
    QString m_title;
    QString m_imageName;
    QString m_highlightImageName;
    QPointer<QWidget> m_customView;
    bool m_enabled = true;
};
