#pragma once

#include "entity/QEVMNLIOAnswerModel.h"
#include "model/models/QEVMENLIOQuestionSearch.h"
#include "ui/QEVViewController.h"

#include <QImage>
#include <QPointer>

class QEVImageView;
class QEVScrollView;
class QEVWebView;
class QLabel;
class QProgressBar;

//! "问题详情": one photo question with the user's avatar and name, the question picture and the
//! partner's answer page. Upload mode sends a fresh photo with a progress bar, then waits for the
//! answer under "正在查询中" and shows it, or the failure view; stored mode shows a record of the
//! history and asks the partner nothing. The answer page is outside content: no scripts, no local
//! files, and it follows only a tapped http(s) link.
class QEVMENLIOAnswerDetailViewController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 70;
    static constexpr int kPhotoHeight = 120;
    static constexpr int kWebHeight = 350;
    static constexpr int kFailedHeight = 180;
    static constexpr int kUploadPanelHeight = 41;

    //! Upload mode, for the JPEG at `photoImagePath`.
    QEVMENLIOAnswerDetailViewController(const QString& photoImagePath, const QImage& photoImage,
                                        QWidget* parent = nullptr);
    //! Stored mode, for a record of the history.
    explicit QEVMENLIOAnswerDetailViewController(const QEVMNLIOAnswerModel& answerModel,
                                                 QWidget* parent = nullptr);
    ~QEVMENLIOAnswerDetailViewController() override;

    bool isUpLoadQuestion() const { return m_isUpLoadQuestion; }
    QString photoImagePath() const { return m_photoImagePath; }
    const QEVMNLIOAnswerModel& answerModel() const { return m_answerModel; }
    //! Upload mode: the upload and the polls (null in stored mode).
    QEVMENLIOQuestionSearch* questionSearch() const { return m_search; }

    QEVScrollView* contentScrollView();
    QWidget* headerView();
    QEVImageView* avatarImageView();
    QLabel* nameLabel();
    QEVImageView* photoImageView();
    QEVWebView* webView();
    //! Upload mode only (null otherwise).
    QWidget* answerFailedView();
    QWidget* upLoadProgressView();
    QProgressBar* progressView();
    //! The answer page shown last (empty before one).
    QString shownAnswerHTML() const { return m_shownHTML; }

    //! The failure view's words for why the question ended without an answer: an unclear picture
    //! only when the partner answered that it could not read it.
    static QString failureText(QEVMENLIOQuestionSearch::Failure reason);
    //! Whether the answer page may follow a navigation: only a tapped http(s) link.
    static bool allowsAnswerNavigation(const QUrl& url, bool tapped, bool mainFrame);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Content;
    void updateUI();
    void layoutContent();
    void showAnswer(const QString& html);
    void showFailure(QEVMENLIOQuestionSearch::Failure reason);

    bool m_isUpLoadQuestion;
    QString m_photoImagePath;
    QImage m_photoImage;
    QEVMNLIOAnswerModel m_answerModel;
    QString m_shownHTML;
    QEVMENLIOQuestionSearch* m_search = nullptr;
    QPointer<QEVScrollView> m_scrollView;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_headerView;
    QPointer<QEVImageView> m_avatarImageView;
    QPointer<QLabel> m_nameLabel;
    QPointer<QEVImageView> m_photoImageView;
    QPointer<QEVWebView> m_webView;
    QPointer<QWidget> m_answerFailedView;
    QPointer<QWidget> m_upLoadProgressView;
    QPointer<QProgressBar> m_progressView;
};
