#pragma once
// The scheduled tasks of the Task Scheduler's root folder that start a program when a user logs
// on: found by name, registered from the task's XML text, deleted. A refusal for lack of rights
// is thrown as a Failure that says so (Failure::ForLackOfRights); any other refusal as a Failure.
#include <string>
#include <string_view>

namespace vel {

struct FoundLogonTask {
  enum class Kind {
    kAbsent,      // no task of that name
    kProgram,     // a task whose action starts `program`
    kUnreadable,  // a task whose action's program cannot be read back (Wine does not keep it)
  };
  Kind kind = Kind::kAbsent;
  std::string program;  // UTF-8; only for kProgram
};

class LogonTasks {
 public:
  virtual ~LogonTasks() = default;
  // The user who runs the panel: their account name and their identifier as a task's XML
  // names them (a SID such as "S-1-5-21-...").
  virtual std::string UserName() = 0;
  virtual std::string UserId() = 0;
  virtual FoundLogonTask Find(std::string_view task_name) = 0;
  // Creates the task or replaces the one of that name, for the user who runs the panel.
  virtual void Register(std::string_view task_name, std::string_view task_xml) = 0;
  // A task that is already gone counts as deleted.
  virtual void Delete(std::string_view task_name) = 0;
};

}  // namespace vel
