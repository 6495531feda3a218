#include "soak/soak_units.h"

#include <cmath>
#include <string>

namespace kyr {
namespace {

// A plain decimal number "12" or "1.5", no sign, no exponent.
std::optional<double> Decimal(std::string_view text) {
    bool digits = false, dot = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    return std::stod(std::string(text));
}

std::optional<std::int64_t> Scaled(std::string_view number, double unitMicros) {
    const auto value = Decimal(number);
    if (!value) {
        return std::nullopt;
    }
    const double micros = std::round(*value * unitMicros);
    // Up to 400 days: far past any soak, far below overflow.
    if (micros < 1 || micros > 400.0 * 24 * 3600 * 1e6) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(micros);
}

}  // namespace

std::optional<std::int64_t> ParseDurationMicros(std::string_view text) {
    struct Unit {
        std::string_view suffix;
        double micros;
    };
    // Longer suffixes first: "ms" before "s", "us" before "s".
    static constexpr Unit kUnits[] = {
        {"us", 1}, {"ms", 1e3}, {"s", 1e6}, {"m", 60e6}, {"h", 3600e6}};
    for (const Unit& unit : kUnits) {
        if (text.size() > unit.suffix.size() && text.ends_with(unit.suffix)) {
            return Scaled(text.substr(0, text.size() - unit.suffix.size()), unit.micros);
        }
    }
    return Scaled(text, 1e3);
}

std::optional<std::int64_t> ParseRatePeriodMicros(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view per = text.substr(slash + 1);
    const double unit = per == "s" ? 1e6 : per == "m" ? 60e6 : per == "h" ? 3600e6 : 0;
    const auto count = Decimal(text.substr(0, slash));
    if (unit == 0 || !count || *count <= 0) {
        return std::nullopt;
    }
    const double period = std::round(unit / *count);
    if (period < 1 || period > 3600e6) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(period);
}

}  // namespace kyr
