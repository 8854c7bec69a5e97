/*
 * Shows the user's two coin amounts and opens two portal pages about them. Loading the view starts
 * an HTTP request; its reply is parsed into m_scores and written into the labels of the two rows.
 * Those rows are made on demand and kept, so the table and the reply handler work on the same
 * cells whichever comes first. The footer buttons push web pages whose addresses are built from
 * the portal base.
 */
#include "screens/settings/QEVScoresViewController.h"

#include "foundation/QEVSafeDictionary.h"
#include "model/QEVSetting.h"
#include "model/QEVWebToken.h"
#include "network/QEVHttpEngine.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSettingIconTitleContentCell.h"
#include "ui/QEVWindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

namespace {

QEVSettingIconTitleContentCell* scoresCell(QWidget* owner, const char* image, const char* title,
                                           const QString& value)
{
    auto* cell = new QEVSettingIconTitleContentCell(QString(), owner);
    // The cell is a child of the screen from the start and may exist before the table places it;
    // hidden, it does not show up at the screen's corner.
    cell->hide();
    cell->contentLabel()->setText(value);
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    cell->iconImageView()->setImage(QEVImages::named(QString::fromLatin1(image)));
    cell->titleLabel()->setText(QString::fromUtf8(title));
    return cell;
}

QPushButton* footerButton(QWidget* parent, const QString& title, const QColor& color, int y)
{
    const int width = QEVWindow::screenSize().width();
    auto* button = new QPushButton(title, parent);
    // Leaves 10 on either side, so a width of 320 gives a button 300 wide; the mask lets it follow
    // later changes of the footer's width.
    button->setGeometry(10, y, width - 20, 30);
    QEVAutoresizing::setMask(button, QEVAutoresizing::FlexibleWidth);
    button->setFont(QEVAppStyle::boldSystemFont(15));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The colour goes in as its hex name, QColor(40, 77, 134) as #284d86.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; "
                                         "border: none; }")
                              .arg(color.name()));
    return button;
}

} // namespace

QEVScoresViewController::Scores QEVScoresViewController::scoresFromReply(const QByteArray& body)
{
    // A body that is not a JSON object gives an empty object here, so the lookups below run
    // without finding their keys.
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    return {stringValueForKey(reply, QStringLiteral("markNum")),
            stringValueForKey(reply, QStringLiteral("oldscore"))};
}

QEVScoresViewController::QEVScoresViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("我的金币"));
}

QEVScoresViewController::~QEVScoresViewController() = default;

void QEVScoresViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    requestMyScores();
}

QEVSettingIconTitleContentCell* QEVScoresViewController::currentScoresCell()
{
    // Made on first use from the amounts known by then, which may be before or after the reply;
    // later calls return the same cell.
    if (!m_currentScoresCell)
        m_currentScoresCell = scoresCell(this, "ScoreIconCurrent", "当前金币", m_scores.current);
    return m_currentScoresCell;
}

QEVSettingIconTitleContentCell* QEVScoresViewController::changeScoresCell()
{
    // Works like the current amount's row, with the exchangeable amount.
    if (!m_changeScoresCell)
        m_changeScoresCell =
            scoresCell(this, "ScoreIconChange", "可兑换金币", m_scores.exchangeable);
    return m_changeScoresCell;
}

QWidget* QEVScoresViewController::footerView()
{
    auto* footer = new QWidget;
    // The height fits two buttons of 30 at 0 and 40, with a gap of 10 between them.
    footer->resize(QEVWindow::screenSize().width(), 70);
    connect(footerButton(footer, QStringLiteral("金币规则"), QColor(40, 77, 134), 0),
            &QPushButton::clicked, this, &QEVScoresViewController::goScoresDespPage);
    connect(footerButton(footer, QStringLiteral("查看金币明细"), QColor(220, 115, 113), 40),
            &QPushButton::clicked, this, &QEVScoresViewController::goDetailPage);
    return footer;
}

int QEVScoresViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    // Both amounts sit in section 0; another section would be empty.
    return section == 0 ? 2 : 0;
}

QEVTableViewCell* QEVScoresViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                 const QEVIndexPath& indexPath)
{
    return indexPath.row == 0 ? static_cast<QEVTableViewCell*>(currentScoresCell())
                              : changeScoresCell();
}

void QEVScoresViewController::requestMyScores()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // The reply can arrive after the screen is closed; the guarded pointer is null then and the
    // reply is ignored.
    QPointer<QEVScoresViewController> self(this);
    // A failed request is passed over silently, and the rows keep the amounts they had.
    QEVHttpEngine::getMyScoresWithMobile(
        setting->phoneNumber(), setting->role(),
        [self](const QByteArray& body) {
            if (!self)
                return;
            // Stored before the cells are fetched, so a cell created by the calls below already
            // starts with the new amounts.
            self->m_scores = scoresFromReply(body);
            // The rows change in place; a row made again later starts from the same values.
            self->currentScoresCell()->contentLabel()->setText(self->m_scores.current);
            self->changeScoresCell()->contentLabel()->setText(self->m_scores.exchangeable);
        },
        [](const QEVHttpError&) {});
}

void QEVScoresViewController::pushPortalPage(const char* path)
{
    QString base = QEVWebToken::portalBase();
    // Cuts trailing slashes, however many, so that the joint has no more than the path brings:
    // "a//" and "/b" become "a/b". An empty base ends the loop at once.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    auto* page = new QEVWebViewController(base + QLatin1String(path), true);
    page->setShowActionButton(false);
    pushWithBottomBarHidden(page);
}

void QEVScoresViewController::goScoresDespPage()
{
    // Both footer buttons share pushPortalPage and differ in nothing but the path.
    pushPortalPage(kRulePath);
}

void QEVScoresViewController::goDetailPage()
{
    pushPortalPage(kDetailPath);
}
