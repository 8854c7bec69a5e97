/*
 * Lets the user write a performance note and hands it to the model. Three inputs are collected in
 * any order: the receivers from the class and contact picker, the flower or leaf with an optional
 * preset comment from an action sheet, and the typed text. They are held in m_receiverIds,
 * m_receiverType, m_performanceType and the text field until postComment() checks them, builds the
 * content and sends it. The receiver label is more than display, since its text becomes part of
 * the content sent.
 */
#include "screens/tips/QEVPerformanceComposerView.h"

#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/models/QEVTipsModel.h"
#include "screens/tips/QEVTipsComposeRules.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"
#include "screens/tips/QEVTipsSelectClassViewController.h"
#include "ui/QEVViewController.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

const QColor kPanelColor(242, 247, 251);
const QColor kSendColor(253, 130, 33);

void logEvent(const char* name)
{
    QEVPlatform::analytics()->event(QString::fromLatin1(name));
}

QLabel* makeLabel(const QString& text, qreal fontSize, const char* colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(QEVAppStyle::systemFont(fontSize));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(QLatin1String(colour)));
    return label;
}

// Takes the widget's class name as the selector, so the same box can be given to the label and the
// text field.
QString boxStyle(const char* type)
{
    return QStringLiteral("%1 { background: white; color: black; border: 0.5px solid "
                          "rgb(170,170,170); border-radius: 3px; }")
        .arg(QLatin1String(type));
}

// A rounded patch of the colour that stretches between its corners.
QPixmap roundedPatch(const QColor& colour, int radius)
{
    // Two corners plus 2 straight pixels: a radius of 5 gives a 12 by 12 patch whose middle can be
    // stretched without bending the corners.
    QPixmap patch(radius * 2 + 2, radius * 2 + 2);
    patch.fill(Qt::transparent);
    QPainter painter(&patch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(patch.rect(), radius, radius);
    return patch;
}

} // namespace

QEVPerformanceComposerView::QEVPerformanceComposerView(QEVTipsModel* model,
                                                       QEVViewController* screen, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_screen(screen)
{
    m_title = makeLabel(QStringLiteral("受评同学："), 15, "black", this);
    m_beCommentedLabel = makeLabel(QString(), 15, "black", this);
    // Replaces the plain style makeLabel() set, so the box style has to name the text colour
    // again.
    m_beCommentedLabel->setStyleSheet(boxStyle("QLabel"));
    setReceiverLine(QLatin1Char(' ') + QEVTipsComposeRules::noReceiverText());

    m_addButton = new QEVButton(this);
    m_addButton->setImage(QEVImages::named(QStringLiteral("PerformanceButtonAdd")));
    connect(m_addButton, &QEVButton::clicked, this, &QEVPerformanceComposerView::addContacts);

    m_goodButton = new QEVButton(this);
    m_goodButton->setImage(QEVImages::named(QStringLiteral("PerformanceButtonGood")));
    connect(m_goodButton, &QEVButton::clicked, this, [this] { shortcutComment(kRedFlowerTag); });
    m_badButton = new QEVButton(this);
    m_badButton->setImage(QEVImages::named(QStringLiteral("PerformanceButtonBad")));
    connect(m_badButton, &QEVButton::clicked, this, [this] { shortcutComment(kGreenLeafTag); });

    m_commentTextView = new QPlainTextEdit(this);
    m_commentTextView->setFont(QEVAppStyle::systemFont(14));
    m_commentTextView->setStyleSheet(boxStyle("QPlainTextEdit"));
    m_commentTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_commentTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Also runs when a preset is filled in and when the field is cleared after sending, so the
    // placeholder follows those too. It uses m_placeHolderLabel, which is made just below, so no
    // text may be set before then.
    connect(m_commentTextView, &QPlainTextEdit::textChanged, this, [this] {
        m_placeHolderLabel->setVisible(m_commentTextView->toPlainText().isEmpty());
    });
    // Made after the text field, so it is stacked above it.
    m_placeHolderLabel = makeLabel(QStringLiteral("请输入评语内容"), 14, "grey", this);
    // Taps go through to the field below.
    m_placeHolderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hintLabel = makeLabel(QString(), 13, "grey", this);

    m_sendButton = new QEVButton(this);
    m_sendButton->setBackgroundImage(roundedPatch(kSendColor, 5), QEVButton::State::Normal, 6, 6);
    m_sendButton->setText(QStringLiteral("发送"));
    m_sendButton->setTitleColor(Qt::white);
    m_sendButton->setFont(QEVAppStyle::systemFont(15));
    connect(m_sendButton, &QEVButton::clicked, this, &QEVPerformanceComposerView::postComment);
}

QEVButton* QEVPerformanceComposerView::flowerButton(int tag) const
{
    // Every tag other than kRedFlowerTag gives the leaf button.
    return tag == kRedFlowerTag ? m_goodButton : m_badButton;
}

QString QEVPerformanceComposerView::receiverLine() const
{
    return m_beCommentedLabel->text();
}

void QEVPerformanceComposerView::setReceiverLine(const QString& line)
{
    m_beCommentedLabel->setText(line);
}

void QEVPerformanceComposerView::shortcutComment(int tag)
{
    m_commentTextView->clearFocus();
    logEvent(tag == kRedFlowerTag ? "event_performance_good" : "event_performance_effort");
    const qint8 type = tag == kRedFlowerTag ? QEVTipsComposeRules::kRedFlower
                                            : QEVTipsComposeRules::kGreenLeaf;
    auto* sheet = new QEVActionSheet(QString(), QEVTipsComposeRules::ownCommentTitle(), QString(),
                                     QEVTipsComposeRules::presetComments(type));
    // The sheet answers later, when this view may be gone; the guarded pointer turns the answer
    // into nothing then.
    QPointer<QEVPerformanceComposerView> self = this;
    sheet->showInView(m_screen ? static_cast<QWidget*>(m_screen) : this, [self, tag](int index) {
        if (self)
            self->applyShortcut(tag, index);
    });
}

void QEVPerformanceComposerView::applyShortcut(int tag, int index)
{
    // The type and hint change before the index is looked at, so choosing to write one's own
    // comment still switches between flower and leaf. With three presets, index 0 to 2 replaces
    // the text, while 3 or -1 leaves it.
    m_performanceType = tag == kRedFlowerTag ? QEVTipsComposeRules::kRedFlower
                                             : QEVTipsComposeRules::kGreenLeaf;
    m_hintLabel->setText(QEVTipsComposeRules::performanceHint(m_performanceType));
    const QStringList presets = QEVTipsComposeRules::presetComments(m_performanceType);
    // "自己填写" (and a dismissal outside the buttons) keeps what was typed.
    if (index < 0 || index >= presets.size())
        return;
    m_commentTextView->setPlainText(presets.at(index));
}

void QEVPerformanceComposerView::addContacts()
{
    logEvent("event_performance_select_receiver");
    // The earlier choice is dropped before the picker opens, so leaving it without choosing means
    // no receivers, and the line says so.
    m_receiverIds.clear();
    setReceiverLine(QLatin1Char(' ') + QEVTipsComposeRules::noReceiverText());
    if (!m_screen)
        return;
    QEVTipsSelectClassViewController::presentFrom(
        m_screen, this, [this](const auto& classes) { chooseClasses(classes); },
        [this](const auto& contacts) { chooseContacts(contacts); },
        [this] { setReceiverLine(QLatin1Char(' ') + QEVTipsComposeRules::noReceiverText()); });
}

void QEVPerformanceComposerView::chooseClasses(
    const QList<std::shared_ptr<QEVContactGroup>>& classes)
{
    logEvent("event_performance_select_class");
    setReceiverLine(QEVTipsComposeRules::classLine(classes));
    m_receiverIds = QEVTipsComposeRules::classIds(classes);
    // The type tells the model what the ids are: 1 goes with class ids here, 0 with contact ids in
    // chooseContacts(). Ids and type must be set together.
    m_receiverType = 1;
}

void QEVPerformanceComposerView::chooseContacts(
    const QList<std::shared_ptr<QEVContactUser>>& contacts)
{
    logEvent("event_performance_select_contact");
    // Line, ids and type replace any earlier choice as a whole, so classes and contacts are not
    // mixed in one note.
    setReceiverLine(QEVTipsComposeRules::contactLine(contacts));
    m_receiverIds = QEVTipsComposeRules::contactIds(contacts);
    m_receiverType = 0;
}

void QEVPerformanceComposerView::postComment()
{
    logEvent("event_performance_send");
    m_commentTextView->clearFocus();
    const QString comment = m_commentTextView->toPlainText();
    // An empty refusal means the note may go. Otherwise the reason is shown if there is a screen,
    // and the receivers and text stay for another try.
    const QString refusal = QEVTipsComposeRules::sendRefusal(m_receiverIds, comment);
    if (!refusal.isEmpty()) {
        if (m_screen)
            m_screen->showErrorMessage(refusal);
        return;
    }
    if (!m_model)
        return;
    // Reads the receiver line, so it must run before the line is reset below.
    const QString content = QEVTipsComposeRules::performanceContent(
        QEVSetting::sharedSetting()->userName(), receiverLine(), m_performanceType, comment);
    m_model->sendTipsWithContent(content, m_performanceType, m_receiverIds, m_receiverType);
    // Receivers and text are cleared for the next note; the flower or leaf and its hint stay as
    // chosen.
    setReceiverLine(QEVTipsComposeRules::noReceiverText());
    m_commentTextView->clear();
    m_receiverIds.clear();
}

void QEVPerformanceComposerView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), kPanelColor);
}

void QEVPerformanceComposerView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int lineX = 10 + 80 + 2;
    // Placed first because the receiver box takes its right edge from it. At a width of 320 the
    // button is at x 284 and the box runs from 92 to 274.
    m_addButton->setGeometry(w - 10 - 26, 10 + (30 - 26) / 2, 26, 26);
    m_beCommentedLabel->setGeometry(lineX, 10, m_addButton->x() - 10 - lineX, 30);
    m_title->setGeometry(10, 10, 80, 30);
    // Shares what two 70 pixel buttons leave into three equal gaps: a width of 320 gives 60, with
    // the buttons at x 60 and 190.
    const int gap = (w - 140) / 3;
    m_goodButton->setGeometry(gap, 50, 70, 70);
    m_badButton->setGeometry(2 * gap + 70, 50, 70, 70);
    m_commentTextView->setGeometry(10, 130, w - 20, 80);
    // Lies over the top of the text field, where the first typed line appears.
    m_placeHolderLabel->setGeometry(20, 131, w - 40, 30);
    m_hintLabel->setGeometry(20, 215, 260, 15);
    m_sendButton->setGeometry(10, 235, w - 20, 40);
}
