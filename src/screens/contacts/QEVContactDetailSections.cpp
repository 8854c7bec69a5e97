/*
 * Turns a contact into the plain data a table needs: sections with a header kind, a footer kind
 * and rows that already carry their height. sections() picks a builder by the contact's dynamic
 * type, and the builders add a row only where the contact has something to show. Nothing here
 * creates a view or keeps state, so the result depends on the contact, the width and the text
 * measurements alone. Row heights are raw values that may fall below kMinRowHeight; the view
 * controller raises them when the table asks.
 */
#include "screens/contacts/QEVContactDetailSections.h"

#include "entity/QEVContactParent.h"
#include "entity/QEVContactPublic.h"
#include "entity/QEVContactTeacher.h"
#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVSettingTitleContentMultiCell.h"

namespace QEVContactDetailLayout {

namespace {

using Row = QEVContactDetailRow;
using Section = QEVContactDetailSection;
using Type = ContactDetailRowType;

qreal textHeight(const QString& text, const QFont& font, qreal width)
{
    // The height is left unbounded, so the result is what the text needs once wrapped at the given
    // width.
    return qev_sizeWithFont(text, font, QSizeF(width, kQEVUnboundedTextWidth)).height();
}

qreal plainTextHeight(const QString& text, qreal width)
{
    return textHeight(text, QEVAppStyle::systemFont(15), width);
}

Row multiRow(const QString& title, const QString& content, Type type)
{
    // The cell class measures its own row, which keeps the height in step with how that cell
    // arranges title and content.
    return {title, content, type, QEVSettingTitleContentMultiCell::heightForCell(title, content)};
}

Row phoneRow(const QEVContactUser& c)
{
    return {QStringLiteral("手机号"), c.phonenumber, Type::Phone, 55};
}

Row actionRow()
{
    return {QString(), QString(), Type::Actions, kActionRowHeight};
}

QList<Section> teacherSections(const QEVContactTeacher& t)
{
    Section s;
    s.header = Section::Header::Teacher;
    if (!t.phonenumber.isEmpty())
        s.items << phoneRow(t);
    // Classes appear for preset teachers only, one per line, so the row grows with their number.
    if (t.isPreset && !t.classInfo.isEmpty())
        s.items << multiRow(QStringLiteral("班级"), t.classInfo.join(QLatin1Char('\n')),
                            Type::Classes);
    if (!t.signature.isEmpty()) {
        if (t.isPreset)
            s.items << multiRow(QStringLiteral("个性签名"), t.signature, Type::MultilineText);
        else
            s.items << Row{QStringLiteral("个性签名"), t.signature, Type::MultilineText,
                           plainTextHeight(t.signature, 150) + 10};
    }
    // Added unconditionally: a teacher without phone, classes or signature still gets the header
    // and this row.
    s.items << actionRow();
    return {s};
}

QList<Section> presetParentSections(const QEVContactParent& p, qreal width)
{
    // Keeps the default Spacer header of height 0, as the name stands in a row of its own here.
    Section first;
    first.items << Row{p.contactName, p.alias, Type::RemarkName, 55};
    if (!p.phonenumber.isEmpty())
        first.items << phoneRow(p);
    first.items << actionRow();
    Section child;
    // 95 is what customChildCell() uses around the name: 10 above the picture, 70 for it, 5
    // between and 10 below. A name 18 high gives a row of 113.
    if (!p.childName.isEmpty())
        child.items << Row{QString(), QString(), Type::Child,
                           textHeight(p.childName, QEVAppStyle::boldSystemFont(15), 70) + 95};
    // Type::Phone stands for the plain title and content cell, so the birthday uses it as well.
    if (!p.childBirthday.isEmpty())
        child.items << Row{QStringLiteral("孩子生日"), p.childBirthday, Type::Phone, 55};
    if (!p.signature.isEmpty())
        child.items << Row{QStringLiteral("成长宣言"), p.signature, Type::MultilineText,
                           plainTextHeight(p.signature, width - 20) + 35};
    if (!p.childClassInfo.isEmpty())
        child.items << multiRow(QStringLiteral("班级"), p.childClassInfo.join(QLatin1Char('\n')),
                                Type::Classes);
    // The second section is returned even when it has no rows.
    return {first, child};
}

QList<Section> parentSections(const QEVContactParent& p, qreal width)
{
    if (p.isPreset)
        return presetParentSections(p, width);
    Section first;
    first.header = Section::Header::Parent;
    if (!p.phonenumber.isEmpty())
        first.items << phoneRow(p);
    // Without a signature the actions follow the phone row directly; with one they move to a
    // section of their own below it.
    if (p.signature.isEmpty()) {
        first.items << actionRow();
        return {first};
    }
    first.items << Row{QStringLiteral("成长宣言"), p.signature, Type::MultilineText,
                       plainTextHeight(p.signature, width - 20) + 20};
    Section actions;
    actions.items << actionRow();
    return {first, actions};
}

QList<Section> publicSections(const QEVContactPublic& p)
{
    Section s;
    s.header = Section::Header::Public;
    s.footer = Section::Footer::Public;
    if (!p.signature.isEmpty())
        s.items << Row{QStringLiteral("简介"), p.signature, Type::MultilineText,
                       plainTextHeight(p.signature, 150) + 10};
    return {s};
}

} // namespace

QList<QEVContactDetailSection> sections(const QEVContactUser* contact, qreal screenWidth)
{
    // dynamic_cast of a null pointer gives null, so a missing contact falls through all three
    // tests to the empty list.
    if (const auto* teacher = dynamic_cast<const QEVContactTeacher*>(contact))
        return teacherSections(*teacher);
    if (const auto* parent = dynamic_cast<const QEVContactParent*>(contact))
        return parentSections(*parent, screenWidth);
    if (const auto* account = dynamic_cast<const QEVContactPublic*>(contact))
        return publicSections(*account);
    return {};
}

qreal headerHeight(QEVContactDetailSection::Header header)
{
    switch (header) {
    case QEVContactDetailSection::Header::Teacher:
    case QEVContactDetailSection::Header::Parent:
        return kPersonHeaderHeight;
    case QEVContactDetailSection::Header::Public:
        return kPublicHeaderHeight;
    case QEVContactDetailSection::Header::Spacer:
        break;
    }
    return 0;
}

qreal footerHeight(QEVContactDetailSection::Footer footer)
{
    return footer == QEVContactDetailSection::Footer::Public ? kPublicFooterHeight : 0;
}

qreal actionButtonWidth(qreal screenWidth, bool canCall)
{
    // The 2 leaves room for the one-unit dividers. On a width of 377 with a call button each gets
    // 125: buttons start at 0, 126 and 252, dividers at 125 and 251, and the last button ends at
    // 377.
    return (screenWidth - 2) / (canCall ? 3 : 2);
}

} // namespace QEVContactDetailLayout
