#pragma once

#include <QByteArray>
#include <string>

#include "link/session_values.h"

namespace kyr::cli {

// What a recorded request needs to be valid again today.
struct RewriteValues {
    std::string password;    // the real password (unescaped); replaces a '*' mask
    SessionValues recorded;  // the session the recording had
    SessionValues current;   // the session the device gave this time
    std::string timeStamp;   // today's request time stamp text
    std::string host;        // "HOST:PORT" for the Host field; empty: kept as recorded
};

// A recorded HTTP request made fit to send again: a password value that is
// the recorded mask (all '*') becomes the escaped password, the request's
// time attribute today's stamp, the recorded sid and manager/farmer ids the
// current ones; Content-Length follows the new body and a Host field names
// the device the request goes to now. Nothing else changes.
QByteArray RewriteRequest(const QByteArray& recorded, const RewriteValues& values);

// True when the request carries a masked password (a login recorded by kyr).
bool HasMaskedPassword(const QByteArray& request);

// Today's time stamp as the console writes it ("Tue Mar 05 09:07:03 EDT 2024").
std::string TimeStampNow();

}  // namespace kyr::cli
