// SPDX-License-Identifier: MIT
// Encodes one file with EncodeFileBase64 and reports the process's peak memory before
// and after, so that the memory the routine holds besides its result can be read off.
//   file_base64_peak FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "base/text/file_names.h"
#include "mail/encoding/japanese_mail_text.h"

namespace {

long peakKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_base64_peak FILE\n");
        return 2;
    }
    long before = peakKiB();
    bool ok = false;
    std::u16string out = hikyaku::EncodeFileBase64(hikyaku::fileNameText(argv[1]), &ok);
    long after = peakKiB();
    if (!ok) {
        std::fprintf(stderr, "file_base64_peak: cannot read %s\n", argv[1]);
        return 1;
    }
    long resultKiB = static_cast<long>(out.capacity() * sizeof(char16_t) / 1024);
    std::printf("peak before: %ld KiB\npeak after: %ld KiB\nresult: %ld KiB\n", before, after,
                resultKiB);
    std::printf("held besides the result: %ld KiB\n", after - before - resultKiB);
    return 0;
}
