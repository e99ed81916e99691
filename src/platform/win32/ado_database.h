#pragma once
// The database over ADO: one connection (`ADO`) and the query (`SQL`) that runs on it, made on
// the window's thread, which they enter into COM, and kept for as long as the window.
#include <memory>

#include "platform/database.h"

namespace vel::win32 {

class AdoDatabase final : public Database {
 public:
  AdoDatabase();
  ~AdoDatabase() override;
  AdoDatabase(const AdoDatabase&) = delete;
  AdoDatabase& operator=(const AdoDatabase&) = delete;

  bool Connected() const override;
  void Open(std::string_view connection_string) override;
  void Close() override;
  void Execute(std::string_view query) override;
  long CountRows(std::string_view query) override;

 private:
  struct Components;
  std::unique_ptr<Components> components_;
};

}  // namespace vel::win32
