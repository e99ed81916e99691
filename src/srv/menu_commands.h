#pragma once
// The "Служба" menu's "Запустить" (N4), "Остановить" (N5) and "Перезапустить" (N6). Each ends
// with the status refresh it is given; a failure thrown by the refresh ends the command.
#include "platform/dialogs.h"
#include "platform/service_manager.h"
#include "platform/status_refresh.h"

namespace vel::srv {

// Starts the service; "Ошибка запуска службы" when it does not run, then the refresh.
void StartFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh);
// Stops the service; "Ошибка остановки службы" when it is not stopped, then the refresh.
void StopFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh);
// Stop, refresh, start, refresh, then "Служба перезапущена". A stop that fails shows
// "Ошибка остановки службы" and does not start; a start that fails shows "Ошибка запуска службы".
// A failure the manager refused for lack of rights adds kAdministratorRightsLine to its message.
void RestartFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh);

}  // namespace vel::srv
