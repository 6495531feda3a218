#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/service_table.h"
#include "explore/expectation.h"
#include "splice/sweep_cursor.h"

namespace kyr::explore {

// One operation of an exploration, as a line of a plan says it.
struct Operation {
    enum class Kind {
        Login,
        Logout,
        SpliceAllIn,
        SpliceAllOut,
        Mux,
        Reconnect,
        Wait,
        Pieces,
        Send
    };
    Kind kind = Kind::Login;
    std::vector<SpliceRow> rows;  // splices: services 1..8
    // mux button 1..4, milliseconds of a wait, pieces of each later request,
    // which raw body a send sends (raw_bodies.h)
    int number = 0;
    std::string file;  // a send's file; its raw body's own name when empty

    // The plan lines that perform it ("splice all-in 1>2 3>4", "close" and "connect", ...).
    std::vector<std::string> PlanLines() const;
};

// What the model needs to know of a run besides its operations.
struct ModelInputs {
    ServiceTable services = LoadServices({});  // the grooms' ids; the defaults unless given
    std::string user = "Admin";
    bool passwordEmpty = true;  // whether the login password is empty
};

// The device as its control protocol describes it, kept apart from the
// simulator's code so that the two can disagree: one session store shared by
// every connection; a login with the right user and password opens a new
// session (the old ones stay open); a logout ends the session it names;
// grooms (all-in "G1002", all-out "G1003") and the output mux update
// ("G1099") are answered "ok" in an open session and "error" otherwise; a
// logout ("G1004") likewise. Every answer echoes its request's id. Closing
// the connection ends no session. An ok groom answer tells the splice now on
// the output the request named: that output, the primary input and the
// redundant input when the request has one. A raw body is answered as
// raw_bodies.h says, and a "G1000" answer to it replaces the session the
// console holds, as the console's intake does.
class DeviceModel {
  public:
    DeviceModel() = default;
    explicit DeviceModel(ModelInputs inputs) : inputs_(std::move(inputs)) {}

    // What an operation must be answered with; nothing for link operations.
    std::vector<Expectation> Expect(const Operation& op) const;
    // The state after the operation's answers were as expected.
    void Apply(const Operation& op);

    bool SessionOpen() const { return sessionOpen_; }
    const ModelInputs& Inputs() const { return inputs_; }

  private:
    Expectation Groom(const Operation& op) const;

    ModelInputs inputs_;
    bool sessionOpen_ = false;
};

// The plan lines of an operation followed by the expectations the model
// gives its answer, as a plan checks them ("expect id G1002", "expect status ok").
std::vector<std::string> CheckedPlanLines(const Operation& op, const DeviceModel& model);

// A whole sequence as a plan: a comment header, then each operation's
// checked lines, a model with `inputs` stepped along.
std::string PlanText(const std::vector<Operation>& ops, const ModelInputs& inputs,
                     const std::vector<std::string>& comments);

}  // namespace kyr::explore
