#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "explore/expectation.h"

namespace kyr::explore {

// The raw bodies the explorer sends with a plan's `send` step: requests the
// console's builders make but carrying no session the device gave (a file
// cannot know the sid of a later login), bodies at the device's documented
// limits and one past them, and bodies no device can carry out.
inline constexpr int kRawBodies = 20;

// Its file's name without the folder: "logout-unknown-session.xml".
std::string_view RawBodyName(int which);

// Its text; a login in it is for `user`, never with the password the
// explorer logs in with (a plan file must not hold the secret), so it is
// refused unless that password is empty. `password` only decides which
// wrong one to write.
std::string RawBodyText(int which, const std::string& user, const std::string& password);

// What the device must answer to it.
Expectation RawBodyExpectation(int which, bool passwordEmpty);

// What its answer does to the session the console holds: a "G1000" answer
// replaces it, with the one it opens or with none; nothing otherwise.
std::optional<bool> RawBodyOpensSession(int which, bool passwordEmpty);

}  // namespace kyr::explore
