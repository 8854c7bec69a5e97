#pragma once

#include "ui/QEVTabBarController.h"

#include <QMap>
#include <QPointer>

class QEVMeViewController;

//! The signed-in main shell: five tabs ("校园", "班级圈", "学习", "发现", "我") with unread
//! badges and red points; it also keeps the application icon's badge.
class QEVMainViewController : public QEVTabBarController {
    Q_OBJECT
public:
    static constexpr int kTabCount = 5;

    explicit QEVMainViewController(QWidget* parent = nullptr);
    ~QEVMainViewController() override;

    //! One tab's badge (see QEVTabBarController), then the icon badge; an index outside the tabs
    //! changes nothing.
    void setBadgeValue(int count, bool showRedPoint, int index);
    //! Records the tab's count and sets the icon badge to the sum of all recorded counts.
    void updateAppBadgeValue(int count, int index);
    //! Tab 1: unread comment notices, red point while any board notice is unread; tabs 2 and 3:
    //! the learning and discovery tabs' unread counts.
    void updateUnReadNoticeCount();

    const QMap<int, int>& appBadgeInfo() const { return m_appBadgeInfo; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addKVO();

    QMap<int, int> m_appBadgeInfo;
    QPointer<QEVMeViewController> m_me;
};

//! The title and the normal and selected images of the tabs of both shells, by index.
struct QEVShellTab {
    const char* title;
    const char* image;
    const char* selectedImage;
};
extern const QEVShellTab kQEVShellTabs[QEVMainViewController::kTabCount];
