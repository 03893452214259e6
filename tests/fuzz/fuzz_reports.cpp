// SPDX-License-Identifier: MIT
// Any bytes as a received mail: reading it back as a report never crashes, never reads
// out of bounds and never hangs, whatever its headers, parts, encodings and lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/reports/report_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view mail(reinterpret_cast<const char*>(data), size);
    const tansaku::reports::RecordResult result = tansaku::reports::RecordOfMail(mail);
    if (result.record) {
        (void)tansaku::reports::JsonLine(*result.record);
        (void)tansaku::reports::CsvRow(*result.record);
    }
    return 0;
}
