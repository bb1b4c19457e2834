#pragma once

#include "fuzz/quiet_operator.h"

#include <QStringList>

namespace korvane::bench {

// Shows nothing and answers OK, as the quiet operator does, but keeps the error boxes and the
// outcome panel so that a command that failed is never measured as if it had worked.
class BenchOperator : public QuietOperator {
public:
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    void setStatusText(int panel, const QString& text) override;

    // Error boxes shown since the last call, and the outcome panel's text; both start afresh.
    QStringList takeErrors();
    QString takeOutcome();

private:
    QStringList errors_;
    QString outcome_;
};

} // namespace korvane::bench
