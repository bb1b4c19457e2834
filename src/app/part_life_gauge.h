#pragma once

#include "tagdata/dashboard.h"

#include <QWidget>
#include <optional>

namespace korvane {

// Working cycles against target cycles, taken from the MAIN DATA cells.
struct PartLife {
    qint64 workingCycles = 0; // CL
    qint64 targetCycles = 0;  // CT, above 0
    double percentUsed() const { return 100.0 * double(workingCycles) / double(targetCycles); }
};

// CL and CT of the MAIN DATA grid when both cells hold a value that passes its check (and CT
// is above 0); nothing when either is empty, unread, refused or invalid: no figure is made up.
std::optional<PartLife> partLifeOf(const Grid& mainData);

// "PART LIFE": a vertical gauge of CL against CT with the percentage used, beside the
// MAIN DATA grid. It shows "-" when the cells hold no valid pair.
class PartLifeGauge : public QWidget {
    Q_OBJECT
public:
    explicit PartLifeGauge(QWidget* parent = nullptr);

    void showPartLife(const std::optional<PartLife>& life);
    // The percentage as shown ("7.7 %"), or "-" without a valid pair.
    QString percentText() const { return percentText_; }
    const std::optional<PartLife>& partLife() const { return life_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PartLife> life_;
    QString percentText_;
};

} // namespace korvane
