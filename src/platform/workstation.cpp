#include "platform/workstation.h"

#include <cstdio>

namespace vel {

// Formats a LocalDateTime as day.month.year hour:minute:second, each field zero-padded.
std::string DateTimeText(const LocalDateTime& time) {
  char text[32] = {};
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", time.day, time.month, time.year, time.hour,
                time.minute, time.second);
  return text;
}

}  // namespace vel
