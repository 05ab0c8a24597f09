#pragma once

namespace tesk {

// The host's progress reporter; only the percentage is reported.
class IProgressReporter {
public:
    virtual ~IProgressReporter() = default;
    virtual void ReportProgress(double percent) = 0;
};

}  // namespace tesk
