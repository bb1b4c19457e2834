#pragma once

#include "commands/silent_operator.h"

#include <QStringList>

namespace korvane::bench {

// Shows nothing and answers OK, as the silent operator does, but keeps the error boxes so that
// a failed command's report can say what went wrong.
class BenchOperator : public SilentOperator {
public:
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;

    // Error boxes shown since the last call; starts afresh.
    QStringList takeErrors();

private:
    QStringList errors_;
};

} // namespace korvane::bench
