/*
 * Drives an Operator's progress bar: start sets 0, each step adds 10 and wraps once past 100 (110
 * becomes 10), finish sets 100.
 */
#include "xml/progress_stepper.h"

namespace korvane {

void ProgressStepper::start()
{
    position_ = 0;
    op_.setProgress(position_);
}

void ProgressStepper::step()
{
    position_ += kStep;
    if (position_ > kMaximum)
        position_ %= kMaximum;
    op_.setProgress(position_);
}

void ProgressStepper::finish()
{
    position_ = kMaximum;
    op_.setProgress(position_);
}

} // namespace korvane
