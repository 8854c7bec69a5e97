#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QTimer;

//! The progress overlay: a waiting spinner with a text, a pie filling with a download's progress,
//! or a short note with an icon that hides itself after a second. It covers its host and removes
//! itself once hidden; only the wait takes the taps meant for what it covers.
class QEVProgressHUD : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Wait, Pie, Note };
    static constexpr int kNoteMinShowMsec = 1000;

    //! A waiting overlay over host (a window keeps its bars free when windowRule is set).
    static QEVProgressHUD* showWait(QWidget* host, const QString& text, bool windowRule);
    //! A pie at 0 over host, filled by setProgress.
    static QEVProgressHUD* showPie(QWidget* host, const QString& text);
    //! A note with the named icon that hides itself after a second.
    static QEVProgressHUD* showNote(QWidget* host, const QString& iconName, const QString& text,
        bool windowRule);
    //! The last overlay among host's direct children that is not on its way out, or null.
    static QEVProgressHUD* lastIn(QWidget* host);

    //! Hides (fading when animated) and removes the overlay.
    void hide(bool animated);
    Mode mode() const { return m_mode; }
    //! The pie's share, 0 to 1.
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QString text() const;
    QString iconName() const { return m_iconName; }
    bool isRemoving() const { return m_removing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QEVProgressHUD(QWidget* host, Mode mode, const QString& text, bool windowRule);
    void layoutBox();
    Mode m_mode;
    QString m_iconName;
    QPixmap m_icon;
    QLabel* m_label;
    QTimer* m_spinTimer = nullptr;
    int m_spinStep = 0;
    qreal m_opacity = 1.0;
    qreal m_progress = 0;
    bool m_removing = false;
    QRect m_box;
};
