/*
 * Drives the chat's input area: typing, the extra pad and hold-to-talk, with m_editType holding
 * the mode and m_keyboardUp telling whether an on-screen keyboard is showing. The mode buttons go
 * through setEditType, which either moves the area itself or leaves that to the keyboard
 * notifications. Button events start, stop or cancel the shared recorder, whose delegate calls
 * then change the state of the voice overlay. A finished recording leaves its name and length in
 * m_voiceFileName and m_voiceLength, and the overlay's play and send actions work from these.
 */
#include "screens/message/QEVChatViewController.h"

#include "foundation/Utils.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "screens/message/QEVVoiceView.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImages.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVStretchImageView.h"
#include "ui/UtilsUI.h"

#include <QGuiApplication>

#include <utility>

namespace {

using namespace QEVChatInputGeometry;

// Labels of the voice button: the first stands while a recording runs, the second is put back when
// the press ends or the recording fails.
const QString kReleaseToListen = QStringLiteral("松开 试听");
const QString kHoldToRecord = QStringLiteral("按住 录音");

} // namespace

// ---- Input modes

void QEVChatViewController::toggleLeft()
{
    // From the extra pad this also leads to voice, since anything other than Voice counts as "not
    // voice yet".
    setEditType(m_editType == ChatEditType::Voice ? ChatEditType::Text : ChatEditType::Voice);
}

void QEVChatViewController::toggleRight()
{
    // A second press does not close the pad; shrinkInputPad or an appearing keyboard does that.
    if (m_editType != ChatEditType::MorePad)
        setEditType(ChatEditType::MorePad);
}

void QEVChatViewController::setEditType(qint64 editType)
{
    // Picking the current mode again must do nothing: the MorePad and Voice branches empty the
    // field and would throw away a draft.
    if (editType == m_editType)
        return;
    // Stored before the field gives up its focus below, because hideKeyboardNotify reads the new
    // mode to decide whether the area is its to move.
    m_editType = editType;
    QEVInputBarView* bar = inputBarView();
    QEVGrowingTextView* text = bar->textView();
    // The text field and the voice button share one place, so exactly one of them is shown; the
    // left button's picture offers the mode that is not active.
    const auto showField = [bar](bool shown) {
        bar->textView()->parentWidget()->setVisible(shown);
        bar->textView()->setVisible(shown);
        bar->entryImageView()->setVisible(shown);
        bar->voiceInputButton()->setVisible(!shown);
        bar->leftOperButton()->setImage(QEVImages::named(
            shown ? QStringLiteral("ToolViewInputVoice") : QStringLiteral("ToolViewKeyboard")));
    };
    otherInputPad()->setVisible(editType == ChatEditType::MorePad);
    switch (editType) {
    // The pad takes the keyboard's place. The hide notification returns early in this mode, so the
    // area goes straight to the pad's position instead of first dropping to rest.
    case ChatEditType::MorePad: {
        text->setText(QString());
        const bool hadKeyboard = text->isFirstResponder();
        if (hadKeyboard)
            text->resignFirstResponder();
        // Cleared here as well, so that shrinkInputPad brings the area to rest itself when the pad
        // is closed.
        m_keyboardUp = false;
        showField(true);
        const Frames frames = morePad(height(), otherInputPad()->padHeight(), contentHeight());
        moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY, kModeAnimationMsec,
                  true);
        break;
    }
    case ChatEditType::Voice:
        text->setText(QString());
        if (text->isFirstResponder() && m_keyboardUp) {
            // The keyboard's will-hide moves the input area.
            text->resignFirstResponder();
        } else {
            // The field can hold the focus without an on-screen keyboard, as with a hardware one.
            // No notification will come then, so the area is moved here.
            if (text->isFirstResponder())
                text->resignFirstResponder();
            const Frames frames =
                voice(height(), table()->y(), contentHeight(), table()->height(), height(),
                      footerView()->y());
            moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY,
                      kModeAnimationMsec, false);
        }
        showField(false);
        break;
    // Text mode moves nothing itself: when an on-screen keyboard comes up, showKeyboardNotify
    // places the area above it.
    default:
        text->becomeFirstResponder();
        showField(true);
        break;
    }
}

// Puts the pad or keyboard away and brings the area to rest. Called when a row is tapped, a drag
// begins, a text is returned or a voice press ends.
void QEVChatViewController::shrinkInputPad()
{
    // Voice mode has neither pad nor keyboard to put away.
    if (m_editType == ChatEditType::Voice)
        return;
    // Going through Text hides the pad and shows the field again, but also gives the field the
    // focus, which is why it is resigned right after.
    if (m_editType == ChatEditType::MorePad)
        setEditType(ChatEditType::Text);
    inputBarView()->textView()->resignFirstResponder();
    // Without an on-screen keyboard to tell its leaving, the area returns to rest here.
    if (!m_keyboardUp)
        placeAtRest();
}

void QEVChatViewController::showKeyboardNotify(const QEVKeyboardInfo& info)
{
    if (!isVisible() && !isViewLoaded())
        return;
    // Set directly, because setEditType would ask for the focus again while the keyboard is
    // already on its way up.
    m_editType = ChatEditType::Text;
    m_keyboardUp = true;
    otherInputPad()->hide();
    const QRect end = QRect(mapFromGlobal(info.endFrame.topLeft().toPoint()),
                            info.endFrame.size().toSize());
    const Frames frames = keyboardShown(height(), footerView()->height(), end.height(),
                                        table()->y(), contentHeight());
    // The duration comes in seconds and moveInput takes milliseconds: 0.25 becomes 250.
    moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY,
              int(info.animationDuration * 1000), false);
}

void QEVChatViewController::hideKeyboardNotify(const QEVKeyboardInfo& info)
{
    // Recorded before the early return, so the flag is right in MorePad mode too, where the pad
    // has already set the position.
    m_keyboardUp = false;
    if (m_editType == ChatEditType::MorePad)
        return;
    const Frames frames =
        keyboardHidden(height(), footerView()->height(), table()->y(), contentHeight());
    moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY,
              int(info.animationDuration * 1000), false);
}

// Must run while the field still has its old height, since the difference is taken from it. For a
// field going from 36 to 56 the delta is 20: the input area starts 20 higher and is 20 taller, so
// its bottom edge stays, the pad inside moves down 20, and the table loses 20. A shrinking field
// gives a negative delta and reverses all of this.
void QEVChatViewController::textViewWillChangeHeight(qreal height)
{
    const qreal delta = height - inputBarView()->textView()->height();
    QWidget* input = footerView();
    input->setGeometry(input->x(), qRound(input->y() - delta), input->width(),
                       qRound(input->height() + delta));
    inputBarView()->setGeometry(0, 0, input->width(), qRound(inputBarView()->height() + delta));
    otherInputPad()->move(0, qRound(otherInputPad()->y() + delta));
    QEVTableView* tableView = table();
    tableView->setGeometry(tableView->x(), tableView->y(), tableView->width(),
                           qRound(tableView->height() - delta));
    // The content ends at the table's new bottom edge, or rests at its top when it is shorter
    // (a field shrinking after a send must not leave the new message under the bar, nor pull a
    // short chat down past its top).
    tableView->setContentOffset(
        QPointF(0, std::max<qreal>(0, contentHeight() - tableView->height())));
}

void QEVChatViewController::textViewReturn()
{
    QEVGrowingTextView* field = inputBarView()->textView();
    // Copied before the focus is resigned, so that nothing done on losing it can change what is
    // sent.
    const QString text = field->text();
    // An on-screen keyboard is put away; without one the field keeps the focus, so a parent at
    // a desktop types line after line.
    const bool keyboard = m_keyboardUp;
    // The flag was copied first because resigning leads to hideKeyboardNotify, which clears
    // m_keyboardUp.
    if (keyboard)
        field->resignFirstResponder();
    if (text.isEmpty())
        return;
    const QString trimmed = Utils::trim(text);
    if (keyboard || m_editType == ChatEditType::MorePad || trimmed.isEmpty())
        shrinkInputPad();
    if (!trimmed.isEmpty()) {
        // The field is emptied only for a text that is kept: stored, or held until the store
        // takes it.
        const bool sent = sendMessageWithText(trimmed);
        // shrinkInputPad may have taken the focus when the extra pad was open; it is given back
        // even if the message was not accepted, so the text can be edited at once.
        if (!keyboard)
            field->becomeFirstResponder();
        if (!sent)
            return;
    } else {
        auto* alert = new QEVAlertView(QStringLiteral("不能发送空白信息"), QString(), QString(),
                                       {QStringLiteral("确定")});
        alert->show();
    }
    // Reached after an accepted text and after a blank one: spaces alone are cleared with the
    // alert, while a refused text has returned above and stays.
    field->setText(QString());
}

// ---- Hold-to-talk

void QEVChatViewController::startRecording()
{
    // The overlay stays hidden until the recorder confirms with didStartRecord, so a start that
    // fails never shows a running recording.
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
    FLAudioRecorder* recorder = FLAudioRecorder::shareRecorder();
    // The recorder is shared, so the chat makes itself the delegate before starting; otherwise the
    // first news could go to an earlier client.
    recorder->setDelegate(this);
    recorder->setIsSpeakerMode(QEVSetting::sharedSetting()->isSpeakerMode());
    recorder->startRecord();
    inputBarView()->voiceInputButton()->setText(kReleaseToListen);
}

namespace {

const QString kNoMicrophone = QStringLiteral("这台设备没有可用的麦克风");

void showCannotRecordAlert(const QString& message)
{
    auto* alert = new QEVAlertView(QStringLiteral("无法录音"), message, QString(),
                                   {QStringLiteral("确定")});
    alert->show();
}

} // namespace

void QEVChatViewController::showDeniedAlert()
{
    // A machine without a microphone is denied by its devices, not by the user's choice.
    showCannotRecordAlert(QEVPlatform::audioSession()->hasRecordInput()
                              ? QStringLiteral("请在“设置-隐私-麦克风”选项中允许%1访问你的麦克风")
                                    .arg(QGuiApplication::applicationDisplayName())
                              : kNoMicrophone);
}

void QEVChatViewController::showRecordFailedAlert()
{
    // The microphone may have gone with the sound server since the press.
    showCannotRecordAlert(QEVPlatform::audioSession()->hasRecordInput()
                              ? QStringLiteral("录音没有成功，请稍后再试")
                              : kNoMicrophone);
}

void QEVChatViewController::buttonEventDown()
{
    // At ReachedMax the overlay still offers a full-length recording, and a new press must not
    // replace it before it is sent or cancelled.
    if (voiceStatusView()->state() == VoiceStatusViewState::ReachedMax)
        return;
    FLAudioRecorder* recorder = FLAudioRecorder::shareRecorder();
    // The permission can change while the program runs, so it is refreshed before it is read.
    recorder->refreshRecordPermission();
    switch (recorder->recordPermission()) {
    case RecordPermissionStateGranted:
        startRecording();
        return;
    case RecordPermissionStateDenied:
        showDeniedAlert();
        return;
    default:
        break;
    }
    // The answer may arrive after the chat is closed, so the callback holds a guarded pointer and
    // checks it before use.
    QPointer<QEVChatViewController> self(this);
    recorder->checkRecordAvailableBlock([self](bool granted) {
        // The press that raised the system's question records nothing, whatever the answer.
        if (!self
            || FLAudioRecorder::shareRecorder()->recordPermission()
                   == RecordPermissionStateUndetermined)
            return;
        if (granted)
            self->startRecording();
        else
            self->showDeniedAlert();
    });
}

void QEVChatViewController::buttonEventUp()
{
    // Without permission the press started no recording, so there is nothing to stop and no label
    // to restore.
    if (FLAudioRecorder::shareRecorder()->recordPermission() != RecordPermissionStateGranted)
        return;
    inputBarView()->voiceInputButton()->setText(kHoldToRecord);
    shrinkInputPad();
    // The outcome comes back through the delegate: didRecordFinishedWithFilePath for a usable
    // recording, didRecordFailedWithError otherwise.
    FLAudioRecorder::shareRecorder()->stopRecord();
}

void QEVChatViewController::buttonEventLeave()
{
    // Sliding off the button arms the cancel while the recorder goes on. Sliding back in disarms
    // it, and letting go outside carries it out in buttonEventLeaveUp.
    if (FLAudioRecorder::shareRecorder()->recordPermission() == RecordPermissionStateGranted
        && voiceStatusView()->state() != VoiceStatusViewState::ReachedMax)
        voiceStatusView()->setState(VoiceStatusViewState::CancelArmed);
}

void QEVChatViewController::buttonEventDragInside()
{
    if (FLAudioRecorder::shareRecorder()->recordPermission() == RecordPermissionStateGranted
        && voiceStatusView()->state() != VoiceStatusViewState::ReachedMax)
        voiceStatusView()->setState(VoiceStatusViewState::Recording);
}

void QEVChatViewController::buttonEventLeaveUp()
{
    if (voiceStatusView()->state() == VoiceStatusViewState::ReachedMax)
        return;
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
    inputBarView()->voiceInputButton()->setText(kHoldToRecord);
    shrinkInputPad();
    FLAudioRecorder::shareRecorder()->cancelRecord();
}

void QEVChatViewController::didStartRecord()
{
    voiceStatusView()->setState(VoiceStatusViewState::Recording);
}

void QEVChatViewController::didRecordFailedWithError(qint64 code)
{
    // Reaching the limit arrives as a failure code but leaves a recording, so the overlay changes
    // to its preview instead of closing.
    if (code == RecordFailureReachedMax) {
        voiceStatusView()->setState(VoiceStatusViewState::ReachedMax);
        return;
    }
    // Any other failure leaves no recording to offer: the overlay goes rather than stay at
    // "正在录音" with no way out, and the user learns why nothing was kept.
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
    inputBarView()->voiceInputButton()->setText(kHoldToRecord);
    if (code == RecordFailureTooShort)
        UtilsUI::showFailedWithMessage(QStringLiteral("录音时间太短"));
    else if (code == RecordFailureNoMicrophone)
        showCannotRecordAlert(kNoMicrophone);
    else
        showRecordFailedAlert();
}

void QEVChatViewController::didRecordingWithMeters(float level)
{
    voiceStatusView()->setMeters(level);
}

void QEVChatViewController::didRecordingWithLength(qint64 seconds)
{
    voiceStatusView()->setLength(seconds);
}

void QEVChatViewController::didRecordFinishedWithFilePath(const QString& path, qint64 length)
{
    QEVVoiceStatusView* overlay = voiceStatusView();
    overlay->setVoiceLength(length);
    // A recording of exactly the maximum length is shown as ReachedMax, which makes
    // buttonEventDown refuse a new press; a shorter one can be recorded over.
    overlay->setState(length == FLAudioRecorder::maxVoiceLength() ? VoiceStatusViewState::ReachedMax
                                                                  : VoiceStatusViewState::Recorded);
    // The bare file name is kept, as the message needs it in this form; doPlay builds the full
    // cache path from it again.
    m_voiceFileName = Utils::fileNameByPath(path);
    m_voiceLength = qint32(length);
}

void QEVChatViewController::didCancelRecord()
{
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
}

namespace {

// Whether the overlay offers a finished recording ("试听", "取消", "发送").
bool showsRecordingPreview(qint64 state)
{
    switch (state) {
    case VoiceStatusViewState::Recorded:
    case VoiceStatusViewState::Playing:
    case VoiceStatusViewState::PlayStopped:
    case VoiceStatusViewState::ReachedMax:
        return true;
    default:
        return false;
    }
}

} // namespace

// The player's news concern the preview of a recording only while the panel offers it: a panel
// that was sent, cancelled or never shown does not come back.
void QEVChatViewController::didStartPlay()
{
    if (showsRecordingPreview(voiceStatusView()->state()))
        voiceStatusView()->setState(VoiceStatusViewState::Playing);
}

void QEVChatViewController::didStopPlay()
{
    // Accepted from Playing alone, so a late stop cannot reopen a panel that doCancel has hidden.
    if (voiceStatusView()->state() == VoiceStatusViewState::Playing)
        voiceStatusView()->setState(VoiceStatusViewState::PlayStopped);
}

void QEVChatViewController::didFailPlay(Failure failure)
{
    QEVVoiceView::showPlayFailure(failure);
}

void QEVChatViewController::didPlayingWithLength(qint64 seconds)
{
    if (voiceStatusView()->state() == VoiceStatusViewState::Playing)
        voiceStatusView()->setLength(seconds);
}

void QEVChatViewController::doPlay()
{
    FLAudioPlayer::sharePlayer()->startPlayAudioWithPath(
        Utils::cachePathForMedia(m_voiceFileName), this,
        QEVSetting::sharedSetting()->isSpeakerMode());
}

void QEVChatViewController::doStopPlay()
{
    FLAudioPlayer::sharePlayer()->stopPlay();
}

// Ends recording and preview alike. It also runs before a send and before the detail screen opens,
// and it leaves m_voiceFileName untouched, which doSend relies on.
void QEVChatViewController::doCancel()
{
    FLAudioRecorder::shareRecorder()->stopRecord();
    FLAudioPlayer* player = FLAudioPlayer::sharePlayer();
    // The preview is over: the chat stops being the player's client, so the next voice a bubble
    // plays tells it nothing.
    if (player->delegate() == this)
        player->clearDeleateAndCancePlay();
    else
        player->stopPlay();
    // Hidden comes last: a stop reported while the player is being stopped could still turn
    // Playing into PlayStopped.
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
}

void QEVChatViewController::doSend()
{
    // The panel and player are closed first; the name is then taken out of the member, so a second
    // tap finds it empty and sends nothing.
    doCancel();
    // A recording is sent once.
    const QString fileName = std::exchange(m_voiceFileName, QString());
    if (!fileName.isEmpty())
        sendVoiceWithVoiceFileName(fileName, m_voiceLength);
}
