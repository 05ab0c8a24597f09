#pragma once
// The progress of one cloud operation on stderr: a bar redrawn in place on a terminal,
// a line per whole percent otherwise (a log or a pipe keeps every step readable).
#include <cstdio>
#include <string>

#include "tesk/IProgressReporter.h"

namespace duvo::host {

class ProgressBar : public tesk::IProgressReporter {
public:
    // Draws on `out`; `terminal` chooses the redrawn bar.
    ProgressBar(std::string label, std::FILE* out, bool terminal);
    // On stderr, as a bar when stderr is a terminal.
    explicit ProgressBar(std::string label);
    ~ProgressBar() override;
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Percent from 0 to 100; values outside are held at the ends.
    void ReportProgress(double percent) override;
    // The operation ended: a success shows 100%, and a drawn bar gets its line end.
    void Finish(bool succeeded);

private:
    void Draw(int percent);

    std::string m_label;
    std::FILE* m_out;
    bool m_terminal;
    int m_shown = -1;  // the last percent drawn, -1 before the first
    bool m_finished = false;
};

}  // namespace duvo::host
