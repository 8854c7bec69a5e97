#pragma once

#include <QWidget>

class QLabel;

//! A strip of words over the top of the window's screen, just below its bars, that takes no
//! taps: a tap aimed at what lies under it lands there, as if it were not shown. It says what is
//! true of the client for a while (another program holds the store, the disk is full), one text
//! at a time, and is hidden while the text is empty. It stays above what is laid over the window
//! after it.
class QEVBannerView : public QWidget {
    Q_OBJECT
public:
    //! How far below the window's top it starts: under the status and navigation bars.
    static constexpr int kTop = 64;

    explicit QEVBannerView(QWidget* window);

    //! Shows `text`, or hides the banner for an empty one.
    void setText(const QString& text);
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutInWindow();

    QLabel* m_label;
};
