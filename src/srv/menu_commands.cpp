#include "srv/menu_commands.h"

#include "service/contract.h"
#include "srv/service_control.h"

namespace vel::srv {
namespace {

constexpr const char* kStartFailed = "Ошибка запуска службы";
constexpr const char* kStopFailed = "Ошибка остановки службы";
constexpr const char* kRestarted = "Служба перезапущена";

}  // namespace

void StartFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh) {
  if (!ServiceStart(scm, contract::kServiceName)) dialogs.Information(kStartFailed);
  refresh();
}

void StopFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh) {
  if (!ServiceStop(scm, contract::kServiceNameForStop)) dialogs.Information(kStopFailed);
  refresh();
}

void RestartFromMenu(ServiceManager& scm, Dialogs& dialogs, const StatusRefresh& refresh) {
  ServiceStop(scm, contract::kServiceName);
  refresh();
  ServiceStart(scm, contract::kServiceName);
  refresh();
  dialogs.Information(kRestarted);
}

}  // namespace vel::srv
