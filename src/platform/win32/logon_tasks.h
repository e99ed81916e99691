#pragma once
// LogonTasks over the Task Scheduler's COM interface (ITaskService), in its root folder, for the
// user whose token the panel runs with. Each call connects anew: the scheduler is asked only when
// the operator opens a menu or chooses the item.
#include "platform/logon_task.h"

namespace vel::win32 {

class TaskSchedulerLogonTasks final : public LogonTasks {
 public:
  std::string UserName() override;
  std::string UserId() override;
  FoundLogonTask Find(std::string_view task_name) override;
  void Register(std::string_view task_name, std::string_view task_xml) override;
  void Delete(std::string_view task_name) override;
};

}  // namespace vel::win32
