#include "plan/plan_step.h"

namespace kyr {

bool StepSends(StepKind kind) {
    switch (kind) {
        case StepKind::Login:
        case StepKind::Logout:
        case StepKind::SpliceAllIn:
        case StepKind::SpliceAllOut:
        case StepKind::Mux:
        case StepKind::Send:
            return true;
        default:
            return false;
    }
}

}  // namespace kyr
