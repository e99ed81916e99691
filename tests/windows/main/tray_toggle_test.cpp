// The panel's tray icon over the real shell, wired to the real window as the program does.
#include <windows.h>

#include <gtest/gtest.h>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/tform1.h"
#include "main/tray_parts.h"
#include "real_panel.h"
#include "platform/win32/form_window.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/tray_shell.h"

namespace vel {
namespace {


class PanelTrayTest : public ::testing::Test {
 protected:
  void Click() {
    const HWND hidden = reinterpret_cast<HWND>(tray.trayico->ShellRecord().hWnd);
    const WPARAM id = tray.trayico->ShellRecord().uID;
    PostMessageW(hidden, tray::kTrayCallbackMessage, id, WM_LBUTTONDOWN);
    PostMessageW(hidden, tray::kTrayCallbackMessage, id, WM_LBUTTONUP);
    testing::PumpFor(300);
  }

  testing::RealPanel panel;
  win32::FormWindow& window = panel.window;
  fakes::FakeDialogs& dialogs = panel.dialogs;
  TForm1& form = panel.form;
  TrayParts& tray = panel.tray;
};

TEST_F(PanelTrayTest, IconCarriesTheHintAndTheRefreshPicksItsPicture) {
  ASSERT_TRUE(tray.trayico->Visible());
  EXPECT_EQ(tray.trayico->Hint(), "Запись через интернет");
  EXPECT_EQ(tray.trayico->IconIndex(), 0);  // no booking service registered in the test prefix
  EXPECT_TRUE(dialogs.Texts("error").empty());
}

TEST_F(PanelTrayTest, ClickHidesAndShowsTheWindowInTheCorner) {
  Click();
  EXPECT_FALSE(IsWindowVisible(window.Handle()));
  Click();
  EXPECT_TRUE(IsWindowVisible(window.Handle()));
  RECT work{}, bounds{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window.Handle(), &bounds);
  EXPECT_EQ(bounds.right, work.right - 10);
  EXPECT_EQ(bounds.bottom, work.bottom - 10);
}

TEST_F(PanelTrayTest, ExitFromThePopupMenuEndsTheWindowWhileHidden) {
  Click();
  ASSERT_FALSE(IsWindowVisible(window.Handle()));
  tray.pmenu->Click("N20");
  testing::PumpFor(300);
  EXPECT_TRUE(form.ExitRequested());
  EXPECT_EQ(window.Handle(), nullptr);
}

}  // namespace
}  // namespace vel
