// HAR files in: any bytes are either a transcript or an error in words,
// never a crash. What a HAR import gives is a transcript every reader takes,
// and exporting it again and importing that gives the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "transcript/har_export.h"
#include "transcript/har_import.h"
#include "transcript/transcript_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view har(reinterpret_cast<const char*>(data), size);
    const kyr::HarImportResult r = kyr::TranscriptOfHar(har, "kyr import fuzz");
    if (!r.ok) {
        FUZZ_CHECK(!r.error.empty());
        return 0;
    }
    FUZZ_CHECK(kyr::ParseTranscriptText(r.transcript, "fuzz").ok);
    kyr::HarExportStats stats;
    const std::string again = kyr::HarOfTranscriptText(r.transcript, "fuzz", stats);
    const kyr::HarImportResult back = kyr::TranscriptOfHar(again, "kyr import fuzz");
    FUZZ_CHECK(back.ok && back.exact);
    FUZZ_CHECK(back.transcript == r.transcript);
    return 0;
}
