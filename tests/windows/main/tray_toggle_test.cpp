// The panel's tray icon over the real shell, wired to the real window as the program does.
#include <windows.h>

#include <gtest/gtest.h>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/tform1.h"
#include "main/tray_parts.h"
#include "platform/win32/form_window.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/tray_shell.h"

namespace vel {
namespace {

void PumpFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

class PanelTrayTest : public ::testing::Test {
 protected:
  PanelTrayTest() {
    window.SetEvents({[this](std::string_view c) { form.Dispatch(c); }, [this] { return form.FormCloseQuery(); }});
    form.Run([this] { tray.Create(form, window.Handle()); });
    form.FormCreate();
    window.ShowFirstTime();
  }
  void Click() {
    const HWND hidden = reinterpret_cast<HWND>(tray.trayico->ShellRecord().hWnd);
    const WPARAM id = tray.trayico->ShellRecord().uID;
    PostMessageW(hidden, tray::kTrayCallbackMessage, id, WM_LBUTTONDOWN);
    PostMessageW(hidden, tray::kTrayCallbackMessage, id, WM_LBUTTONUP);
    PumpFor(300);
  }

  win32::FormWindow window{MainFormLayout()};
  win32::Win32Registry registry;
  fakes::FakeDialogs dialogs;
  std::unique_ptr<ServiceManager> services = win32::NewSystemServiceManager();
  win32::ShellLauncher launcher;
  TForm1 form{FormEnvironment{registry, dialogs, window, *services, launcher, "C:\\vel_client.exe", DrawAccessProbeNumber,
                              [this](int index) { tray.ShowImage(index); }}};
  TrayParts tray;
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
  PumpFor(300);
  EXPECT_TRUE(form.ExitRequested());
  EXPECT_EQ(window.Handle(), nullptr);
}

}  // namespace
}  // namespace vel
