// One panel per session: the mutex's three situations, and a second start's request reaching
// the real panel through the program's own wiring and message loop.
#include "platform/win32/single_instance.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <thread>

#include "real_panel.h"

namespace vel {
namespace {

constexpr DWORD kDeadlineMs = 5000;
constexpr const wchar_t* kTestMutex = L"Local\\VelClientSingleInstanceTest";

// Another panel, as far as the mutex can tell: a thread that takes it and keeps it until told,
// or ends without letting go (a panel that crashed).
class OtherPanel {
 public:
  explicit OtherPanel(bool dies) {
    thread_ = std::thread([this, dies] {
      HANDLE mutex = CreateMutexW(nullptr, FALSE, kTestMutex);
      WaitForSingleObject(mutex, INFINITE);
      SetEvent(taken_.get());
      if (!dies) WaitForSingleObject(finish_.get(), INFINITE);
      // The handle stays open, as a dead process's would until the system closes it.
    });
    WaitForSingleObject(taken_.get(), INFINITE);
    if (dies) thread_.join();
  }
  ~OtherPanel() {
    SetEvent(finish_.get());
    if (thread_.joinable()) thread_.join();
  }

 private:
  win32::UniqueHandle taken_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  win32::UniqueHandle finish_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::thread thread_;
};

TEST(SingleInstance, FirstUnlessAnotherLivingPanelHoldsTheMutex) {
  struct Row {
    const char* name;
    bool other_panel;
    bool other_dies;
    bool first;
  };
  const Row rows[] = {
      {"no other panel", false, false, true},
      {"another panel runs", true, false, false},
      {"the other panel died holding it", true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<OtherPanel> other;
    if (row.other_panel) other.emplace(row.other_dies);
    const win32::SingleInstance instance(kTestMutex);
    EXPECT_EQ(instance.First(), row.first);
  }
}

TEST(SingleInstance, NoRunningPanelToShow) { EXPECT_FALSE(win32::SingleInstance::ShowRunningPanel(300)); }

TEST(SingleInstance, SecondStartShowsTheHiddenPanel) {
  testing::RealPanel panel;
  win32::SingleInstance::MarkPanelWindow(panel.window.Handle());
  panel.form.Dispatch("trayico");
  ASSERT_TRUE(panel.form.Hidden());
  ASSERT_FALSE(IsWindowVisible(panel.window.Handle()));

  ASSERT_TRUE(win32::SingleInstance::ShowRunningPanel(kDeadlineMs));
  EXPECT_TRUE(panel.PumpUntil([&panel] { return IsWindowVisible(panel.window.Handle()) != FALSE; }, kDeadlineMs));
  EXPECT_FALSE(panel.form.Hidden());

  // Shown already: it stays shown (a toggle would hide it).
  ASSERT_TRUE(win32::SingleInstance::ShowRunningPanel(kDeadlineMs));
  panel.PumpUntil([] { return true; }, kDeadlineMs);
  EXPECT_TRUE(IsWindowVisible(panel.window.Handle()));
  EXPECT_FALSE(panel.form.Hidden());
  EXPECT_TRUE(panel.dialogs.Texts("error").empty());
}

}  // namespace
}  // namespace vel
