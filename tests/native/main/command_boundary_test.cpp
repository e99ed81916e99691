#include "main/command_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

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

// The failure's own text as the display rule shows it, then the rights line; a failure for any
// other reason gets no such line.
TEST(CommandBoundary, AFailureForLackOfRightsSaysWhatToDo) {
  const std::string line =
      "\r\nКоманда требует прав администратора: выйдите из панели («Выход») и запустите её снова "
      "через «Запуск от имени администратора».";
  const struct {
    Failure failure;
    std::string shown;
  } rows[] = {
      {Failure("Failed to set data for 'test'", Outcome::kAccessDenied), "Failed to set data for 'test'" + line},
      {Failure("File access denied", Outcome::kAccessDenied), "File access denied." + line},
      {Failure("Failed to set data for 'id'", Outcome::kRefused), "Failed to set data for 'id'"},
      {Failure("Failed to set data for 'id'"), "Failed to set data for 'id'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.failure.what());
    fakes::FakeDialogs dialogs;
    CommandBoundary boundary(dialogs);
    EXPECT_FALSE(boundary.Run([&] { throw row.failure; }));
    EXPECT_EQ(dialogs.Texts("error"), std::vector<std::string>{row.shown});
  }
}

TEST(CommandBoundary, ExceptionsThatAreNotOurFailuresReachTheOperatorInRussianAndEndOnlyTheirCommand) {
  struct NotStd {};
  const struct {
    const char* name;
    std::function<void()> command;
    const char* shown;
  } rows[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, "Недостаточно памяти."},
      {"out_of_range", [] { throw std::out_of_range("grid row"); }, "Внутренняя ошибка программы: grid row."},
      {"runtime_error", [] { throw std::runtime_error("no text field named Edit99"); },
       "Внутренняя ошибка программы: no text field named Edit99."},
      {"runtime_error without text", [] { throw std::runtime_error(""); }, "Неизвестная ошибка."},
      {"not a std::exception", [] { throw NotStd{}; }, "Неизвестная ошибка."},
      {"our own failure", [] { throw Failure("Ошибка загрузки файла!"); }, "Ошибка загрузки файла!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeDialogs dialogs;
    CommandBoundary boundary(dialogs);
    bool went_on = false;
    EXPECT_FALSE(boundary.Run([&] {
      row.command();
      went_on = true;
    }));
    EXPECT_FALSE(went_on);
    EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"error", row.shown, ""}}));
    bool next_ran = false;
    EXPECT_TRUE(boundary.Run([&] { next_ran = true; }));
    EXPECT_TRUE(next_ran);
    EXPECT_EQ(dialogs.shown.size(), 1u);
  }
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
