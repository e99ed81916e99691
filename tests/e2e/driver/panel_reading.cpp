/*
 * Reads a status bar panel's text, a list view cell and the lines of a multiline edit box from a
 * window owned by another process. Each function first finds its control among all descendants of
 * the main window, then queries it through Send, which gives up after five seconds or when the
 * target hangs. Status bar and list view messages carry pointers, so their buffers are allocated
 * inside the owning process with RemoteBuffer and read back. The edit box's text comes straight
 * from WM_GETTEXT. Any failed step yields an empty optional.
 */
#include "panel_reading.h"

#include <algorithm>

#include <commctrl.h>

#include "remote_buffer.h"

namespace vel::e2e {
namespace {

constexpr UINT kAnswerTimeoutMs = 5000;
constexpr std::size_t kMaxCellChars = 4096;

// A zero answer comes back as 0, while a timeout or failed send comes back as nullopt, so callers
// can tell the two apart.
std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result)) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(result);
}

struct Search {
  const wchar_t* class_name;
  LONG required_style;
  HWND found;
};

// Returning FALSE stops the enumeration at the first match. Class names are compared
// case-insensitively, and every bit in required_style must be set. A class name longer than 63
// characters is cut short and so never matches.
BOOL CALLBACK MatchDescendant(HWND child, LPARAM search_pointer) {
  auto& search = *reinterpret_cast<Search*>(search_pointer);
  wchar_t class_name[64] = {};
  GetClassNameW(child, class_name, 64);
  if (lstrcmpiW(class_name, search.class_name) != 0) return TRUE;
  if ((GetWindowLongW(child, GWL_STYLE) & search.required_style) != search.required_style) return TRUE;
  search.found = child;
  return FALSE;
}

// EnumChildWindows visits grandchildren too, not only direct children. The result is nullptr when
// nothing matches.
HWND FindDescendant(HWND main_window, const wchar_t* class_name, LONG required_style = 0) {
  Search search{class_name, required_style, nullptr};
  EnumChildWindows(main_window, MatchDescendant, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Keeps the text up to the first null. If the buffer holds no null, all `chars` characters are
// kept.
std::optional<std::wstring> ReadRemoteText(const RemoteBuffer& buffer, std::size_t offset, std::size_t chars) {
  std::wstring text(chars, L'\0');
  if (!buffer.Read(offset, text.data(), chars * sizeof(wchar_t))) return std::nullopt;
  text.resize(text.find(L'\0') == std::wstring::npos ? chars : text.find(L'\0'));
  return text;
}

}  // namespace

std::optional<std::wstring> StatusPanelText(HWND main_window, int panel) {
  HWND status = FindDescendant(main_window, STATUSCLASSNAMEW);
  if (!status) return std::nullopt;
  const auto length = Send(status, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0);
  if (!length) return std::nullopt;
  // LOWORD takes the length and drops the drawing type held in the high word. The +1 leaves room
  // for the terminator, so a length of 12 gives a 13-character buffer.
  const std::size_t chars = LOWORD(*length) + 1;
  const win32::UniqueHandle process = OpenWindowProcess(status);
  if (!process) return std::nullopt;
  const RemoteBuffer buffer(process.get(), chars * sizeof(wchar_t));
  if (!buffer || !Send(status, SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(buffer.address()))) {
    return std::nullopt;
  }
  auto text = ReadRemoteText(buffer, 0, chars);
  // Strips leading tabs, so "\tReady" becomes "Ready". For an all-tab text find_first_not_of gives
  // npos, and min clamps it to the size, so the whole text is erased.
  if (text) text->erase(0, std::min(text->find_first_not_of(L'\t'), text->size()));
  return text;
}

std::optional<std::wstring> GridCell(HWND main_window, int column, int row) {
  HWND list = FindDescendant(main_window, WC_LISTVIEWW);
  // Rows are 1-based here and sent as row - 1.
  if (!list || row < 1) return std::nullopt;
  const win32::UniqueHandle process = OpenWindowProcess(list);
  if (!process) return std::nullopt;
  // One block: the item record, then the text it points at.
  const RemoteBuffer buffer(process.get(), sizeof(LVITEMW) + kMaxCellChars * sizeof(wchar_t));
  if (!buffer) return std::nullopt;
  LVITEMW item{};
  item.iSubItem = column;
  // pszText holds the address just past the record, as the list view sees it, so the cell text
  // lands in the same allocation.
  item.pszText = reinterpret_cast<wchar_t*>(buffer.at(sizeof(LVITEMW)));
  item.cchTextMax = static_cast<int>(kMaxCellChars);
  // The list view reads iSubItem and pszText from its own process, so the record has to be copied
  // there before sending.
  if (!buffer.Write(0, &item, sizeof item) ||
      !Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row - 1), reinterpret_cast<LPARAM>(buffer.address()))) {
    return std::nullopt;
  }
  return ReadRemoteText(buffer, sizeof(LVITEMW), kMaxCellChars);
}

// The system carries WM_GETTEXT across processes; the line messages carry no pointers.
std::optional<std::vector<std::wstring>> MemoLines(HWND main_window) {
  HWND memo = FindDescendant(main_window, L"Edit", ES_MULTILINE);
  if (!memo) return std::nullopt;
  const auto length = Send(memo, WM_GETTEXTLENGTH, 0, 0);
  if (!length) return std::nullopt;
  // The size includes the terminator, as WM_GETTEXT's wparam counts it.
  std::wstring text(static_cast<std::size_t>(*length) + 1, L'\0');
  const auto copied = Send(memo, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  const auto count = Send(memo, EM_GETLINECOUNT, 0, 0);
  if (!copied || !count) return std::nullopt;
  // The copied count excludes the terminator, which drops the extra slot.
  text.resize(static_cast<std::size_t>(*copied));
  std::vector<std::wstring> lines;
  for (LRESULT line = 0; line < *count; ++line) {
    const auto start = Send(memo, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    if (!start || *start < 0 || static_cast<std::size_t>(*start) > text.size()) return std::nullopt;
    // EM_LINELENGTH takes a character index, not a line number, hence the line's start. substr
    // clamps a length that runs past the text's end.
    const auto chars = Send(memo, EM_LINELENGTH, static_cast<WPARAM>(*start), 0);
    if (!chars) return std::nullopt;
    lines.push_back(text.substr(static_cast<std::size_t>(*start), static_cast<std::size_t>(*chars)));
  }
  return lines;
}

}  // namespace vel::e2e
