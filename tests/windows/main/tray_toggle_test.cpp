// The panel's tray icon over the real shell, wired to the real window by the program's wiring.
#include <gtest/gtest.h>

#include <windows.h>

#include "fakes/fake_dialogs.h"
#include "main/status_monitor.h"
#include "main/tform1.h"
#include "main/win32/tray_parts.h"
#include "platform/win32/form_window.h"
#include "platform/win32/tray_shell.h"
#include "real_panel.h"
#include "standin_driver.h"

namespace vel {
namespace {

// Generous on a loaded machine: a refresh comes every second.
constexpr DWORD kDeadlineMs = 5000;

// TrackPopupMenu runs a loop of its own; this closes the menu from inside it once it is up.
void CALLBACK CloseOpenMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

class PanelTrayTest : public ::testing::Test {
 protected:
  void Notice(LPARAM mouse_message) {
    const HWND hidden = reinterpret_cast<HWND>(tray.trayico->ShellRecord().hWnd);
    PostMessageW(hidden, tray::kTrayCallbackMessage, tray.trayico->ShellRecord().uID, mouse_message);
  }
  // A left click on the icon; true once the window has changed its visibility.
  bool Click() {
    const bool was_visible = IsWindowVisible(window.Handle()) != FALSE;
    Notice(WM_LBUTTONDOWN);
    Notice(WM_LBUTTONUP);
    return panel.PumpUntil([&] { return (IsWindowVisible(window.Handle()) != FALSE) != was_visible; }, kDeadlineMs);
  }

  testing::RealPanel panel;
  win32::FormWindow& window = panel.window;
  fakes::FakeDialogs& dialogs = panel.dialogs;
  TForm1& form = panel.form;
  TrayParts& tray = panel.tray;
};

TEST_F(PanelTrayTest, IconCarriesTheHintAndTheRefreshPicksThePictureOfTheServiceState) {
  ASSERT_TRUE(tray.trayico->Visible());
  EXPECT_EQ(tray.trayico->Hint(), "Запись через интернет");

  const standin::InstalledStandIn standin;  // registered, not started: stopped
  ASSERT_TRUE(standin.installed());
  EXPECT_TRUE(panel.PumpUntil([&] { return tray.trayico->IconIndex() == tray_image::kStopped; }, kDeadlineMs))
      << "picture " << tray.trayico->IconIndex();
  EXPECT_NE(tray.trayico->ShellRecord().hIcon, 0u);
  EXPECT_EQ(tray.trayico->ShellRecord().hIcon, tray.trayico->ShownImage());
  EXPECT_TRUE(dialogs.Texts("error").empty());
}

TEST_F(PanelTrayTest, ClickHidesAndShowsTheWindowInTheCorner) {
  ASSERT_TRUE(Click());
  EXPECT_FALSE(IsWindowVisible(window.Handle()));
  ASSERT_TRUE(Click());
  EXPECT_TRUE(IsWindowVisible(window.Handle()));
  RECT work{}, bounds{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window.Handle(), &bounds);
  EXPECT_EQ(bounds.right, work.right - 10);
  EXPECT_EQ(bounds.bottom, work.bottom - 10);
}

TEST_F(PanelTrayTest, RightClickShowsTheMenuCalledUpByTheMainWindow) {
  const tray::TPopupMenu& menu = tray.pmenu->Menu();
  ASSERT_TRUE(menu.AutoPopup);
  const UINT_PTR closer = SetTimer(nullptr, 0, 50, CloseOpenMenu);
  Notice(WM_RBUTTONDOWN);
  Notice(WM_RBUTTONUP);
  // The right release returns only once the menu has closed again.
  const bool shown = panel.PumpUntil([&] { return !menu.AutoPopup; }, kDeadlineMs);
  KillTimer(nullptr, closer);
  ASSERT_TRUE(shown);
  EXPECT_EQ(menu.PopupComponent, &form);
  EXPECT_TRUE(IsWindow(window.Handle())) << "closing the menu chose nothing";
}

TEST_F(PanelTrayTest, ExitFromThePopupMenuEndsTheWindowWhileHidden) {
  ASSERT_TRUE(Click());
  ASSERT_FALSE(IsWindowVisible(window.Handle()));
  tray.pmenu->Click("N20");
  EXPECT_TRUE(panel.PumpUntil([&] { return window.Handle() == nullptr; }, kDeadlineMs));
  EXPECT_TRUE(form.ExitRequested());
}

}  // namespace
}  // namespace vel
