#pragma once
// Reads what the panel shows, from another process, as an operator's tool would: the status
// bar, the status grid and the log box. Each answer is empty when the control or the panel
// cannot be reached (the panel's thread busy for longer than a few seconds counts as that).
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vel::e2e {

// The text of status bar panel `panel`, without the tab that centres it.
std::optional<std::wstring> StatusPanelText(HWND main_window, int panel);
// Column `column` of grid row `row` (1 is the first row below the titles).
std::optional<std::wstring> GridCell(HWND main_window, int column, int row);
// The log box's lines as the box shows them (a long line wraps into several).
std::optional<std::vector<std::wstring>> MemoLines(HWND main_window);

}  // namespace vel::e2e
