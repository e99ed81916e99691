#pragma once
// The clinic's database through a provider: a connection opened from a connection string and
// a query run on it. Every failure is a Failure carrying the provider's own text.
#include <string_view>

namespace vel {

class Database {
 public:
  virtual ~Database() = default;
  virtual bool Connected() const = 0;
  virtual void Open(std::string_view connection_string) = 0;
  virtual void Close() = 0;
  // Runs the query as a command, its rows (if any) thrown away.
  virtual void Execute(std::string_view query) = 0;
  // Opens the query's result and answers how many rows it has.
  virtual long CountRows(std::string_view query) = 0;
};

}  // namespace vel
