/*
 * Tests that LastGood turns stale after a failed refresh and builds a tooltip naming the last good
 * value and the local time it was read, with any reason the reading failed placed on the first
 * line.
 */
#include "app/LastGood.h"

#include <gtest/gtest.h>

using app::LastGood;
using app::Reading;

TEST(LastGood, AFailedRefreshIsStaleAndTellsTheLastGoodValue) {
    const QDateTime t1(QDate(2024, 5, 1), QTime(14, 3, 21));
    const QDateTime t2 = t1.addSecs(2);
    LastGood box;
    // A fresh box is not stale; only a failed update makes it so.
    EXPECT_FALSE(box.stale());

    // Nothing good yet.
    box.update({"0.00000 SCFM", false, {}}, t1);
    EXPECT_TRUE(box.stale());
    EXPECT_EQ(box.toolTip(), "No good value yet");

    box.update({"123.46 SCFM", true, {}}, t1);
    EXPECT_FALSE(box.stale());
    EXPECT_EQ(box.toolTip(), "");

    box.update({"0.00000 SCFM", false, {}}, t2);
    // A second failure in a row still names the value and time from t1, not t2.
    box.update({"0.00000 SCFM", false, {}}, t2.addSecs(1));
    EXPECT_TRUE(box.stale());
    EXPECT_EQ(box.toolTip(), "Last good value 123.46 SCFM at 14:03:21");

    box.update({"12.3  Hr", true, {}}, t2);
    box.update({"no_resp/ Hr", false, {}}, t2);
    // The double space in "12.3  Hr" comes out single, and the time is the good reading's, t2 =
    // 14:03:23.
    EXPECT_EQ(box.toolTip(), "Last good value 12.3 Hr at 14:03:23");

    // A time taken in another zone is told as the desktop's clock showed it.
    box.update({"12.4  Hr", true, {}}, t2.toOffsetFromUtc(5 * 3600 + 1800));
    box.update({"no_resp/ Hr", false, {}}, t2);
    EXPECT_EQ(box.toolTip(), "Last good value 12.4 Hr at 14:03:23");
}

TEST(LastGood, TheTipSaysWhyFirst) {
    const QDateTime t(QDate(2024, 5, 1), QTime(14, 3, 21));
    LastGood box;
    box.update({"----", false, "Not read: the meter answered NaN"}, t);
    EXPECT_EQ(box.toolTip(), "Not read: the meter answered NaN\nNo good value yet");
    box.update({"123.46 SCFM", true, {}}, t);
    box.update({"----", false, "Not read: the meter did not answer"}, t.addSecs(1));
    EXPECT_EQ(box.toolTip(),
              "Not read: the meter did not answer\nLast good value 123.46 SCFM at 14:03:21");
    // The failed update does not clear everGood.
    EXPECT_TRUE(box.everGood());
}
