#include "requests/request_checks.h"

#include "text/xml_chars.h"

namespace kyr {

std::optional<std::string_view> LoginValidationMessage(std::string_view user,
                                                       std::string_view password) {
    if (!XmlCanCarry(user)) {
        return "Please remove the control character from the User Name";
    }
    if (!XmlCanCarry(password)) {
        return "Please remove the control character from the Password";
    }
    return std::nullopt;
}

std::optional<std::string_view> SessionValidationMessage(const SessionValues& session) {
    if (!XmlCanCarry(session.sessionId) || !XmlCanCarry(session.managerId) ||
        !XmlCanCarry(session.farmerId)) {
        return "The session values from the device hold a control character that cannot be "
               "sent; please log in again";
    }
    return std::nullopt;
}

}  // namespace kyr
