// What a person sees of an operation's progress: a bar redrawn in place on a
// terminal, one line per whole percent in a log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgressBar.h"

namespace duvo::host {
namespace {

// One bar's life: the reports in order, then Finish with `succeeded`. `expected` is the whole
// output, compared character for character, so a repeated or missing redraw fails too.
struct Case {
    const char* name;
    bool terminal;
    std::vector<double> reports;
    bool succeeded;
    std::string expected;
};

// The inner block ends the bar before the stream is closed, because a bar may still write to the
// stream when it is destroyed.
std::string Drawn(const Case& c) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        ProgressBar bar("sync", out, c.terminal);
        for (double percent : c.reports) bar.ReportProgress(percent);
        bar.Finish(c.succeeded);
    }
    // Closing brings `buffer` and `size` up to date; they can't be relied on before. The buffer
    // then belongs to the caller, hence the free below.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(ProgressBar, DrawsEveryWholePercentOnceAndEndsCleanly) {
    const std::string empty(30, ' ');
    // 16.4 is still whole percent 16 and adds no line. -5 is drawn as 0, NAN draws nothing and 250
    // is drawn as 100, after which the success adds no second 100%.
    const Case cases[] = {
        // The download reports 16 to 80 and stops there: a success still ends at 100.
        {"log lines", false, {16, 16.4, 24, 80}, true, "sync 16%\nsync 24%\nsync 80%\nsync 100%\n"},
        {"log lines of a failure", false, {16, 24}, false, "sync 16%\nsync 24%\n"},
        {"nothing reported, failed", false, {}, false, ""},
        {"out of range and not a number", false, {-5, NAN, 250}, true, "sync 0%\nsync 100%\n"},
        {"terminal bar",
         true,
         {50},
         true,
         "\rsync [" + std::string(15, '#') + std::string(15, ' ') + "]  50%\rsync [" + std::string(30, '#') +
             "] 100%\n"},
        {"terminal bar of a failure", true, {0}, false, "\rsync [" + empty + "]   0%\n"},
        {"terminal, nothing reported, failed", true, {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Drawn(c), c.expected);
    }
}

TEST(ProgressBar, ABarLeftOpenIsClosedSoTheNextLineStartsFresh) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        ProgressBar bar("merge", out, true);
        // Finish is left out on purpose: the end of the block must close the line.
        bar.ReportProgress(40);
    }
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Without a reported success the closed bar must not claim completion.
    EXPECT_EQ(text.find("100%"), std::string::npos);
}

}  // namespace
}  // namespace duvo::host
