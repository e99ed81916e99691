// The real window built from the main layout, looked at from inside the process.
#include "platform/win32/form_window.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/pages/portal_links.h"
#include "main/tform1.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// Reads the window text into a zero-filled buffer of 1024 characters. GetWindowTextW truncates
// longer text and always terminates it, so the returned string stops at that terminator.
std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(hwnd, buffer, 1024);
  return buffer;
}

// Reads an item's caption by position. A separator has no string, so the zeroed buffer comes back
// empty; the tests write L"" for every separator they expect.
std::wstring MenuText(HMENU menu, int position) {
  wchar_t buffer[256] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), buffer, 256, MF_BYPOSITION);
  return buffer;
}

// Handles, without blocking, every message already queued for this thread. Messages posted by
// showing the window are then processed before the test goes on.
void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Each test gets a fresh window built from the main layout. Its events record each command name in
// `commands` and answer the close query from `allow_close`, which starts false, so a plain
// WM_CLOSE is refused.
class FormWindowTest : public ::testing::Test {
 protected:
  FormWindowTest() {
    // emplace_back copies the viewed characters into a std::string, so the record does not depend
    // on the caller's buffer.
    window.SetEvents({[this](std::string_view c) { commands.emplace_back(c); }, [this] { return allow_close; }});
  }
  // Declared before the constructor body runs, so the window exists when SetEvents is called on
  // it.
  FormWindow window{MainFormLayout()};
  std::vector<std::string> commands;
  bool allow_close = false;
};

TEST_F(FormWindowTest, MenuBarAndSubMenusCarryTheirCaptions) {
  HMENU bar = GetMenu(window.Handle());
  ASSERT_NE(bar, nullptr);
  // The third caption comes from PortalCaption(); Widen converts it so it compares with the other
  // wide literals.
  const std::vector<std::wstring> top = {L"Меню", L"Главная", Widen(PortalCaption()), L"Управление больницей",
                                         L"Путь", L"Лог"};
  // Checking the count first stops the test before the loop reads positions that are not there.
  ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(top.size()));
  for (int i = 0; i < static_cast<int>(top.size()); ++i) EXPECT_EQ(MenuText(bar, i), top[i]) << i;

  HMENU menu = GetSubMenu(bar, 0);
  const std::vector<std::wstring> items = {L"Авторизация",
                                           L"Путь к базе",
                                           L"Проверить обновление",
                                           L"",
                                           L"Настройка proxy / VPN",
                                           L"Запускать при входе в Windows",
                                           L"Отчёт для поддержки",
                                           L"",
                                           L"Служба",
                                           L"",
                                           L"Выход"};
  ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(items.size()));
  for (int i = 0; i < static_cast<int>(items.size()); ++i) EXPECT_EQ(MenuText(menu, i), items[i]) << i;

  // Position 8 is "Служба" in `items`. Its submenu is walked separately because MenuText reads
  // only the parent's captions.
  HMENU service = GetSubMenu(menu, 8);
  const std::vector<std::wstring> service_items = {
      L"Запустить", L"Остановить", L"Перезапустить", L"", L"Проверить обновление", L"Установить", L"", L"Удалить"};
  ASSERT_EQ(GetMenuItemCount(service), static_cast<int>(service_items.size()));
  for (int i = 0; i < static_cast<int>(service_items.size()); ++i) EXPECT_EQ(MenuText(service, i), service_items[i]);

  // Position 5 of the bar is "Лог".
  HMENU log = GetSubMenu(bar, 5);
  const std::vector<std::wstring> logs = {L"Общий", L"Системный", L"SQL", L"Авторизация", L"Запись", L"Удаление"};
  ASSERT_EQ(GetMenuItemCount(log), static_cast<int>(logs.size()));
  for (int i = 0; i < static_cast<int>(logs.size()); ++i) EXPECT_EQ(MenuText(log, i), logs[i]);
}

// Every control in the layout table must exist by name, have the page window of its spec as
// parent, and show its designed text. Grids are skipped for text because their content lives in
// rows, not in the window text.
TEST_F(FormWindowTest, EveryControlSitsOnItsPageWithItsCaption) {
  for (const ControlSpec& design : MainFormLayout().controls) {
    SCOPED_TRACE(design.name);
    HWND control = window.ControlHandle(design.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), window.PageHandle(design.page));
    if (design.kind != ControlKind::kGrid) {
      EXPECT_EQ(TextOf(control), Widen(design.text));
    }
  }
  wchar_t class_name[64] = {};
  GetClassNameW(window.ControlHandle("val"), class_name, 64);
  EXPECT_EQ(std::wstring(class_name), L"SysListView32");
  GetClassNameW(window.ControlHandle("Edit1"), class_name, 64);
  // Compared case-insensitively, so the case in which the class name comes back does not matter.
  EXPECT_EQ(lstrcmpiW(class_name, L"Edit"), 0);
  // Speed buttons are left out of the Tab order, while BitBtn buttons keep WS_TABSTOP.
  EXPECT_EQ(GetWindowLongPtrW(window.ControlHandle("SpeedButton1"), GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_NE(GetWindowLongPtrW(window.ControlHandle("BitBtn1"), GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(FormWindowTest, OnlyTheShownPageIsVisible) {
  // The main window is shown first because IsWindowVisible is false for every child of a hidden
  // parent. The shown page would otherwise fail the check.
  ShowWindow(window.Handle(), SW_SHOW);
  for (int shown = 0; shown < 5; ++shown) {
    window.Pages().ShowPage(shown);
    // For each of the five pages in turn, exactly the chosen page is visible and the other four
    // are hidden.
    for (int page = 0; page < 5; ++page) EXPECT_EQ(IsWindowVisible(window.PageHandle(page)) != 0, page == shown);
  }
}

TEST_F(FormWindowTest, StatusBarPanelsAndGridRows) {
  const std::vector<std::wstring> panels = {L"Статус сервера", L"", L"Версия", L""};
  for (int i = 0; i < 4; ++i) {
    wchar_t buffer[128] = {};
    SendMessageW(window.StatusBarHandle(), SB_GETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    std::wstring text = buffer;
    text.erase(0, text.find_first_not_of(L'\t'));  // a leading tab only centres the text
    EXPECT_EQ(text, panels[i]) << i;
  }
  // Round trip through the status bar control: the text set on panel 1 is read back unchanged.
  window.Status().SetPanelText(1, "Работает");
  EXPECT_EQ(window.Status().PanelText(1), "Работает");

  ValueGrid& grid = window.Grid();
  // There are 18 rows: the title row, sixteen named rows and one empty row. Cell takes the column
  // first and the row second.
  ASSERT_EQ(grid.RowCount(), 18);
  EXPECT_EQ(grid.Cell(0, 0), "Параметр");
  EXPECT_EQ(grid.Cell(1, 0), "Значение");
  EXPECT_EQ(grid.Cell(0, 1), "Код клиента");
  EXPECT_EQ(grid.Cell(0, 16), "Остановка службы");
  EXPECT_EQ(grid.Cell(0, 17), "");
  // Writes the value column of row 4 and reads it back.
  grid.SetCell(1, 4, "12");
  EXPECT_EQ(grid.Cell(1, 4), "12");
}

TEST_F(FormWindowTest, MemoKeepsLinesAndTakesLongLogs) {
  std::string log;
  // Builds 3000 lines, each ended by "\r\n", roughly 80,000 characters. That is well over 32,767,
  // the edit control's default limit, so an exact round trip shows the full text was kept.
  for (int i = 0; i < 3000; ++i) log += "строка журнала номер " + std::to_string(i) + "\r\n";
  window.Memo().Clear();
  window.Memo().Append(log);
  EXPECT_EQ(window.Memo().Text(), log);
  // The text ends with a line break, so the edit control counts one more, empty line: 3000 + 1 =
  // 3001.
  EXPECT_EQ(SendMessageW(window.ControlHandle("Memo1"), EM_GETLINECOUNT, 0, 0), 3001);
}

TEST_F(FormWindowTest, MenuItemsButtonsAndTimerArriveByName) {
  // Each input must arrive as its command name: the menu id is looked up by name, buttons are
  // clicked, and timer id 1 is expected to come out as "Timer1". SendMessageW is synchronous, so
  // `commands` keeps the send order.
  SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(window.MenuCommandId("N23"), 0), 0);
  SendMessageW(window.ControlHandle("BitBtn2"), BM_CLICK, 0, 0);
  SendMessageW(window.ControlHandle("SpeedButton6"), BM_CLICK, 0, 0);
  SendMessageW(window.Handle(), WM_TIMER, 1, 0);
  SendMessageW(window.ControlHandle("Label1"), WM_LBUTTONDOWN, 0, 0);  // labels send nothing
  EXPECT_EQ(commands, (std::vector<std::string>{"N23", "BitBtn2", "SpeedButton6", "Timer1"}));
}

TEST_F(FormWindowTest, CloseIsAskedFirstAndSessionEndIsNeverRefused) {
  // With `allow_close` false, the close query refuses and the window survives.
  SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window.Handle()));
  // Even while close is refused, the window agrees to the session end, so shutdown is never
  // blocked.
  EXPECT_EQ(SendMessageW(window.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  allow_close = true;
  SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
  // Once closing is allowed, the window is destroyed and Handle() reports nullptr.
  EXPECT_EQ(window.Handle(), nullptr);
  MSG quit;
  // PM_REMOVE takes the WM_QUIT off the thread's queue, so it cannot end a later test's loop.
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FormWindowTest, LogOffClosesTheWindowEvenThoughTheCloseBoxWouldOnlyHide) {
  ASSERT_FALSE(allow_close);
  EXPECT_EQ(SendMessageW(window.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  // At logoff, WM_ENDSESSION with TRUE destroys the window and posts the quit message, even though
  // `allow_close` is still false.
  SendMessageW(window.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(window.Handle(), nullptr);
  MSG quit;
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FormWindowTest, CancelledSessionEndLeavesTheWindow) {
  // A wParam of FALSE means the session end was cancelled, so the window must stay.
  SendMessageW(window.Handle(), WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(IsWindow(window.Handle()));
}

// The bar's picture as the control paints it, row by row.
std::vector<COLORREF> BarPicture(HWND bar) {
  // The client size gives the bitmap's dimensions. Only the client area is painted.
  RECT client{};
  GetClientRect(bar, &client);
  HDC screen = GetDC(bar);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // WM_PRINTCLIENT renders into the memory DC. The result does not depend on what covers the bar
  // on screen, and PRF_ERASEBKGND repaints the background so the old picture cannot show through.
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(memory, x, y));
  }
  // The old bitmap is selected back first, because a bitmap still selected into a DC cannot be
  // deleted.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(bar, screen);
  return pixels;
}

// The adapter gives the bar a position only when the filled width changes: that must be exactly
// when the control's own picture changes, at the designed size and at another one.
TEST_F(FormWindowTest, TheBarsPictureChangesExactlyWhenItsFilledWidthDoes) {
  HWND bar = window.ProgressBarHandle();
  ProgressBar& progress = window.Progress();
  progress.SetVisible(true);
  RECT place{};
  GetWindowRect(bar, &place);
  // The checks run at the bar's designed width and again at 40 pixels.
  for (int width : {static_cast<int>(place.right - place.left), 40}) {
    SCOPED_TRACE(width);
    SetWindowPos(bar, nullptr, 0, 0, width, place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER);
    // Width() is the adapter's idea of the drawable width. It must be positive and fit inside the
    // window width, which includes the border.
    ASSERT_GT(progress.Width(), 0);
    ASSERT_LE(progress.Width(), width);
    // 1000 steps is more than the bar has pixels at either size, so many steps leave the filled
    // width unchanged, and those steps must leave the picture unchanged too.
    constexpr long long kTotal = 1000;
    progress.SetRange(kTotal);
    progress.SetPosition(0);
    std::vector<COLORREF> before = BarPicture(bar);
    int changes = 0;
    for (long long position = 1; position <= kTotal; ++position) {
      progress.SetPosition(position);
      std::vector<COLORREF> now = BarPicture(bar);
      // A step counts as a change only when FilledWidth gives a different value for this position
      // than for the one before, with the same total and width.
      const bool filled_changed =
          FilledWidth(position, kTotal, progress.Width()) != FilledWidth(position - 1, kTotal, progress.Width());
      EXPECT_EQ(now != before, filled_changed) << "at " << position;
      changes += filled_changed;
      before = std::move(now);
    }
    // This equals Width() only if the filled width rises one pixel at a time from empty at
    // position 0 to full at kTotal.
    EXPECT_EQ(changes, progress.Width());
  }
  progress.SetVisible(false);
}

TEST_F(FormWindowTest, TForm1TogglesTheRealWindowIntoTheCorner) {
  fakes::FakeDialogs dialogs;
  Win32Registry registry;
  const auto services = NewSystemServiceManager();
  ShellLauncher launcher;
  // The form gets a fake dialog sink, so error messages are captured instead of shown. The real
  // registry, service manager and launcher are used.
  TForm1 form(FormEnvironment{registry, dialogs, window, *services, launcher, "C:\\vel_client.exe"});
  // Replaces the fixture's recorder: commands now reach the form's dispatcher, and the close query
  // is answered by FormCloseQuery.
  window.SetEvents({[&form](std::string_view c) { form.Dispatch(c); }, [&form] { return form.FormCloseQuery(); }});
  form.FormCreate();
  EXPECT_EQ(TextOf(window.Handle()), L"Запись на прием к врачу вер.:13");
  ShowWindow(window.Handle(), SW_SHOW);
  PumpMessages();

  SendMessageW(window.Handle(), WM_CLOSE, 0, 0);  // the close box only hides
  EXPECT_FALSE(IsWindowVisible(window.Handle()));
  RECT work{}, bounds{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window.Handle(), &bounds);
  // The hidden window has been moved so its bottom-right corner sits 10 pixels inside the work
  // area's bottom-right corner.
  EXPECT_EQ(bounds.right, work.right - 10);
  EXPECT_EQ(bounds.bottom, work.bottom - 10);

  // The tray command shows the window again, topmost, in the same corner.
  form.Dispatch("trayico");
  EXPECT_TRUE(IsWindowVisible(window.Handle()));
  EXPECT_NE(GetWindowLongPtrW(window.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  GetWindowRect(window.Handle(), &bounds);
  EXPECT_EQ(bounds.right, work.right - 10);
  // Nothing in this sequence may have raised an error dialog.
  EXPECT_TRUE(dialogs.Texts("error").empty());
}

}  // namespace
}  // namespace vel::win32
