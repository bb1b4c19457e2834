#pragma once

#include <QWidget>

namespace korvane {

// Image1: the program's logo, a tag with its antenna coil and the name, drawn to fit its box.
class LogoWidget : public QWidget {
    Q_OBJECT
public:
    explicit LogoWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {160, 120}; }
    // Smaller on a short screen: the buttons below it come first.
    QSize minimumSizeHint() const override { return {80, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvane
