#pragma once
// The items of the "Лог" menu and the booking service's log each one shows.
#include "main/layout.h"
#include "settings/value_names.h"

namespace vel {

struct LogPage {
  const char* component;
  const char* value_name;
};

inline constexpr LogPage kLogPages[] = {
    {component::kN15, settings::value::kLogGlobal}, {component::kN14, settings::value::kLogSystem},
    {component::kSQL1, settings::value::kLogSql},   {component::kN17, settings::value::kLogLogin},
    {component::kN18, settings::value::kLogZapis},  {component::kN19, settings::value::kLogDelete},
};

}  // namespace vel
