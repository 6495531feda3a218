#include "core/sample_data.h"

#include <algorithm>

#include "config/ini_file.h"

namespace kyr::bench {

LocalTime SampleTime() {
    return {2024, 3, 5, 3, 9, 7, 3};
}

SessionValues SampleSession() {
    return {"5F3A9C21", "MGR-0042", "MGR-0042"};
}

GroomIds SampleGroomIds(bool mirrorEnabled) {
    GroomIds ids{"1/2i", "000C", "102", "1/4o", "0008", "7", "1/3i", "000D", "103", false};
    ids.mirrorEnabled = mirrorEnabled;
    return ids;
}

ServiceTable SampleServices() {
    ServiceTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        table[i] = {"WXN Service " + n, "1/" + n + "i", "000C", "10" + n, "1/" + n + "o", "0008", n,
                    i % 2 == 0,         "2/" + n + "i", "000D", "20" + n};
    }
    return table;
}

namespace {

std::string AnswerHead(std::size_t bodyLength) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(bodyLength) + "\r\nConnection: keep-alive\r\n\r\n";
}

std::string LoginAnswerBody(std::size_t paddingBytes) {
    // Padded the way the simulator pads: one comment, one long line.
    const std::string padding =
        paddingBytes < 7 ? std::string() : "<!--" + std::string(paddingBytes - 7, 'x') + "-->";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<response id=\"G1000\" status=\"ok\">\r\n" +
           padding +
           "  <session sid=\"5F3A9C21\" manager-id=\"MGR-0042\" />\r\n"
           "</response>\r\n";
}

}  // namespace

std::string SampleLoginAnswer(std::size_t totalBytes) {
    std::size_t padding = 0;
    std::string answer = AnswerHead(LoginAnswerBody(0).size()) + LoginAnswerBody(0);
    // The head grows with the digits of the length: a few rounds settle it.
    for (int round = 0; round < 4 && answer.size() != totalBytes; ++round) {
        if (totalBytes <= answer.size() - padding + 7) {
            break;
        }
        padding = totalBytes - (answer.size() - padding);
        const std::string body = LoginAnswerBody(padding);
        answer = AnswerHead(body.size()) + body;
    }
    return answer;
}

std::string SampleSettingsFile(const std::filesystem::path& folder, std::size_t lineCount) {
    // The services part exactly as the console writes it.
    const std::filesystem::path path = folder / "services_only.ini";
    SaveServices(path, SampleServices());
    std::string text = LoadIniDocument(path).document.Serialize();
    std::filesystem::remove(path);
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    for (std::size_t n = 0; lines < lineCount; ++n, ++lines) {
        if (n % 10 == 0) {
            text += "[Rack_" + std::to_string(n / 10) + "]\r\n";
        } else if (n % 2 == 0) {
            text += "; patched by the night shift, slot " + std::to_string(n) + "\r\n";
        } else {
            text += "Slot_" + std::to_string(n) + "=1/" + std::to_string(n % 16) + "i\r\n";
        }
    }
    return text;
}

}  // namespace kyr::bench
