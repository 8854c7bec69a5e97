#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

class QEVSettingIconTitleContentCell;

//! "我的金币": the user's current points and the points still to exchange, asked for once from
//! the points service, and the points shop's rules and history in the browser.
class QEVScoresViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr char kRulePath[] = "/apps/exchangeshop/Client/rule";
    static constexpr char kDetailPath[] = "/apps/exchangeshop/Client/pointlog";

    //! The two values of a points reply body ("markNum", "oldscore"); a missing field, one that
    //! is not text or a number, or a body that is not a JSON object gives "".
    struct Scores {
        QString current;
        QString exchangeable;
    };
    static Scores scoresFromReply(const QByteArray& body);

    explicit QEVScoresViewController(QWidget* parent = nullptr);
    ~QEVScoresViewController() override;

    QEVSettingIconTitleContentCell* currentScoresCell();
    QEVSettingIconTitleContentCell* changeScoresCell();

    void requestMyScores();
    void goScoresDespPage();
    void goDetailPage();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    QWidget* footerView() override;

private:
    void pushPortalPage(const char* path);

    Scores m_scores;
    QPointer<QEVSettingIconTitleContentCell> m_currentScoresCell;
    QPointer<QEVSettingIconTitleContentCell> m_changeScoresCell;
};
