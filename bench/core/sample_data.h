#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "config/service_table.h"
#include "link/session_values.h"
#include "requests/groom_request.h"
#include "requests/time_stamp.h"

namespace kyr::bench {

// A fixed clock reading, so every run builds the same bytes.
LocalTime SampleTime();

// Session values as a device hands them out after a login.
SessionValues SampleSession();

// The ids of one splice between two services as the tabs hold them.
GroomIds SampleGroomIds(bool mirrorEnabled);

// Eight services as an operator configures them.
ServiceTable SampleServices();

// A login answer as the device sends it (HTTP head and XML), padded with an
// XML comment to exactly totalBytes when that is more than its natural size.
std::string SampleLoginAnswer(std::size_t totalBytes);

// An eight-service settings file as the console saves it, followed by unknown
// sections, keys and comments up to lineCount lines. folder: scratch space.
std::string SampleSettingsFile(const std::filesystem::path& folder, std::size_t lineCount);

}  // namespace kyr::bench
