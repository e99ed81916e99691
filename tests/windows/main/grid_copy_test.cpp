// Copying from the status grid as the operator does it: a row selected, Ctrl+C through the
// program's own message loop, the text read back from the system's clipboard.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cwchar>
#include <optional>
#include <string>

#include "real_panel.h"
#include "settings/settings_key.h"
#include "settings/value_names.h"

namespace vel {
namespace {

constexpr DWORD kDeadlineMs = 5000;
const std::wstring kUntouched = L"на буфере до теста";

std::optional<std::wstring> ClipboardText() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::wstring> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void PutOnClipboard(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::wcscpy(static_cast<wchar_t*>(GlobalLock(memory)), text.c_str());
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

class GridCopyTest : public ::testing::Test {
 protected:
  ~GridCopyTest() override {
    Settings().Write(settings::value::kCriticalError, "");
    Settings().Write(settings::value::kClientCode, "");
    SetControl(false);
  }
  SettingsKey Settings() { return SettingsKey(panel.registry, settings::kKeyPath); }
  HWND Grid() const { return panel.window.ControlHandle("val"); }

  void Select(int position) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(Grid(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(Grid(), LVM_SETITEMSTATE, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&state));
  }
  // The thread's keyboard state is what the grid asks about Ctrl.
  static void SetControl(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  // A key press into the focused grid, handled by the loop as the keyboard's would be.
  void PressC(bool control) {
    SetFocus(Grid());
    ASSERT_EQ(GetFocus(), Grid());
    SetControl(control);
    PostMessageW(Grid(), WM_KEYDOWN, 'C', 1);
    PostMessageW(Grid(), WM_KEYUP, 'C', 1 | (1u << 30) | (1u << 31));
    panel.PumpUntil([] { return true; }, kDeadlineMs);
    SetControl(false);
  }

  testing::RealPanel panel;
};

TEST_F(GridCopyTest, CtrlCPutsTheSelectedRowAsNameAndValue) {
  Settings().Write(settings::value::kCriticalError, "Нет связи с базой: C:\\Регистратура");
  Settings().Write(settings::value::kClientCode, "77");
  Settings().Write(settings::value::kServiceStop, "");  // other tests share the key
  ASSERT_TRUE(panel.PumpUntil([this] { return panel.window.Grid().Cell(1, 1) == "77"; }, kDeadlineMs));
  struct Row {
    const char* name;
    int position;  // below the title row, from 0
    bool control;
    std::wstring clipboard;
  };
  const Row rows[] = {
      {"critical error", 13, true, L"КРИТИЧЕСКАЯ ОШИБКА: Нет связи с базой: C:\\Регистратура"},
      {"client code", 0, true, L"Код клиента: 77"},
      {"an empty value keeps its name", 15, true, L"Остановка службы: "},
      {"the last row has nothing to copy", 16, true, kUntouched},
      {"C without Ctrl copies nothing", 13, false, kUntouched},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PutOnClipboard(kUntouched);
    Select(row.position);
    PressC(row.control);
    EXPECT_EQ(ClipboardText(), std::optional<std::wstring>(row.clipboard));
  }
  EXPECT_TRUE(panel.dialogs.Texts("error").empty());
}

// The grid's context menu from the keyboard's menu key: the keys that choose "Копировать" wait in
// the queue and the menu's own loop takes them.
TEST_F(GridCopyTest, ContextMenuCopiesTheSelectedRow) {
  Settings().Write(settings::value::kClientCode, "Клиника 12");
  ASSERT_TRUE(panel.PumpUntil([this] { return panel.window.Grid().Cell(1, 1) == "Клиника 12"; }, kDeadlineMs));
  PutOnClipboard(kUntouched);
  Select(0);
  SetFocus(Grid());
  PostMessageW(Grid(), WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(Grid(), WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(Grid(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Grid()), MAKELPARAM(-1, -1));
  EXPECT_EQ(ClipboardText(), std::optional<std::wstring>(L"Код клиента: Клиника 12"));
  panel.PumpUntil([] { return true; }, kDeadlineMs);
  EXPECT_EQ(panel.window.Grid().Cell(0, 1), "Код клиента");  // the keys went to the menu, not the grid
}

}  // namespace
}  // namespace vel
