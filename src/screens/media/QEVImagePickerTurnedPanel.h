#pragma once

#include <QRectF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <vector>

//! A panel laid out for a phone held in landscape on a portrait widget: its own coordinates are
//! the widget's size transposed, turned a quarter turn clockwise onto the widget, and its
//! picture buttons and labels are drawn and hit-tested through that one transform.
class QEVImagePickerTurnedPanel : public QWidget {
    Q_OBJECT
public:
    explicit QEVImagePickerTurnedPanel(QWidget* parent = nullptr);
    ~QEVImagePickerTurnedPanel() override;

    QSizeF panelSize() const { return QSizeF(size()).transposed(); }
    //! Panel coordinates to widget coordinates.
    QTransform panelTransform() const;

    //! A picture button acting on release inside; its pressed picture is the name + "HL".
    //! Returns its index.
    int addButton(const QString& imageName, std::function<void()> action);
    void setButtonImage(int button, const QString& imageName);
    QString buttonImage(int button) const;
    void setButtonFrame(int button, const QRectF& frame);
    QRectF buttonFrame(int button) const;
    //! A white centred label that takes no touches; returns its index.
    int addLabel(const QString& text, int pixelSize);
    void setLabelFrame(int label, const QRectF& frame);
    QString labelText(int label) const;
    //! The topmost button under a widget point, or -1.
    int buttonAt(const QPointF& widgetPoint) const;
    //! Where a button's centre lies in widget coordinates (for a tap).
    QPoint buttonCentre(int button) const;

protected:
    //! Places the buttons and labels for the panel's size; called whenever the widget resizes.
    virtual void layoutPanel(const QSizeF& panel) = 0;
    //! Drawn under the buttons, in panel coordinates.
    virtual void paintPanelBackground(QPainter& painter);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Button {
        QRectF frame;
        QString imageName;
        std::function<void()> action;
    };
    struct Label {
        QRectF frame;
        QString text;
        int pixelSize = 14;
    };
    std::vector<Button> m_buttons;
    std::vector<Label> m_labels;
    int m_pressed = -1;
    bool m_pressedInside = false;
};
