#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "splice/sweep_cursor.h"

namespace kyr::explore {

// One operation of an exploration, as a line of a plan says it.
struct Operation {
    enum class Kind { Login, Logout, SpliceAllIn, SpliceAllOut, Mux, Reconnect, Wait, Pieces };
    Kind kind = Kind::Login;
    std::vector<SpliceRow> rows;  // splices: services 1..8
    int number = 0;  // mux button 1..4, milliseconds of a wait, pieces of each later request

    // The plan lines that perform it ("splice all-in 1>2 3>4", "close" and "connect", ...).
    std::vector<std::string> PlanLines() const;
};

// What the device must answer to an operation's last request; a status of
// "ok|error" would be "any of these" (the model has no such case yet: every
// answer below follows from the session alone).
struct Expectation {
    std::string id;             // the request id the answer must echo
    std::string status;         // "ok" or "error"
    bool opensSession = false;  // a login answer that must carry "session sid="
};

// The device as its control protocol describes it, kept apart from the
// simulator's code so that the two can disagree: one session store shared by
// every connection; a login with the right user and password opens a new
// session (the old ones stay open); a logout ends the session it names;
// grooms (all-in "G1002", all-out "G1003") and the output mux update
// ("G1099") are answered "ok" in an open session and "error" otherwise; a
// logout ("G1004") likewise. Every answer echoes its request's id. Closing
// the connection ends no session.
class DeviceModel {
  public:
    // What an operation must be answered with; nothing for link operations.
    std::vector<Expectation> Expect(const Operation& op) const;
    // The state after the operation's answers were as expected.
    void Apply(const Operation& op);

    bool SessionOpen() const { return sessionOpen_; }

  private:
    bool sessionOpen_ = false;
};

// The plan lines of an operation followed by the expectations the model
// gives its answer, as a plan checks them ("expect id G1002", "expect status ok").
std::vector<std::string> CheckedPlanLines(const Operation& op, const DeviceModel& model);

// A whole sequence as a plan: a comment header, then each operation's
// checked lines, the model stepped along.
std::string PlanText(const std::vector<Operation>& ops, const std::vector<std::string>& comments);

}  // namespace kyr::explore
