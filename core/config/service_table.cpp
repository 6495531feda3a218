#include "config/service_table.h"

#include <span>
#include <string_view>

#include "text/numeric_text.h"
#include "text/text_rules.h"

namespace kyr {
namespace {

struct TextKey {
    std::string_view key;
    std::string typService::*field;
    std::string_view defaultValue;
};

// The keys of each section in the order they are written: the name, these
// six, "Mirror_Enable", then the three mirror keys.
constexpr std::string_view kNameKey = "Service_Name";
constexpr TextKey kInputOutputKeys[] = {
    {"Input_Line_ID", &typService::InputLineId, "1/2i"},
    {"Input_Mux_ID", &typService::InputMuxId, "000C"},
    {"Input_Pgm_ID", &typService::InputPgmId, "102"},
    {"Output_Line_ID", &typService::OutputLineId, "1/2o"},
    {"Output_Mux_ID", &typService::OutputMuxId, "0008"},
    {"Output_Pgm_ID", &typService::OutputPgmId, "1"},
};
constexpr std::string_view kMirrorEnableKey = "Mirror_Enable";
constexpr std::string_view kMirrorEnableDefault = "0";
constexpr TextKey kMirrorInputKeys[] = {
    {"Mirror_Input_Line_ID", &typService::MirrorInputLineId, "1/2i"},
    {"Mirror_Input_Mux_ID", &typService::MirrorInputMuxId, "000C"},
    {"Mirror_Input_Pgm_ID", &typService::MirrorInputPgmId, "102"},
};

std::string SectionName(std::size_t serviceNumber) {
    return "Service_" + std::to_string(serviceNumber);
}

std::string ReadTrimmed(const IniDocument& file, std::string_view section, std::string_view key,
                        std::string_view defaultValue) {
    const auto value = file.Get(section, key);
    return TrimSpaces(value ? *value : defaultValue);
}

void ReadTextKeys(const IniDocument& file, std::string_view section, std::span<const TextKey> keys,
                  typService& service) {
    for (const TextKey& key : keys) {
        service.*key.field = ReadTrimmed(file, section, key.key, key.defaultValue);
    }
}

typService ReadService(const IniDocument& file, std::size_t serviceNumber) {
    const std::string section = SectionName(serviceNumber);
    typService service;
    // A missing name falls back to the section's own name, "Service_3".
    service.ServiceName = ReadTrimmed(file, section, kNameKey, section);
    ReadTextKeys(file, section, kInputOutputKeys, service);
    service.MirrorEnable =
        IsNumericOne(ReadTrimmed(file, section, kMirrorEnableKey, kMirrorEnableDefault));
    ReadTextKeys(file, section, kMirrorInputKeys, service);
    return service;
}

void WriteTextKeys(IniDocument& file, std::string_view section, std::span<const TextKey> keys,
                   const typService& service) {
    for (const TextKey& key : keys) {
        file.Set(section, key.key, service.*key.field);
    }
}

void WriteService(IniDocument& file, std::size_t serviceNumber, const typService& service) {
    const std::string section = SectionName(serviceNumber);
    file.Set(section, kNameKey, service.ServiceName);
    WriteTextKeys(file, section, kInputOutputKeys, service);
    file.Set(section, kMirrorEnableKey, service.MirrorEnable ? "1" : "0");
    WriteTextKeys(file, section, kMirrorInputKeys, service);
}

}  // namespace

ServiceTable LoadServices(const std::filesystem::path& iniPath) {
    // A file that cannot be read loads like a missing one: every key takes its
    // default, and the console still starts.
    const auto loaded = LoadIniDocument(iniPath);
    const IniDocument& file = loaded.document;
    ServiceTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = ReadService(file, i + 1);
    }
    return table;
}

WriteResult SaveServices(const std::filesystem::path& iniPath, const ServiceTable& table) {
    auto loaded = LoadIniDocument(iniPath);
    if (!loaded.ok) {
        return {false, loaded.error};
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        WriteService(loaded.document, i + 1, table[i]);
    }
    return ReplaceFileAtomically(iniPath, loaded.document.Serialize());
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& executableFolder) {
    return executableFolder / "TestApp.ini";
}

}  // namespace kyr
