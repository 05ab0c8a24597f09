/*
 * Turns percent reports into a bar redrawn over itself with a carriage return, or into plain lines
 * when the output is no terminal. ReportProgress hands Draw only a changed whole percent, and Draw
 * records it in m_shown. Finish ends the output once, whether called directly or by the
 * destructor.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <cmath>
#include <utility>

namespace duvo::host {
namespace {
constexpr int kBarWidth = 30;
}

ProgressBar::ProgressBar(std::string label, std::FILE* out, bool terminal)
    : m_label(std::move(label)), m_out(out), m_terminal(terminal) {}

ProgressBar::ProgressBar(std::string label) : ProgressBar(std::move(label), stderr, isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    // A bar left half drawn would swallow the next line of output.
    if (!m_finished) Finish(false);
}

void ProgressBar::ReportProgress(double percent) {
    // NaN would pass both range tests below and reach the cast to int, which is undefined for it.
    if (m_finished || std::isnan(percent)) return;
    // Rounding down keeps 99.9 at 99.
    const int whole = static_cast<int>(std::floor(percent < 0.0 ? 0.0 : percent > 100.0 ? 100.0 : percent));
    if (whole == m_shown) return;
    Draw(whole);
}

void ProgressBar::Finish(bool succeeded) {
    if (m_finished) return;
    if (succeeded && m_shown != 100) Draw(100);
    if (m_terminal && m_shown >= 0) std::fputc('\n', m_out);
    std::fflush(m_out);
    m_finished = true;
}

void ProgressBar::Draw(int percent) {
    m_shown = percent;
    if (!m_terminal) {
        std::fprintf(m_out, "%s %d%%\n", m_label.c_str(), percent);
        std::fflush(m_out);
        return;
    }
    // Integer division: 50 gives 15 of 30 cells and 99 gives 29, so the bar is full only at 100.
    const int filled = percent * kBarWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    std::fprintf(m_out, "\r%s [%s] %3d%%", m_label.c_str(), bar.c_str(), percent);
    std::fflush(m_out);
}

}  // namespace duvo::host
