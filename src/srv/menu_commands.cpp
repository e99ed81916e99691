#include "srv/menu_commands.h"

#include "platform/failure.h"
#include "service/contract.h"
#include "srv/service_control.h"

namespace vel::srv {
namespace {

constexpr const char* kStartFailed = "Ошибка запуска службы";
constexpr const char* kStopFailed = "Ошибка остановки службы";
constexpr const char* kRestarted = "Служба перезапущена";

// One step of a menu command: the message comes before the refresh, so the status the operator
// sees afterwards is the one after the failure; a refusal for lack of rights says so. Returns
// whether the step succeeded.
bool Step(ServiceManager& scm, bool succeeded, const char* failure_message, Dialogs& dialogs,
          const StatusRefresh& refresh) {
  if (!succeeded) {
    dialogs.Information(scm.RefusedForRights() ? WithAdministratorRightsLine(failure_message) : failure_message);
  }
  refresh();
  return succeeded;
}

}  // namespace

void StartFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh) {
  Step(scm, ServiceStart(scm, contract::kServiceName), kStartFailed, dialogs, refresh);
}

void StopFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh) {
  Step(scm, ServiceStop(scm, contract::kServiceNameForStop), kStopFailed, dialogs, refresh);
}

// A service that would not stop is not started again: the operator learns which half failed.
void RestartFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh) {
  if (!Step(scm, ServiceStop(scm, contract::kServiceName), kStopFailed, dialogs, refresh)) return;
  if (!Step(scm, ServiceStart(scm, contract::kServiceName), kStartFailed, dialogs, refresh)) return;
  dialogs.Information(kRestarted);
}

}  // namespace vel::srv
