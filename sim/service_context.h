#pragma once

#include "sim/answer_budget.h"
#include "sim/device_state.h"
#include "sim/exchange_log.h"
#include "sim/fault_options.h"
#include "sim/request_router.h"

namespace kyr::sim {

// What every connection of one simulator shares: the device, the log and the
// settings from the command line.
struct ServiceContext {
    DeviceState& state;
    ExchangeLog& log;
    RouterSettings router;
    FaultOptions faults;
    AnswerBudget& budget;
};

}  // namespace kyr::sim
