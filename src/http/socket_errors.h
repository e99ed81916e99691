#pragma once
// Transport failures as the operator sees them: "Socket Error # " + the Windows socket
// error number + CR LF + its text. Numbers and texts come from our own table, so the
// native and the Windows build say the same (Wine has no text for most socket errors).
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace vel::http {

inline constexpr std::string_view kClosedGracefully = "Connection Closed Gracefully.";

// The Windows socket error number for a system or Asio error; 0 when there is none.
int WinsockNumber(const boost::system::error_code& ec);
// The table's text for a Windows socket error number; "" when the table has none.
std::string_view WinsockText(int number);
std::string SocketErrorText(const boost::system::error_code& ec);

}  // namespace vel::http
