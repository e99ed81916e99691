// Copying from the status grid as the operator does it: rows selected (by the program, by clicks
// with Shift or Ctrl, by Ctrl+A), Ctrl+C or "Копировать" through the program's own message loop,
// the text read back from the system's clipboard.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cwchar>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/win32/unicode.h"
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
    Settings().Write(settings::value::kServiceStart, "");
    SetKey(VK_CONTROL, false);
    SetKey(VK_SHIFT, false);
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
  void SelectOnly(std::initializer_list<int> positions) {
    Select(*positions.begin());
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED;
    for (const int position : positions)
      SendMessageW(Grid(), LVM_SETITEMSTATE, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&state));
  }
  // The thread's keyboard state is what the grid asks about Ctrl.
  static void SetKey(int key, bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    if (key == VK_CONTROL) keys[VK_LCONTROL] = keys[key];
    if (key == VK_SHIFT) keys[VK_LSHIFT] = keys[key];
    SetKeyboardState(keys);
  }
  static void SetControl(bool down) { SetKey(VK_CONTROL, down); }
  // A key press into the focused grid, handled by the loop as the keyboard's would be.
  void Press(WPARAM key, bool control) {
    SetFocus(Grid());
    ASSERT_EQ(GetFocus(), Grid());
    SetControl(control);
    PostMessageW(Grid(), WM_KEYDOWN, key, 1);
    PostMessageW(Grid(), WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
    panel.PumpUntil([] { return true; }, kDeadlineMs);
    SetControl(false);
  }
  void PressC(bool control) { Press('C', control); }
  // A click on the row at `position`, with the keys `modifiers` (MK_CONTROL, MK_SHIFT) held.
  void Click(int position, WPARAM modifiers) {
    RECT row{LVIR_LABEL, 0, 0, 0};
    ASSERT_TRUE(SendMessageW(Grid(), LVM_GETITEMRECT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&row)));
    const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    SetKey(VK_CONTROL, (modifiers & MK_CONTROL) != 0);
    SetKey(VK_SHIFT, (modifiers & MK_SHIFT) != 0);
    PostMessageW(Grid(), WM_LBUTTONDOWN, MK_LBUTTON | modifiers, at);
    PostMessageW(Grid(), WM_LBUTTONUP, modifiers, at);
    panel.PumpUntil([] { return true; }, kDeadlineMs);
    SetKey(VK_CONTROL, false);
    SetKey(VK_SHIFT, false);
  }
  // Every named row as "name: value", top to bottom.
  std::wstring AllRowsText() {
    std::wstring text;
    for (int row = 1; row <= 16; ++row) {
      if (row > 1) text += L"\r\n";
      text += win32::Widen(panel.window.Grid().Cell(0, row) + ": " + panel.window.Grid().Cell(1, row));
    }
    return text;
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

// Several rows, chosen as the operator chooses them, are copied together: one "name: value" line
// each, top to bottom whatever the order of the clicks, the empty last row left out.
TEST_F(GridCopyTest, SeveralRowsAreCopiedTogetherOneLineEach) {
  Settings().Write(settings::value::kCriticalError, "Нет связи с базой");
  Settings().Write(settings::value::kClientCode, "77");
  Settings().Write(settings::value::kServiceStart, "13.12.2026 10:00");
  Settings().Write(settings::value::kServiceStop, "");
  ASSERT_TRUE(panel.PumpUntil([this] { return panel.window.Grid().Cell(1, 15) == "13.12.2026 10:00"; }, kDeadlineMs));
  struct Row {
    const char* name;
    std::function<void()> choose;
    std::wstring clipboard;
  };
  const std::wstring critical = L"КРИТИЧЕСКАЯ ОШИБКА: Нет связи с базой";
  const Row rows[] = {
      {"Ctrl with a click adds a row",
       [this] {
         Click(13, 0);
         Click(0, MK_CONTROL);
       },
       L"Код клиента: 77\r\n" + critical},
      {"Shift with a click takes the rows between",
       [this] {
         Click(13, 0);
         Click(15, MK_SHIFT);
       },
       critical + L"\r\nЗапуск службы: 13.12.2026 10:00\r\nОстановка службы: "},
      {"Ctrl+A takes every row",
       [this] {
         Click(0, 0);
         Press('A', true);
       },
       AllRowsText()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PutOnClipboard(kUntouched);
    row.choose();
    PressC(true);
    EXPECT_EQ(ClipboardText(), std::optional<std::wstring>(row.clipboard));
  }
  EXPECT_TRUE(panel.dialogs.Texts("error").empty());
}

// The grid's context menu from the keyboard's menu key: the keys that choose "Копировать" wait in
// the queue and the menu's own loop takes them.
TEST_F(GridCopyTest, ContextMenuCopiesTheSelectedRows) {
  Settings().Write(settings::value::kClientCode, "Клиника 12");
  Settings().Write(settings::value::kServiceStop, "");
  ASSERT_TRUE(panel.PumpUntil([this] { return panel.window.Grid().Cell(1, 1) == "Клиника 12"; }, kDeadlineMs));
  struct Row {
    const char* name;
    std::initializer_list<int> positions;
    std::wstring clipboard;
  };
  const Row rows[] = {
      {"one row", {0}, L"Код клиента: Клиника 12"},
      {"two rows", {0, 15}, L"Код клиента: Клиника 12\r\nОстановка службы: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PutOnClipboard(kUntouched);
    SelectOnly(row.positions);
    SetFocus(Grid());
    PostMessageW(Grid(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(Grid(), WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(Grid(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Grid()), MAKELPARAM(-1, -1));
    EXPECT_EQ(ClipboardText(), std::optional<std::wstring>(row.clipboard));
    panel.PumpUntil([] { return true; }, kDeadlineMs);
    EXPECT_EQ(panel.window.Grid().Cell(0, 1), "Код клиента");  // the keys went to the menu, not the grid
  }
}

}  // namespace
}  // namespace vel
