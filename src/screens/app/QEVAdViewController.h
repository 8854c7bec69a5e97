#pragma once

#include "ui/QEVViewController.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <optional>


//! The start-up advert laid over the main shell: asked of the service each time the shell is
//! shown, shown once its picture has arrived, and not again on the calendar day on which it was
//! closed or opened.
class QEVAdViewController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 250;
    static constexpr int kCardHeight = 350;

    //! The one advert screen; made again when the shell that held its view went away.
    static QEVAdViewController* sharedInstance();

    //! The day check, then the request; the advert shows itself when its picture arrives.
    void requestAndShowAd();
    void showAd();
    //! The close button: marks the day and fades out.
    void hidenAd();
    //! The picture: hides at once, opens the advert's page and marks the day.
    void goAddPage();
    //! Stores today ("yyyyMMdd") as the day the advert was last closed or opened.
    void markReadAd();

    //! Whether the advert may be asked for at `now`, given the stored day (may be empty).
    static bool shouldRequestAd(const QString& lastOpenAdDate, const QDateTime& now);

    QUrl adURL() const { return m_adURL; }
    QLabel* imageView() const { return m_imageView; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* pictureButton() const { return m_pictureButton; }
    //! Picture replies handled since creation (tests wait for them).
    int repliesHandled() const { return m_repliesHandled; }

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit QEVAdViewController(QWidget* parent = nullptr);
    void adReplied(const QByteArray& body);
    void loadPicture(const QUrl& imageUrl);
    void setAlpha(qreal alpha);

    QPointer<QWidget> m_card;
    QPointer<QLabel> m_imageView;
    QPointer<QPushButton> m_pictureButton;
    QPointer<QPushButton> m_closeButton;
    QUrl m_adURL;
    qreal m_alpha = 0;
    int m_repliesHandled = 0;
};
