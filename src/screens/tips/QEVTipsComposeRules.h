#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QEVContactGroup;
class QEVContactUser;

//! What the teacher composers decide without widgets: the checks before a send, the receiver
//! line, the sentence sent to parents and the daily-performance content.
namespace QEVTipsComposeRules {

//! The longest content a composer sends, in UTF-16 units.
inline constexpr int kMaxContentLength = 300;
//! The receiver line before anything is chosen.
QString noReceiverText();

//! The note refusing a send, in the order receivers, emptiness, length; empty when it may go.
QString sendRefusal(const QList<qint64>& receiverIds, const QString& content);
QString sendRefusal(bool hasReceivers, const QString& content);

//! Names joined by "、".
QString receiverLine(const QStringList& names);
//! The class names, and their group ids in the same order.
QString classLine(const QList<std::shared_ptr<QEVContactGroup>>& classes);
QList<qint64> classIds(const QList<std::shared_ptr<QEVContactGroup>>& classes);
//! The contacts' remark names, or their names where a remark name is empty, never a blank.
QString contactLine(const QList<std::shared_ptr<QEVContactUser>>& contacts);
QList<qint64> contactIds(const QList<std::shared_ptr<QEVContactUser>>& contacts);

//! "%@发了通知:%@" (notices) or "%@发了作业:%@" (homework) filled with the sender and content.
QString sentText(bool notice, const QString& userName, const QString& content);

// Daily performance ------------------------------------------------------------------------------

inline constexpr qint8 kRedFlower = 31;
inline constexpr qint8 kGreenLeaf = 32;
//! The five preset comments of a red flower (31) or a green leaf (anything else).
QStringList presetComments(qint8 performanceType);
//! "自己填写": the sheet's cancel button, which keeps the typed comment.
QString ownCommentTitle();
//! The hint under the comment field once a flower or leaf is chosen.
QString performanceHint(qint8 performanceType);
//! "%@给了%@%@,评语:%@": who gave what to whom, with the comment.
QString performanceSentence(const QString& userName, const QString& receiverLine,
                            qint8 performanceType, const QString& comment);
//! The note's text: compact JSON {"content", "contentSpelled"}; "{}" if it cannot be written.
QString performanceContent(const QString& userName, const QString& receiverLine,
                           qint8 performanceType, const QString& comment);

} // namespace QEVTipsComposeRules
