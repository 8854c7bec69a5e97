/*
 * Builds a static notice, a picture above one line of text, and places it by hand from both
 * viewDidLoad and resizeEvent, with the height taken from the screen and the width from the view
 * itself.
 */
#include "screens/forum/QEVBlankClassCirleViewController.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"
#include "ui/QEVWindow.h"

#include <QLabel>

namespace {

constexpr int kLabelHeight = 30;
constexpr int kGap = 10;

} // namespace

QEVBlankClassCirleViewController::QEVBlankClassCirleViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("班级圈"));
}

qreal QEVBlankClassCirleViewController::promptImageTop(qreal screenHeight)
{
    // 20, 44 and 49 come off for the bars. On a screen 667 high, 667 - 113 - 70 - 10 - 30 leaves
    // 444, half of that is 222, and raising by 20 puts the picture's top at 202.
    return (screenHeight - 20 - 44 - 49 - kImageSide - kGap - kLabelHeight) / 2 - 20;
}

void QEVBlankClassCirleViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    m_promptImageView = new QLabel(this);
    m_promptImageView->setPixmap(QEVImages::named(QStringLiteral("ClassCircleNoClassIcon")));
    m_promptImageView->setScaledContents(true);
    m_promptLabel = new QLabel(QStringLiteral("管理员账号和非任课教师账号不支持访问班级圈"), this);
    m_promptLabel->setFont(QEVAppStyle::boldSystemFont(14));
    m_promptLabel->setAlignment(Qt::AlignCenter);
    QPalette palette = m_promptLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_promptLabel->setPalette(palette);
    m_promptImageView->show();
    m_promptLabel->show();
    // The screen may have its size already: its views are placed now, not at the next resize.
    layoutPrompt();
}

void QEVBlankClassCirleViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    layoutPrompt();
}

void QEVBlankClassCirleViewController::layoutPrompt()
{
    // A resize can arrive before viewDidLoad has made the labels; there is nothing to place then,
    // and viewDidLoad calls this again itself.
    if (!m_promptImageView)
        return;
    const int top = int(promptImageTop(QEVWindow::screenSize().height()));
    m_promptImageView->setGeometry((width() - kImageSide) / 2, top, kImageSide, kImageSide);
    m_promptLabel->setGeometry(kGap, top + kImageSide + kGap, std::max(0, width() - 2 * kGap),
                               kLabelHeight);
}
