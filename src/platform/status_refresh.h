#pragma once
// The window's status refresh, handed to the commands that end with one.
#include <functional>

namespace vel {

using StatusRefresh = std::function<void()>;

}  // namespace vel
