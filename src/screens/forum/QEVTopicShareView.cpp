/*
 * Fills a link card from a topic: the file format and file type together pick the icon, and the
 * title becomes the label's text.
 */
#include "screens/forum/QEVTopicShareView.h"

#include "entity/QEVForumTopic.h"

QString QEVTopicShareView::iconNameFor(const QString& fileformat, qint32 filetype)
{
    static const struct {
        const char* format;
        const char* icon;
    } kIcons[] = {{"doc", "ForumShareDOC"}, {"xls", "ForumShareXLS"}, {"ppt", "ForumSharePPT"},
                  {"pdf", "ForumSharePDF"}, {"rar", "ForumShareRAR"}, {"txt", "ForumShareTXT"}};
    for (const auto& entry : kIcons) {
        if (fileformat == QLatin1String(entry.format))
            return QString::fromLatin1(entry.icon);
    }
    // The type counts only when no format matched: "pdf" with type 2 still gets ForumSharePDF,
    // while "PDF" with type 2 misses the table and gets the video icon.
    return filetype == 2 ? QStringLiteral("ForumShareVideo") : QStringLiteral("ForumShareLink");
}

QEVTopicShareView::QEVTopicShareView(const QRect& frame, QWidget* parent)
    : QEVTopicLinkCardView(frame, parent)
{
}

qint8 QEVTopicShareView::cardType() const
{
    return qint8(ForumTopicType::FileShare);
}

void QEVTopicShareView::showTopic(const QEVForumTopic& topic)
{
    setIconName(iconNameFor(topic.fileformat, topic.filetype));
    label()->setText(topic.title);
}
