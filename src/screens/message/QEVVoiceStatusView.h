#pragma once

#include <QWidget>

class QEVButton;
class QEVImageView;
class QLabel;

//! States of the recording overlay (VoiceStatusViewState).
namespace VoiceStatusViewState {
enum : qint64 {
    Hidden = 1,
    Recording = 2,
    Recorded = 3,
    Playing = 4,
    PlayStopped = 5,
    CancelArmed = 6,
    ReachedMax = 7,
};
}

//! The overlay over the chat while a voice message is recorded, previewed and confirmed: a dimmed
//! screen with a panel showing what its state says; its buttons are told through signals.
class QEVVoiceStatusView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMeterLevels = 7;

    explicit QEVVoiceStatusView(const QRect& frame, QWidget* parent = nullptr);

    qint64 state() const { return m_state; }
    void setState(qint64 state);
    //! Seconds recorded or played so far (shown while recording or playing).
    void setLength(qint64 seconds);
    //! The level picture for a meter from 0 to 1.
    void setMeters(float meters);
    //! Seconds of the finished recording.
    void setVoiceLength(qint64 seconds) { m_voiceLength = seconds; }
    qint64 voiceLength() const { return m_voiceLength; }
    //! The level picture (1-7) a meter shows.
    static int meterLevel(float meters);

    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* controlLabel() const { return m_controlLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QEVButton* controlButton() const { return m_controlButton; }
    QEVButton* cancelButton() const { return m_cancelButton; }
    QEVButton* sendButton() const { return m_sendButton; }
    QEVImageView* modelView() const { return m_modelView; }
    QEVImageView* cancelView() const { return m_cancelView; }
    QEVImageView* metersView() const { return m_metersView; }
    int meterShown() const { return m_meterShown; }

Q_SIGNALS:
    void doCancel();
    void doSend();
    void doPlay();
    void doStopPlay();

protected:
    //! Presses on the overlay stay on it: the screen below takes none while it shows.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void toggleAction();

    qint64 m_state = 0;
    qint64 m_voiceLength = 0;
    int m_meterShown = 0;
    QLabel* m_timeLabel;
    QEVButton* m_controlButton;
    QLabel* m_controlLabel;
    QEVButton* m_cancelButton;
    QEVButton* m_sendButton;
    QEVImageView* m_modelView;
    QEVImageView* m_cancelView;
    QEVImageView* m_metersView;
    QLabel* m_statusLabel;
};
