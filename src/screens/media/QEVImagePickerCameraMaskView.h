#pragma once

#include "screens/media/QEVImagePickerTurnedPanel.h"

#include <functional>

//! The landscape camera's overlay: capture, close, the 3 × 3 guide toggle, torch and album
//! buttons and the hint line, laid out for a phone held in landscape.
class QEVImagePickerCameraMaskView : public QEVImagePickerTurnedPanel {
    Q_OBJECT
public:
    explicit QEVImagePickerCameraMaskView(QWidget* parent = nullptr);

    std::function<void()> tapCaptureBlock;
    std::function<void()> tapCancelBlock;
    std::function<void()> tapLightBlock;
    std::function<void()> tapAlbumBlock;

    bool flashlightOn() const { return m_flashlightOn; }
    //! Swaps the torch button's pictures between its on and off look.
    void setFlashlightOn(bool on);
    bool isGridHidden() const { return m_gridHidden; }
    //! Hides or shows the guide lines; the grid button's picture follows.
    void tapGrid();

    // Button indices, in the order they are stacked (later ones lie above).
    int cameraBtn() const { return m_cameraBtn; }
    int cancelBtn() const { return m_cancelBtn; }
    int girdBtn() const { return m_girdBtn; }
    int lightBtn() const { return m_lightBtn; }
    int albumBtn() const { return m_albumBtn; }

protected:
    void layoutPanel(const QSizeF& panel) override;
    void paintPanelBackground(QPainter& painter) override;

private:
    bool m_flashlightOn = false;
    bool m_gridHidden = false;
    int m_cameraBtn = -1;
    int m_cancelBtn = -1;
    int m_girdBtn = -1;
    int m_lightBtn = -1;
    int m_albumBtn = -1;
    int m_noteLabel = -1;
};
