#pragma once
// What the stand-in leaves in the settings key for the panel to show.
#include <string>
#include <string_view>

#include "standin_settings.h"

namespace vel::standin {

// Every status value and the six logs, as the service has just started.
void WriteStartValues(const StandInSettings& settings, std::string_view service_folder);
// The time of the last request (`query_time`), as after an exchange with the server.
void WriteQueryTime();
// The stop time and a closing line in the main log.
void WriteStopValues();
// The error a refused start leaves behind.
void WriteStartFailure();

}  // namespace vel::standin
