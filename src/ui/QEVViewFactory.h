#pragma once

class QEVScrollView;
class QEVSwitch;
class QEVTableView;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;
class XButton;

//! The views screens build in code, made with their plain defaults and placed by the caller's
//! layout; and the table setting that draws no lines below the last row.
class QEVViewFactory {
public:
    static QLabel* autoLayoutLabel(QWidget* parent = nullptr);
    static QWidget* autoLayoutView(QWidget* parent = nullptr);
    //! A label that shows a picture, scaled to its frame.
    static QLabel* autoLayoutImageView(QWidget* parent = nullptr);
    static QPushButton* autoLayoutButton(QWidget* parent = nullptr);
    static XButton* autoLayoutXButton(QWidget* parent = nullptr);
    static QLineEdit* autoLayoutTextField(QWidget* parent = nullptr);
    static QTextEdit* autoLayoutTextView(QWidget* parent = nullptr);
    static QEVScrollView* autoLayoutScrollView(QWidget* parent = nullptr);
    static QEVSwitch* autoLayoutSwitch(QWidget* parent = nullptr);
    static QEVTableView* autoLayoutPlainTableView(QWidget* parent = nullptr);
    static QEVTableView* autoLayoutGroupedTableView(QWidget* parent = nullptr);
    static QLineEdit* autoLayoutUISearchBar(QWidget* parent = nullptr);

    //! An empty clear footer, so no separator lines show below the last row.
    static void setExtraCellLineHidden(QEVTableView* table);
};
