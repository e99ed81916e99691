#pragma once
// The one wait of a command. Whatever a command waits for (a server's answer, the service
// manager, a program it started), the window's messages are delivered meanwhile on the same
// thread: the window repaints, the timer refreshes the status and the icon's click brings the
// window forward. Waiting() is true meanwhile, and the commands refuse everything else at once
// (main/tform1.cpp), so one command still runs at a time, each to its end.
namespace vel {

class CommandWait {
 public:
  virtual ~CommandWait() = default;
  // Delivers the messages that have come for the window; returns at once when there are none.
  virtual void DeliverMessages() = 0;
  // True while a wait delivers messages.
  virtual bool Waiting() const = 0;
};

}  // namespace vel
