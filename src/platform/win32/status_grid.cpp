#include "platform/win32/status_grid.h"

#include <algorithm>

#include <commctrl.h>

#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include <windowsx.h>

#include "platform/win32/clipboard.h"
#include "platform/win32/handles.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

constexpr const wchar_t* kCopyItemText = L"Копировать";  // the context menu's one item

// The names' column is at least as wide as its longest name in the drawn face, so no name ends
// in an ellipsis; what it takes beyond its designed width comes off the next column, so the grid
// keeps its designed width.
void FitNameColumn(HWND list) {
  const auto designed = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  const auto needed = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
  const int width = std::max(designed, needed);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, width);
  const auto next = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, std::max(0, next - (width - designed)));
}

int RowHeight(HWND list) {
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  return row.bottom - row.top;
}

// A list view's rows are as high as its font or its small pictures, whichever is higher; an
// empty picture list of the right height sets the designed height. One correction step makes up
// for the padding the control adds.
void SetRowHeight(HWND list, int height) {
  int asked = height;
  for (int attempt = 0; attempt < 2 && asked > 0; ++attempt) {
    HIMAGELIST pictures = ImageList_Create(1, asked, ILC_COLOR, 0, 1);
    UniqueImageList old(reinterpret_cast<HIMAGELIST>(
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(pictures))));
    const int got = RowHeight(list);
    if (got == height) return;
    asked -= got - height;
  }
}

}  // namespace

StatusGrid::StatusGrid(HWND hwnd, const FormLayout& layout, const std::function<int(int)>& scale)
    : hwnd_(hwnd), layout_(layout) {
  // Columns keep their order: no header drag and drop, which some list views offer anyway.
  SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  const auto header = reinterpret_cast<HWND>(SendMessageW(hwnd_, LVM_GETHEADER, 0, 0));
  SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_DRAGDROP));
  for (std::size_t c = 0; c < layout_.grid_columns.size(); ++c) {
    std::wstring title = Widen(layout_.grid_columns[c].title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = scale(layout_.grid_columns[c].width);
    column.pszText = title.data();
    column.iSubItem = static_cast<int>(c);
    SendMessageW(hwnd_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  for (std::size_t r = 0; r < layout_.grid_rows.size(); ++r) {
    std::wstring name = Widen(layout_.grid_rows[r].name);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(r);
    item.lParam = static_cast<LPARAM>(r + 1);  // the row's number
    item.pszText = name.data();
    SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  cells_.assign(layout_.grid_rows.size() + 1, std::vector<std::string>(layout_.grid_columns.size()));
  for (std::size_t r = 0; r < layout_.grid_rows.size(); ++r) cells_[r + 1][0] = layout_.grid_rows[r].name;
  SetRowHeight(hwnd_, scale(layout_.grid_row_height));
  FitNameColumn(hwnd_);
}

// From the copy: the status tick compares every value row with its cell once a second, and asking
// the control costs a search for the row and a copy of its text each time.
std::string StatusGrid::Cell(int column, int row) const {
  if (row == 0) return column < static_cast<int>(layout_.grid_columns.size()) ? layout_.grid_columns[column].title : "";
  if (row < 0 || row >= static_cast<int>(cells_.size())) return "";
  if (column < 0 || column >= static_cast<int>(cells_[row].size())) return "";
  return cells_[row][column];
}

void StatusGrid::SetCell(int column, int row, std::string_view text) {
  const int index = row < 1 ? -1 : IndexOf(row);
  if (index < 0) throw std::out_of_range("grid row");
  if (column < 0 || column >= static_cast<int>(layout_.grid_columns.size())) throw std::out_of_range("grid column");
  std::wstring wide = Widen(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  cells_[row][column] = text;
}

bool StatusGrid::HandlePageMessage(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) != hwnd_) return false;
      ShowMenu(lparam);
      return true;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->hwndFrom != hwnd_) return false;
      if (header->code == LVN_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
        const WORD key = reinterpret_cast<const NMLVKEYDOWN*>(lparam)->wVKey;
        if (key == 'C') CopySelectedRows();
        if (key == 'A') SelectAllRows();
        return key == 'C' || key == 'A';
      }
      if (header->code == LVN_BEGINDRAG) {
        dragged_row_ = reinterpret_cast<const NMLISTVIEW*>(lparam)->iItem;
        SetCapture(page);
        SetCursor(LoadCursorW(nullptr, IDC_SIZENS));  // kept while the page holds the mouse
        return true;
      }
      return false;
    }
    case WM_LBUTTONUP: {
      if (dragged_row_ < 0) return false;
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      MapWindowPoints(page, hwnd_, &at, 1);
      const int from = std::exchange(dragged_row_, -1);
      ReleaseCapture();
      MoveRow(from, PositionAt(at));
      return true;
    }
    case WM_CAPTURECHANGED:
      dragged_row_ = -1;
      return false;
  }
  return false;
}

// The selected rows as the operator sees them, one "name: value" line each, for support.
std::wstring StatusGrid::SelectedRowsText() const {
  std::wstring text;
  for (int index = -1; (index = static_cast<int>(
                            SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(index), LVNI_SELECTED))) >= 0;) {
    const std::wstring name = ItemText(index, 0);
    if (name.empty()) continue;  // the last row is never written
    if (!text.empty()) text += L"\r\n";
    text += name + L": " + ItemText(index, 1);
  }
  return text;
}

// The list view itself has no Ctrl+A.
void StatusGrid::SelectAllRows() const {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
}

void StatusGrid::CopySelectedRows() const {
  const std::wstring text = SelectedRowsText();
  if (!text.empty()) PutTextOnClipboard(GetAncestor(hwnd_, GA_ROOT), text);
}

// "Копировать" under the cursor, or under the selected row when the menu key asked for it.
void StatusGrid::ShowMenu(LPARAM at_screen) const {
  constexpr UINT kCopyId = 1;
  POINT at{GET_X_LPARAM(at_screen), GET_Y_LPARAM(at_screen)};
  if (at.x == -1 && at.y == -1) {
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    const auto selected = SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (selected >= 0)
      SendMessageW(hwnd_, LVM_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&row));
    at = {row.left, row.bottom};
    ClientToScreen(hwnd_, &at);
  }
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  AppendMenuW(menu.get(), MF_STRING, kCopyId, kCopyItemText);
  const HWND owner = GetAncestor(hwnd_, GA_ROOT);
  if (TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr) == kCopyId) {
    CopySelectedRows();
  }
}

// Moves the row shown at position `from` to position `to` (positions count from 0 below the
// title row).
void StatusGrid::MoveRow(int from, int to) {
  const int count = ItemCount();
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  LVITEMW number{};
  number.mask = LVIF_PARAM;
  number.iItem = from;
  SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&number));
  std::vector<std::wstring> texts;
  for (std::size_t c = 0; c < layout_.grid_columns.size(); ++c) texts.push_back(ItemText(from, static_cast<int>(c)));
  SendMessageW(hwnd_, LVM_DELETEITEM, static_cast<WPARAM>(from), 0);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = to;
  item.lParam = number.lParam;
  item.pszText = texts[0].data();
  const auto index = static_cast<WPARAM>(SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  for (std::size_t c = 1; c < texts.size(); ++c) {
    LVITEMW cell{};
    cell.iSubItem = static_cast<int>(c);
    cell.pszText = texts[c].data();
    SendMessageW(hwnd_, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&cell));
  }
}

// The position a point in the grid's client area drops onto: above the rows the first, below
// them the last.
int StatusGrid::PositionAt(POINT at) const {
  LVHITTESTINFO hit{};
  hit.pt = at;
  const int index = static_cast<int>(SendMessageW(hwnd_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (index >= 0) return index;
  RECT first{};
  first.left = LVIR_BOUNDS;
  SendMessageW(hwnd_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  return at.y < first.top ? 0 : ItemCount() - 1;
}

int StatusGrid::ItemCount() const { return static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0)); }

int StatusGrid::IndexOf(int row) const {
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = row;
  return static_cast<int>(SendMessageW(hwnd_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

std::wstring StatusGrid::ItemText(int index, int column) const {
  wchar_t buffer[4096] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = static_cast<int>(std::size(buffer));
  SendMessageW(hwnd_, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

}  // namespace vel::win32
