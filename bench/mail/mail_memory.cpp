// SPDX-License-Identifier: MIT
// The heap a message costs beside what the caller holds: every allocation of this program
// is counted, and the peak of the live bytes is read around each step.
//   mail_memory body [MIB]         a Japanese text of MIB MiB as UTF-16 (default 100):
//                                  ConvertToJis of the whole text, the same in bytes
//                                  (AppendJisBytes), and the message as it is sent (every
//                                  piece of MessageStream, dropped once taken)
//   mail_memory recipients [N]     a list of N recipients (default 100,000): the header
//                                  block built by MessageStream::Open, in the classic and the
//                                  UTF-8 form
// Each line gives the peak in MiB and as a multiple of the text or the list.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "mail/encoding/japanese_mail_text.h"
#include "mail/smtp/message_stream.h"

namespace {

std::size_t live = 0;
std::size_t peak = 0;

// Each block carries its size in front of it, so that every delete can be counted.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* take(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    live += size;
    if (live > peak) peak = live;
    return block + kHeader;
}

void give(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    live -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

// The peak above what was live when the step began.
template <typename Step>
double peakOf(Step step) {
    const std::size_t before = live;
    peak = live;
    step();
    return static_cast<double>(peak - before);
}

constexpr double kMiB = 1024.0 * 1024.0;

void line(const char* what, double bytes, double of) {
    std::printf("%-44s %8.1f MiB  %5.2fx\n", what, bytes / kMiB, bytes / of);
}

hikyaku::SendRequest request() {
    hikyaku::SendRequest r;
    r.SmtpServer = u"127.0.0.1";
    r.SmtpPort = u"25";
    r.SmtpFrom = u"taro@example.jp";
    r.SmtpFromName = u"山田太郎";
    r.SmtpTo = u"hanako@example.jp";
    r.SmtpSubject = u"PC情報";
    return r;
}

const hikyaku::MessageStamp kStamp{u"Fri, 18 Dec 2026 12:00:00 +0900", u"<bench@example.jp>"};

void body(double mib) {
    const std::u16string line1 =
        u"お世話になっております。PC情報をお送りします。OS: Linux 6.1、メモリ 16,384 KB、"
        u"ドライブＣの空き容量は１２３ＧＢです。\r\n";
    hikyaku::SendRequest r = request();
    const auto chars = static_cast<std::size_t>(mib * kMiB / 2);
    r.SmtpMessage.reserve(chars);
    while (r.SmtpMessage.size() + line1.size() <= chars) r.SmtpMessage += line1;
    const double text = static_cast<double>(r.SmtpMessage.size() * 2);
    std::printf("body: %.1f MiB of UTF-16 text; peak heap beside it, and as a multiple of it\n",
                text / kMiB);
    line("ConvertToJis (one character a byte)",
         peakOf([&] { (void)hikyaku::ConvertToJis(r.SmtpMessage); }), text);
    line("AppendJisBytes (the bytes)", peakOf([&] {
             std::string out;
             hikyaku::AppendJisBytes(r.SmtpMessage, out);
         }),
         text);
    line("the message as sent (MessageStream)", peakOf([&] {
             hikyaku::MessageStream stream;
             std::u16string error;
             if (!stream.Open(r, kStamp, error)) std::exit(1);
             std::string piece;
             while (!stream.AtEnd()) {
                 piece.clear();
                 if (!stream.Next(piece, 64 * 1024)) std::exit(1);
             }
         }),
         text);
}

void recipients(long count) {
    hikyaku::SendRequest r = request();
    r.SmtpTo.clear();
    for (long i = 0; i < count; ++i) {
        if (i) r.SmtpTo += u"; ";
        const std::string address = "r" + std::to_string(i) + "@example.com";
        r.SmtpTo.append(address.begin(), address.end());
    }
    const double list = static_cast<double>(r.SmtpTo.size() * 2);
    std::printf("recipients: %ld, the list %.1f MiB of UTF-16; peak heap beside it\n", count,
                list / kMiB);
    const auto open = [&](const hikyaku::SendRequest& request) {
        return peakOf([&] {
            hikyaku::MessageStream stream;
            std::u16string error;
            if (!stream.Open(request, kStamp, error)) std::exit(1);
        });
    };
    line("the header block (MessageStream::Open)", open(r), list);
    hikyaku::SendRequest utf8 = r;
    utf8.Options.Charset = u"utf-8";
    line("the same in UTF-8 (Charset utf-8)", open(utf8), list);
}

}  // namespace

void* operator new(std::size_t size) { return take(size); }
void* operator new[](std::size_t size) { return take(size); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "body") {
        body(argc > 2 ? std::atof(argv[2]) : 100);
    } else if (what == "recipients") {
        recipients(argc > 2 ? std::atol(argv[2]) : 100000);
    } else {
        std::fprintf(stderr, "usage: mail_memory body [MIB] | recipients [N]\n");
        return 2;
    }
    return 0;
}
