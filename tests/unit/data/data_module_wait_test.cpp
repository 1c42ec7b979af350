// The data module's answer to the session's waits: the hourglass on the whole screen while a
// statement waits for another user's lock, the default cursor when the wait ends.
#include <gtest/gtest.h>

#include "data/U_Data.h"
#include "sql/sql_runner.h"
#include "platform/gui/application.h"

namespace ledg {
namespace {

TEST(DataModuleWait, HourglassWhileWaitingThenTheDefault) {
    gui::Application app;
    data::TData_Fo data;
    ASSERT_TRUE(data.EDBSession1.OnWait);
    data.EDBSession1.OnWait(data.EDBSession1, true);
    EXPECT_EQ(app.screen_cursor(), gui::Cursor::HourGlass);
    data.EDBSession1.OnWait(data.EDBSession1, false);
    EXPECT_EQ(app.screen_cursor(), gui::Cursor::Default);
    // The lock retry's wait, as the index check runs it on the session "Ledgora".
    sql::busy_wait(data.EDBSession1.SessionName(), 1);
    EXPECT_EQ(app.screen_cursor(), gui::Cursor::Default);
}

}  // namespace
}  // namespace ledg
