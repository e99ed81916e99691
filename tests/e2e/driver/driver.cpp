// Drives the panel from outside as an operator's tools would, by window messages only.
//   driver find TIMEOUT_MS     waits until the main window is shown; prints its caption (UTF-8)
//   driver visible             exit 0 when the main window is visible, 1 when hidden, 2 when absent
//   driver shown TIMEOUT_MS    waits until the main window is visible (exit 0) or the time is up
//   driver hidden TIMEOUT_MS   waits until the main window is hidden (exit 0) or the time is up
//   driver close               posts WM_CLOSE (the close box)
//   driver logoff              tells the window that the session ends, as Windows does at log-off
//   driver front TIMEOUT_MS    brings the main window to the foreground and waits until it is
//                              the foreground window (the one Wine gives the keys to)
//   driver program             prints "PID PATH": the process that owns the main window and the
//                              program file it runs from
//   driver gone TIMEOUT_MS     waits until the main window no longer exists
//   driver corner              exit 0 when the window sits 10 pixels from the work area's lower right
//   driver menu TIMEOUT_MS     waits until a pop-up menu is open; prints its screen rectangle as
//                              "LEFT TOP WIDTH HEIGHT"
//   driver info TIMEOUT_MS     waits for the information dialog ("Запись на прием", no icon), prints
//                              its text, presses OK and waits until the dialog is gone
//   driver field N [TEXT]      the N-th (from 1) edit field on the shown page: prints its text, or
//                              sets it to TEXT
//   driver click CAPTION       clicks the button with that caption on the shown page
//   driver error TIMEOUT_MS    the same for the error box ("Запись на прием" with the stop icon)
//   driver msgbox CAPTION TIMEOUT_MS
//                              the same for a box captioned CAPTION without an icon
//   driver status PANEL        prints the text of status bar panel PANEL (0 is the leftmost)
//   driver waitstatus PANEL TEXT TIMEOUT_MS
//                              waits until panel PANEL reads TEXT; on time-out prints what it read
//   driver cell COLUMN ROW     prints a cell of the status grid (row 1 is the first below the titles)
//   driver memo                prints the log box's lines as the box shows them
//   driver waitmemo TEXT TIMEOUT_MS
//                              waits until a line of the log box holds TEXT, then prints the lines;
//                              on time-out prints what it read
//   driver answers DURATION_MS sends WM_NULL to the main window every 100 ms for that long, each
//                              given 2 s (SMTO_ABORTIFHUNG); prints "LONGEST_MS SENT": the longest
//                              any took to be answered (2000 for one unanswered) and how many
//   driver boxes               prints "caption (icon): text" of every dialog box shown (for failure
//                              reports)
//   driver hold PID MS PATH    opens PATH as a program's image is held (read, shared for reading
//                              only, so it cannot be deleted), prints "held", and lets it go MS
//                              milliseconds after process PID has ended: a program that takes a
//                              moment to let go of its file after it was ended
// Exit codes: 0 done, 1 not found in time or unreadable, 2 no main window, 64 bad command.
#include <windows.h>
// after windows.h
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <tlhelp32.h>

#include <vector>

#include "dialog_boxes.h"
#include "panel_reading.h"
#include "platform/win32/handles.h"
#include "tray_reading.h"

namespace {

constexpr DWORD kBoxCloseTimeoutMs = 5000;
constexpr const wchar_t* kApplicationTitle = L"Запись на прием";

HWND MainWindow() { return FindWindowW(L"TForm1", nullptr); }

HWND WaitFor(bool present, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND hwnd = MainWindow();
    if ((hwnd != nullptr) == present) return hwnd;
    if (GetTickCount() - start > timeout_ms) return hwnd;
    Sleep(100);
  }
}

void PrintUtf8(const std::wstring& text, DWORD stream = STD_OUTPUT_HANDLE) {
  std::string utf8(static_cast<std::size_t>(text.size() * 4 + 1), '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(n));
  utf8 += '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// A box captioned `caption` whose icon is `wanted`. Boxes of the same caption but another kind
// are passed over; they are named on the error stream when none of the wanted kind came.
struct BoxSearch {
  const wchar_t* caption;
  vel::e2e::BoxIcon wanted;
  HWND found = nullptr;
  std::wstring passed_over;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM search_pointer) {
  auto& search = *reinterpret_cast<BoxSearch*>(search_pointer);
  wchar_t class_name[16] = {}, caption[512] = {};
  GetClassNameW(window, class_name, 16);
  GetWindowTextW(window, caption, 512);
  if (lstrcmpW(class_name, L"#32770") != 0 || lstrcmpW(caption, search.caption) != 0 || !IsWindowVisible(window))
    return TRUE;
  const vel::e2e::BoxIcon icon = vel::e2e::BoxIconOf(window);
  if (icon == search.wanted) {
    search.found = window;
    return FALSE;
  }
  search.passed_over = std::wstring(L"a box with ") + vel::e2e::BoxIconName(icon) + L": " + vel::e2e::BoxText(window);
  return TRUE;
}

// Waits for the box, prints its text, presses OK and waits until the box is gone.
int AnswerBox(const wchar_t* caption, vel::e2e::BoxIcon icon, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  BoxSearch search{caption, icon, nullptr, {}};
  for (;;) {
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
    if (search.found) break;
    if (GetTickCount() - start > timeout_ms) {
      PrintUtf8(std::wstring(L"driver: no box \"") + caption + L"\" with " + vel::e2e::BoxIconName(icon) +
                    (search.passed_over.empty() ? L"" : L"; seen " + search.passed_over),
                STD_ERROR_HANDLE);
      return 1;
    }
    Sleep(100);
  }
  HWND dialog = search.found;
  PrintUtf8(vel::e2e::BoxText(dialog));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  // Returns once the box is gone, so that a next look for a box does not find this one.
  const DWORD pressed = GetTickCount();
  while (IsWindow(dialog)) {
    if (GetTickCount() - pressed > kBoxCloseTimeoutMs) return 1;
    Sleep(50);
  }
  return 0;
}

// Fields and buttons of the page on show: controls on hidden pages are not visible.
struct VisibleControls {
  const wchar_t* class_name;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectVisible(HWND child, LPARAM controls_pointer) {
  auto& controls = *reinterpret_cast<VisibleControls*>(controls_pointer);
  wchar_t class_name[32] = {};
  GetClassNameW(child, class_name, 32);
  if (lstrcmpiW(class_name, controls.class_name) == 0 && IsWindowVisible(child)) controls.found.push_back(child);
  return TRUE;
}

std::vector<HWND> VisibleOnPage(const wchar_t* class_name) {
  VisibleControls controls{class_name, {}};
  if (HWND hwnd = MainWindow()) EnumChildWindows(hwnd, CollectVisible, reinterpret_cast<LPARAM>(&controls));
  return controls.found;
}

int PageCommand(const std::wstring& command, int argc, wchar_t** argv) {
  if (command == L"field" && argc > 2) {
    const auto fields = VisibleOnPage(L"Edit");
    const int n = _wtoi(argv[2]);
    if (n < 1 || static_cast<std::size_t>(n) > fields.size()) return 2;
    HWND field = fields[static_cast<std::size_t>(n - 1)];
    if (argc > 3) return SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3])) ? 0 : 1;
    // WM_GETTEXT, not GetWindowText: across processes that gives the text the field was made with.
    wchar_t text[4096] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(field, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied))
      return 1;
    PrintUtf8(text);
    return 0;
  }
  if (command == L"click" && argc > 2) {
    for (HWND button : VisibleOnPage(L"Button")) {
      wchar_t caption[256] = {};
      GetWindowTextW(button, caption, 256);
      // Posted: the click may open a modal box, which must not hold the driver.
      if (lstrcmpW(caption, argv[2]) == 0) return PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
    }
    return 2;
  }
  return 64;
}

BOOL CALLBACK PrintDialog(HWND window, LPARAM) {
  wchar_t class_name[16] = {};
  GetClassNameW(window, class_name, 16);
  if (lstrcmpW(class_name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  wchar_t caption[512] = {};
  GetWindowTextW(window, caption, 512);
  PrintUtf8(std::wstring(caption) + L" (" + vel::e2e::BoxIconName(vel::e2e::BoxIconOf(window)) + L"): " +
            vel::e2e::BoxText(window));
  return TRUE;
}

int PrintOrFail(const std::optional<std::wstring>& text) {
  if (!text) return 1;
  PrintUtf8(*text);
  return 0;
}

int WaitForStatus(HWND hwnd, int panel, const std::wstring& wanted, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  std::optional<std::wstring> seen;
  for (;;) {
    seen = vel::e2e::StatusPanelText(hwnd, panel);
    if (seen == wanted) return 0;
    if (GetTickCount() - start > timeout_ms) break;
    Sleep(100);
  }
  PrintUtf8(L"driver: panel " + std::to_wstring(panel) + L" reads '" + seen.value_or(L"(unreadable)") + L"'",
            STD_ERROR_HANDLE);
  return 1;
}

bool HasLineWith(const std::vector<std::wstring>& lines, const std::wstring& text) {
  for (const auto& line : lines) {
    if (line.find(text) != std::wstring::npos) return true;
  }
  return false;
}

int WaitForMemo(HWND hwnd, const std::wstring& text, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  std::optional<std::vector<std::wstring>> lines;
  for (;;) {
    lines = vel::e2e::MemoLines(hwnd);
    if (lines && HasLineWith(*lines, text)) break;
    if (GetTickCount() - start > timeout_ms) {
      PrintUtf8(L"driver: no line with '" + text + L"' in the log box, which reads:", STD_ERROR_HANDLE);
      for (const auto& line : lines.value_or(std::vector<std::wstring>{L"(unreadable)"})) {
        PrintUtf8(line, STD_ERROR_HANDLE);
      }
      return 1;
    }
    Sleep(100);
  }
  for (const auto& line : *lines) PrintUtf8(line);
  return 0;
}

int PrintProgram(HWND hwnd) {
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(hwnd, &pid)) return 1;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return 1;
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const BOOL named = QueryFullProcessImageNameW(process, 0, path, &size);
  CloseHandle(process);
  if (!named) return 1;
  PrintUtf8(std::to_wstring(pid) + L" " + path);
  return 0;
}

// How long the window takes to answer a sent message, as Windows measures "not responding".
int PrintAnswerTimes(HWND hwnd, DWORD duration_ms) {
  constexpr UINT kGivenMs = 2000;
  const ULONGLONG start = GetTickCount64();
  ULONGLONG longest = 0;
  int sent = 0;
  while (GetTickCount64() - start < duration_ms) {
    const ULONGLONG before = GetTickCount64();
    DWORD_PTR ignored = 0;
    const bool answered = SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kGivenMs, &ignored) != 0;
    const ULONGLONG took = answered ? GetTickCount64() - before : kGivenMs;
    longest = std::max(longest, took);
    ++sent;
    Sleep(100);
  }
  PrintUtf8(std::to_wstring(longest) + L" " + std::to_wstring(sent));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 64;
  const std::wstring command = argv[1];
  const DWORD timeout = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 0;
  if (command == L"find") {
    const DWORD start = GetTickCount();
    HWND hwnd = nullptr;
    while (!(hwnd = MainWindow()) || !IsWindowVisible(hwnd)) {
      if (GetTickCount() - start > timeout) return 1;
      Sleep(100);
    }
    wchar_t caption[512] = {};
    GetWindowTextW(hwnd, caption, 512);
    PrintUtf8(caption);
    return 0;
  }
  if (command == L"menu") {
    const DWORD start = GetTickCount();
    for (;;) {
      HWND menu = FindWindowW(L"#32768", nullptr);
      RECT bounds{};
      if (menu && IsWindowVisible(menu) && GetWindowRect(menu, &bounds)) {
        PrintUtf8(std::to_wstring(bounds.left) + L" " + std::to_wstring(bounds.top) + L" " +
                  std::to_wstring(bounds.right - bounds.left) + L" " + std::to_wstring(bounds.bottom - bounds.top));
        return 0;
      }
      if (GetTickCount() - start > timeout) return 1;
      Sleep(100);
    }
  }
  // How many processes of this Wine prefix run the named program.
  if (command == L"processes" && argc > 2) {
    const vel::win32::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
      if (lstrcmpiW(entry.szExeFile, argv[2]) == 0) ++count;
    }
    PrintUtf8(std::to_wstring(count));
    return 0;
  }
  if (command == L"hold" && argc > 4) {
    const HANDLE opened =
        CreateFileW(argv[4], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return 1;
    const vel::win32::UniqueHandle file(opened);
    const vel::win32::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(_wtoi(argv[2]))));
    if (!process) return 1;
    PrintUtf8(L"held");
    WaitForSingleObject(process.get(), INFINITE);
    Sleep(static_cast<DWORD>(_wtoi(argv[3])));
    return 0;
  }
  if (command == L"trayicons") {
    const int count = vel::e2e::TrayIconCount();
    if (count < 0) return 1;
    PrintUtf8(std::to_wstring(count));
    return 0;
  }
  // Every balloon that shows within the time, once, as its window and text, as it appears.
  if (command == L"balloons") {
    const DWORD start = GetTickCount();
    std::vector<HWND> seen;
    while (GetTickCount() - start <= timeout) {
      for (const auto& [window, text] : vel::e2e::VisibleBalloons()) {
        if (std::find(seen.begin(), seen.end(), window) != seen.end()) continue;
        seen.push_back(window);
        PrintUtf8(std::to_wstring(reinterpret_cast<std::uintptr_t>(window)) + L"\t" + text);
      }
      Sleep(100);
    }
    return 0;
  }
  if (command == L"field" || command == L"click") return PageCommand(command, argc, argv);
  if (command == L"info") return AnswerBox(kApplicationTitle, vel::e2e::BoxIcon::kNone, timeout);
  if (command == L"error") return AnswerBox(kApplicationTitle, vel::e2e::BoxIcon::kStop, timeout);
  if (command == L"msgbox" && argc > 3) {
    return AnswerBox(argv[2], vel::e2e::BoxIcon::kNone, static_cast<DWORD>(_wtoi(argv[3])));
  }
  if (command == L"boxes") return EnumWindows(PrintDialog, 0) ? 0 : 1;
  if (command == L"gone") return WaitFor(false, timeout) ? 1 : 0;
  HWND hwnd = MainWindow();
  if (!hwnd) return 2;
  if (command == L"visible") return IsWindowVisible(hwnd) ? 0 : 1;
  if (command == L"shown" || command == L"hidden") {
    const bool want_visible = command == L"shown";
    const DWORD start = GetTickCount();
    while ((IsWindowVisible(hwnd) != FALSE) != want_visible) {
      if (GetTickCount() - start > timeout) return 1;
      Sleep(100);
    }
    return 0;
  }
  if (command == L"close") return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == L"corner") {
    RECT work{}, bounds{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(hwnd, &bounds);
    return bounds.right == work.right - 10 && bounds.bottom == work.bottom - 10 ? 0 : 1;
  }
  if (command == L"logoff") {
    DWORD_PTR agreed = 0;
    if (!SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &agreed)) return 1;
    if (!agreed) return 3;  // the window refused to let the session end
    PostMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    return 0;
  }
  if (command == L"front") {
    // Wine hands every key to its foreground window, wherever X has put the focus.
    const DWORD start = GetTickCount();
    while (GetForegroundWindow() != hwnd) {
      SetForegroundWindow(hwnd);
      if (GetTickCount() - start > timeout) return 1;
      Sleep(50);
    }
    return 0;
  }
  if (command == L"program") return PrintProgram(hwnd);
  if (command == L"answers") return PrintAnswerTimes(hwnd, timeout);
  if (command == L"status" && argc > 2) return PrintOrFail(vel::e2e::StatusPanelText(hwnd, _wtoi(argv[2])));
  if (command == L"waitstatus" && argc > 4) {
    return WaitForStatus(hwnd, _wtoi(argv[2]), argv[3], static_cast<DWORD>(_wtoi(argv[4])));
  }
  if (command == L"cell" && argc > 3) return PrintOrFail(vel::e2e::GridCell(hwnd, _wtoi(argv[2]), _wtoi(argv[3])));
  if (command == L"memo") {
    const auto lines = vel::e2e::MemoLines(hwnd);
    if (!lines) return 1;
    for (const auto& line : *lines) PrintUtf8(line);
    return 0;
  }
  if (command == L"waitmemo" && argc > 3) return WaitForMemo(hwnd, argv[2], static_cast<DWORD>(_wtoi(argv[3])));
  return 64;
}
