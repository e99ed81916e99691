// The log page as the operator meets it in the panel: keys typed into the box go through the
// program's own message loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "main/layout.h"
#include "real_panel.h"
#include "settings/settings_key.h"
#include "settings/value_names.h"

namespace vel {
namespace {

constexpr DWORD kDeadlineMs = 5000;

class LogPageTest : public ::testing::Test {
 protected:
  ~LogPageTest() override { Settings().Write(settings::value::kLogGlobal, ""); }

  SettingsKey Settings() { return SettingsKey(panel.registry, settings::kKeyPath); }
  HWND Memo() const { return panel.window.ControlHandle("Memo1"); }
  // Posts a key press to the box that has the focus, as the keyboard would, and lets the
  // loop handle it and whatever it posts in turn.
  void TypeKey(WPARAM key) {
    SetFocus(Memo());
    ASSERT_EQ(GetFocus(), Memo());
    PostMessageW(Memo(), WM_KEYDOWN, key, 1);
    PostMessageW(Memo(), WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
    panel.PumpUntil([] { return true; }, kDeadlineMs);  // one pass empties the queue
  }

  testing::RealPanel panel;
};

TEST_F(LogPageTest, EscapeInTheLogBoxLeavesThePageForTheNextLog) {
  const std::string first = "первая запись\r\nвторая запись";
  Settings().Write(settings::value::kLogGlobal, first);
  panel.form.Dispatch("N15");
  ASSERT_EQ(panel.window.Memo().Text(), first);

  TypeKey(VK_ESCAPE);
  EXPECT_TRUE(IsWindow(panel.window.PageHandle(page::kLog)));
  EXPECT_TRUE(IsWindow(Memo()));

  const std::string second = "запись после Esc\r\nещё одна";
  Settings().Write(settings::value::kLogGlobal, second);
  panel.form.Dispatch("N15");
  EXPECT_EQ(panel.window.Memo().Text(), second);
  EXPECT_TRUE(IsWindowVisible(Memo()));
  EXPECT_TRUE(panel.dialogs.Texts("error").empty());
}

}  // namespace
}  // namespace vel
