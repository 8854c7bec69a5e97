/*
 * Creates the widgets that screens lay out themselves, each with a few defaults already set. A
 * widget made with a parent is owned by it; without one, the caller must give it an owner.
 */
#include "ui/QEVViewFactory.h"

#include "ui/QEVScrollView.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"
#include "ui/XButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

QLabel* QEVViewFactory::autoLayoutLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QWidget* QEVViewFactory::autoLayoutView(QWidget* parent)
{
    return new QWidget(parent);
}

QLabel* QEVViewFactory::autoLayoutImageView(QWidget* parent)
{
    auto* image = new QLabel(parent);
    // The picture is stretched to the whole label, so its proportions hold only if the caller's
    // layout gives the label the same ones.
    image->setScaledContents(true);
    return image;
}

QPushButton* QEVViewFactory::autoLayoutButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    // A flat button draws no raised panel until it is pressed, so at rest just its text or icon
    // shows.
    button->setFlat(true);
    return button;
}

XButton* QEVViewFactory::autoLayoutXButton(QWidget* parent)
{
    return XButton::autoLayoutButton(parent);
}

QLineEdit* QEVViewFactory::autoLayoutTextField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    return field;
}

QTextEdit* QEVViewFactory::autoLayoutTextView(QWidget* parent)
{
    auto* text = new QTextEdit(parent);
    // Pasted formatted text arrives as plain text.
    text->setAcceptRichText(false);
    return text;
}

QEVScrollView* QEVViewFactory::autoLayoutScrollView(QWidget* parent)
{
    return new QEVScrollView(parent);
}

QEVSwitch* QEVViewFactory::autoLayoutSwitch(QWidget* parent)
{
    return new QEVSwitch(parent);
}

QEVTableView* QEVViewFactory::autoLayoutPlainTableView(QWidget* parent)
{
    return new QEVTableView(QEVTableViewStyle::Plain, parent);
}

QEVTableView* QEVViewFactory::autoLayoutGroupedTableView(QWidget* parent)
{
    return new QEVTableView(QEVTableViewStyle::Grouped, parent);
}

QLineEdit* QEVViewFactory::autoLayoutUISearchBar(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    // The clear button appears only while the field holds text.
    field->setClearButtonEnabled(true);
    field->setPlaceholderText(QStringLiteral("搜索"));
    return field;
}

void QEVViewFactory::setExtraCellLineHidden(QEVTableView* table)
{
    if (!table)
        return;
    // The footer takes the table's width at the time of the call, and its height of 0 adds no
    // space below the rows.
    auto* footer = new QWidget();
    footer->setAttribute(Qt::WA_TranslucentBackground);
    footer->resize(table->width(), 0);
    table->setTableFooterView(footer);
}
