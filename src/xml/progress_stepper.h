#pragma once

#include "commands/operator.h"

namespace korvane {

// The progress bar's own step of 10: a step past 100 starts again from the beginning.
class ProgressStepper {
public:
    explicit ProgressStepper(Operator& op) : op_(op) {}

    void start();
    void step();
    void finish();

private:
    static constexpr int kStep = 10;
    static constexpr int kMaximum = 100;
    Operator& op_;
    int position_ = 0;
};

} // namespace korvane
