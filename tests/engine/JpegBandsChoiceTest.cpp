/*
 * Table-driven checks of jpegBandsPay, which decides from a JpegBandsQuestion whether one
 * picture's JPEG encode should be split into bands across threads. They also check RecentTimes,
 * the window of recent one-thread encode times whose median feeds that question. Each case fills a
 * fresh question, so no state carries from one case to the next.
 */
#include "engine/JpegBandsChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using engine::JpegBandsQuestion;
using engine::RecentTimes;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// At a one-second interval the one-thread median plus otherWork is weighed against four fifths of
// the interval. So 790 + 10 = 800 ms keeps one thread, 791 + 10 = 801 ms bands, and a 7 ms median
// with 795 ms of other work bands too.
TEST(JpegBandsChoice, BandsOnlyWhenOneThreadWouldNotKeepUpOrSomeoneWaits)
{
    // About 7 ms a picture against about 920 ms, each as the window's median.
    const RecentTimes fast{ milliseconds(7), milliseconds(7), milliseconds(8) };
    const RecentTimes slow{ milliseconds(900), milliseconds(950), milliseconds(920) };
    struct Case
    {
        const char* what;
        unsigned threads;
        // An empty interval means pictures are asked for as fast as possible, and then only the
        // thread count decides.
        std::optional<microseconds> interval;
        RecentTimes oneThread;
        microseconds otherWork;
        unsigned bandedSinceTimed;
        bool bands;
    };
    // The median decides, not the mean: 7, 7, 2000, 8, 7 has median 7 and keeps one thread, while
    // one 7 among 900, 950 and 920 still leaves a slow median. Once bandedSinceTimed reaches
    // JpegRetimeAfterBanded the answer is false, so one thread times the encode again; one short
    // of it still bands.
    const Case cases[] = {
        { "asked for, two cores: as fast as they allow", 2, std::nullopt, fast, {}, 0, true },
        { "asked for, one core: nothing to share", 1, std::nullopt, slow, {}, 0, false },
        { "one core on a schedule", 1, seconds(1), slow, {}, 0, false },
        { "not timed yet: one thread times it", 2, seconds(1), {}, {}, 0, false },
        { "1080p every second: well within", 2, seconds(1), fast, milliseconds(3), 0, false },
        { "slow every second: bands", 2, seconds(1), slow, milliseconds(3), 0, true },
        { "slow every 15 s: one thread keeps up", 2, seconds(15), slow, milliseconds(3), 0, false },
        { "exactly four fifths: still one thread",
          2,
          seconds(1),
          { milliseconds(790) },
          milliseconds(10),
          0,
          false },
        { "just past four fifths",
          2,
          seconds(1),
          { milliseconds(791) },
          milliseconds(10),
          0,
          true },
        { "a slow disk leaves the encode too little",
          2,
          seconds(1),
          fast,
          milliseconds(795),
          0,
          true },
        { "one slow picture among fast ones",
          2,
          seconds(1),
          { milliseconds(7),
            milliseconds(7),
            milliseconds(2000),
            milliseconds(8),
            milliseconds(7) },
          {},
          0,
          false },
        { "one fast picture among slow ones",
          2,
          seconds(1),
          { milliseconds(900), milliseconds(7), milliseconds(950), milliseconds(920) },
          {},
          0,
          true },
        { "banded a while: the next one is timed again",
          2,
          seconds(1),
          slow,
          {},
          engine::JpegRetimeAfterBanded,
          false },
        { "banded one picture less",
          2,
          seconds(1),
          slow,
          {},
          engine::JpegRetimeAfterBanded - 1,
          true },
    };
    for (const Case& c : cases) {
        JpegBandsQuestion question;
        question.threads = c.threads;
        question.interval = c.interval;
        question.oneThread = c.oneThread;
        question.otherWork = c.otherWork;
        question.bandedSinceTimed = c.bandedSinceTimed;
        EXPECT_EQ(engine::jpegBandsPay(question), c.bands) << c.what;
    }
}

// The choice follows the last pictures: older times make way, and the middle one counts.
TEST(JpegBandsChoice, RecentTimesKeepTheLastFewAndTakeTheirMiddle)
{
    RecentTimes times;
    EXPECT_TRUE(times.empty());
    // An empty window reports a zero median rather than failing.
    EXPECT_EQ(times.median(), microseconds(0));
    times.add(microseconds(30));
    EXPECT_EQ(times.median(), microseconds(30));
    times.add(microseconds(10));
    times.add(microseconds(20));
    EXPECT_EQ(times.median(), microseconds(20));
    // Adding 1000 to 1004 pushes out 30, 10 and 20, leaving five values whose middle is 1002.
    for (int i = 0; i < 5; ++i)
        times.add(microseconds(1000 + i));
    EXPECT_EQ(times.median(), microseconds(1002)) << "only the last five count";
    // Adding 1 and 2 drops 1000 and 1001, leaving 1002, 1003, 1004, 1, 2, which sorted still has
    // 1002 in the middle.
    times.add(microseconds(1));
    times.add(microseconds(2));
    EXPECT_EQ(times.median(), microseconds(1002)) << "three slow of five";
    // Adding 3 drops 1002, leaving 1003, 1004, 1, 2, 3 with middle 3.
    times.add(microseconds(3));
    EXPECT_EQ(times.median(), microseconds(3)) << "three fast of five";
    times.clear();
    EXPECT_TRUE(times.empty());
    times.add(microseconds(5));
    EXPECT_EQ(times.median(), microseconds(5)) << "nothing from before the clear";
}

} // namespace
