/*
 * Turns a boost error_code into the two-line text the operator sees for a socket failure.
 * WinsockNumber first maps the code to a Winsock number through kNumbers, then by platform rules,
 * and finally falls back to the code's raw value. WinsockText looks that number up in kTexts.
 * SocketErrorText joins the two as "Socket Error # N", CR LF, then the text. Both tables are
 * searched linearly, and the first matching row wins.
 */
#include "http/socket_errors.h"

#include <boost/asio/error.hpp>

namespace vel::http {
namespace {

namespace ae = boost::asio::error;

// One row of kTexts: a Winsock number and its English message, ending in a full stop like the rest
// of the table.
struct SocketError {
  int number;
  const char* text;
};

constexpr SocketError kTexts[] = {
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Access denied."},
    {10014, "Buffer fault."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Net dropped connection or reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send or receive after socket is closed."},
    {10059, "Too many references, cannot splice."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty"},
    {10091, "Network subsystem is unavailable."},
    {10093, "Winsock not initialized."},
    {11001, "Host not found."},
    {11002, "Non-authoritative response (try again or check DNS setup)."},
    {11003, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP."},
    {11004, "Valid name, no data record (check DNS setup)."},
};

// One row of kNumbers. The comparison is on the whole error_code, so the category must match as
// well as the value.
struct ErrorNumber {
  boost::system::error_code code;
  int number;
};

// Asio names each socket error the same on every system; this ties them to Winsock numbers.
const ErrorNumber kNumbers[] = {
    {ae::interrupted, 10004},
    {ae::bad_descriptor, 10009},
    {ae::access_denied, 10013},
    {ae::fault, 10014},
    {ae::invalid_argument, 10022},
    {ae::no_descriptors, 10024},
    {ae::would_block, 10035},
    {ae::in_progress, 10036},
    {ae::already_started, 10037},
    {ae::not_socket, 10038},
    {ae::message_size, 10040},
    {ae::no_protocol_option, 10042},
    {ae::socket_type_not_supported, 10044},
    {ae::operation_not_supported, 10045},
    {ae::address_family_not_supported, 10047},
    {ae::address_in_use, 10048},
    {ae::network_down, 10050},
    {ae::network_unreachable, 10051},
    {ae::network_reset, 10052},
    {ae::connection_aborted, 10053},
    {ae::connection_reset, 10054},
    {ae::no_buffer_space, 10055},
    {ae::already_connected, 10056},
    {ae::not_connected, 10057},
    {ae::shut_down, 10058},
    {ae::timed_out, 10060},
    {ae::connection_refused, 10061},
    {ae::name_too_long, 10063},
    {ae::host_unreachable, 10065},
    {ae::host_not_found, 11001},
    {ae::host_not_found_try_again, 11002},
    {ae::no_recovery, 11003},
    {ae::no_data, 11004},
    {ae::service_not_found, 11001},
};

}  // namespace

int WinsockNumber(const boost::system::error_code& ec) {
  // A clear code maps to 0. That number has no row in kTexts, so its text line is empty.
  if (!ec) return 0;
  for (const ErrorNumber& row : kNumbers) {
    // Two asio codes, host_not_found and service_not_found, both map to 11001, so either one reads
    // as "Host not found.".
    if (ec == row.code) return row.number;
  }
#ifdef _WIN32
  // On Windows the system's own number already is the Winsock number.
  if (ec.category() == boost::system::system_category()) return ec.value();
#else
  // Not a socket error the table knows: the address-not-available family and the like.
  if (ec == boost::system::errc::address_not_available) return 10049;
#endif
  // A code that no rule above matches keeps its raw value. If that value is not in kTexts, the
  // second line of the message is left empty.
  return ec.value();
}

std::string_view WinsockText(int number) {
  for (const SocketError& row : kTexts) {
    if (row.number == number) return row.text;
  }
  // An unknown number gives an empty view rather than a generic message.
  return {};
}

// For example, asio::error::connection_refused maps to 10061, which gives "Socket Error # 10061",
// CR LF, "Connection refused.".
std::string SocketErrorText(const boost::system::error_code& ec) {
  const int number = WinsockNumber(ec);
  return "Socket Error # " + std::to_string(number) + "\r\n" + std::string(WinsockText(number));
}

}  // namespace vel::http
