#pragma once
// The status page's name/value grid on a list view: built from the layout's columns and rows at
// the designed row height, rows addressed by their own number (which travels with a row the
// operator drags elsewhere), and the selected rows (one, or several with Shift or Ctrl and a
// click, or all with Ctrl+A) copied as "name: value" lines for support (Ctrl+C or the context
// menu's "Копировать").
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_layout.h"
#include "platform/widgets.h"

namespace vel::win32 {

class StatusGrid : public ValueGrid {
 public:
  // Fills the list view `hwnd`; `scale` turns designed pixels into the screen's.
  StatusGrid(HWND hwnd, const FormLayout& layout, const std::function<int(int)>& scale);

  std::string Cell(int column, int row) const override;
  void SetCell(int column, int row, std::string_view text) override;
  int RowCount() const override { return ItemCount() + 1; }
  HWND Handle() const { return hwnd_; }

  // The messages of the page holding the grid that concern the grid: its context menu, Ctrl+C,
  // Ctrl+A, a row dragged and dropped. True when the message was the grid's.
  bool HandlePageMessage(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  std::wstring SelectedRowsText() const;
  void SelectAllRows() const;
  void CopySelectedRows() const;
  void ShowMenu(LPARAM at_screen) const;
  void MoveRow(int from, int to);
  int PositionAt(POINT at) const;
  int ItemCount() const;
  int IndexOf(int row) const;
  std::wstring ItemText(int index, int column) const;

  HWND hwnd_;
  const FormLayout& layout_;
  int dragged_row_ = -1;  // the position being dragged, -1 when none
  // What every cell holds, by row number (which a dragged row keeps) and column: all the
  // control's texts pass through SetCell or the building.
  std::vector<std::vector<std::string>> cells_;
};

}  // namespace vel::win32
