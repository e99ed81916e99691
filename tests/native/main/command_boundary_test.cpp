#include "main/command_boundary.h"

#include <gtest/gtest.h>

#include "fakes/fake_dialogs.h"
#include "platform/failure.h"

namespace vel {
namespace {

TEST(FailureDisplayText, AppendsAFullStopOnlyAfterCharactersAboveIt) {
  const std::pair<std::string, std::string> rows[] = {
      {"HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found."},
      {"Failed to set data for 'id'", "Failed to set data for 'id'"},
      {"Connection Closed Gracefully.", "Connection Closed Gracefully."},
      {"Ошибка загрузки файла!", "Ошибка загрузки файла!"},
      {"Socket Error # 10061\r\nConnection refused.", "Socket Error # 10061\r\nConnection refused."},
      {"ends with a line break\n", "ends with a line break\n"},
      {"(in brackets)", "(in brackets)"},
      {"what?", "what?."},
      {"path/", "path/."},
      {"C:", "C:."},
      {"код 5", "код 5."},
      {"Нет ответа", "Нет ответа."},
      {"a-", "a-"},
      {"", ""},
  };
  for (const auto& [text, shown] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FailureDisplayText(text), shown);
  }
}

TEST(CommandBoundary, ShowsAFailureAsAnErrorBoxAndCarriesOn) {
  fakes::FakeDialogs dialogs;
  CommandBoundary boundary(dialogs);
  EXPECT_FALSE(boundary.Run([] { throw Failure("HTTP/1.1 500 Internal Server Error"); }));
  EXPECT_TRUE(boundary.Run([] {}));
  EXPECT_EQ(dialogs.Texts("error"), std::vector<std::string>{"HTTP/1.1 500 Internal Server Error."});
}

TEST(CommandBoundary, SilentAbortShowsNothing) {
  fakes::FakeDialogs dialogs;
  CommandBoundary boundary(dialogs);
  EXPECT_FALSE(boundary.Run([] { throw SilentAbort{}; }));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST(CommandBoundary, RecurringFailureIsNotStackedWhileItsBoxIsOpenButReturnsAfterwards) {
  fakes::FakeDialogs dialogs;
  CommandBoundary boundary(dialogs);
  auto failing_tick = [] { throw Failure("Invalid data type for 'record_cnt'"); };
  int ticks_behind_box = 0;
  dialogs.while_open = [&](const fakes::ShownBox&) {
    // The timer keeps firing while the box is open.
    if (ticks_behind_box++ < 3) {
      boundary.Run(failing_tick);
      boundary.Run([] { throw Failure("another failure!"); });
    }
  };
  boundary.Run(failing_tick);
  EXPECT_EQ(dialogs.Texts("error"),
            (std::vector<std::string>{"Invalid data type for 'record_cnt'", "another failure!"}));
  dialogs.while_open = nullptr;
  boundary.Run(failing_tick);  // the box was closed and the fault lasts: shown again
  EXPECT_EQ(dialogs.Texts("error").size(), 3u);
}

}  // namespace
}  // namespace vel
