// SPDX-License-Identifier: MIT
// Speed of the mail encodings on 100 MiB inputs.
//
// With BENCH_DATA=DIR the inputs are DIR/random.bin (bytes) and DIR/text.utf16le
// (UTF-16LE Japanese text), the files that compare.sh also hands to coreutils and
// iconv; without it they are made in memory.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "mail/encoding/japanese_mail_text.h"

namespace {

// Times this project's base64, CP932 and JIS encoders on large inputs, with the C library's iconv
// run over the same texts for comparison. Inputs are made or loaded once, on first use, in
// function-local statics, and each benchmark fetches its own before the loop so that this cost is
// not timed. The random file feeds randomBytes, which in turn feeds base64Lines; the Japanese text
// is separate. Rates are counted in input bytes, with UTF-16 text at two bytes a unit.
constexpr std::size_t kSize = 100u << 20;  // 100 MiB

// An unset and an empty BENCH_DATA give the same result, and callers then make their own input.
std::string dataDir() {
    const char* d = std::getenv("BENCH_DATA");
    return d ? d : "";
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::string& randomPath() {
    static const std::string path = [] {
        if (!dataDir().empty()) return dataDir() + "/random.bin";
        // The process id keeps runs going on at the same time from writing to one file.
        std::string p = "/tmp/bench_encoding_" + std::to_string(::getpid()) + ".bin";
        // The fixed seed gives the same bytes in every run, so results can be compared.
        std::mt19937_64 gen(1);
        // 104,857,600 / 8 = 13,107,200 words of 64 bits.
        std::vector<std::uint64_t> buf(kSize / 8);
        for (auto& v : buf) v = gen();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anyone reads the path.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(kSize));
        std::atexit([] { ::unlink(randomPath().c_str()); });
        return p;
    }();
    return path;
}

// Read back from the file even when the data was generated here, so the in-memory and the file
// benchmarks encode the same bytes.
const std::vector<std::uint8_t>& randomBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::string s = readFile(randomPath());
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }();
    return bytes;
}

// Japanese prose: kanji, kana, full-width and ASCII characters, CR LF line ends.
const std::u16string& japaneseText() {
    static const std::u16string text = [] {
        std::u16string t;
        if (!dataDir().empty()) {
            std::string b = readFile(dataDir() + "/text.utf16le");
            // Two bytes make one unit; an odd last byte is dropped, so 5 bytes give 2 units.
            t.resize(b.size() / 2);
            // Low byte first: 0x42 0x30 becomes 0x3042. The unsigned casts keep a byte of 0x80 or
            // more from being sign-extended over the other half.
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] = static_cast<char16_t>(static_cast<unsigned char>(b[2 * i]) |
                                             static_cast<unsigned char>(b[2 * i + 1]) << 8);
            return t;
        }
        const std::u16string line =
            u"お世話になっております。PC情報をお送りします。OS: Linux 6.1、メモリ 16,384 KB、"
            u"ドライブＣの空き容量は１２３ＧＢです。\r\n";
        // The loop can overshoot by less than one line before the resize trims it, so this reserve
        // avoids any reallocation.
        t.reserve(kSize / 2 + line.size());
        while (t.size() < kSize / 2) t += line;
        // The cut may fall inside a line but cannot split a character, as the sample has no
        // surrogate pairs.
        t.resize(kSize / 2);
        return t;
    }();
    return text;
}

// The result is created and destroyed inside the loop, so its allocation is part of the measured
// time.
void BM_EncodeBase64(benchmark::State& state) {
    const auto& bytes = randomBytes();
    for (auto _ : state) {
        auto out = hikyaku::EncodeBase64(bytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Unlike BM_EncodeBase64, the timing includes reading the file; only the path conversion is left
// outside.
void BM_EncodeFileBase64(benchmark::State& state) {
    std::u16string path = hikyaku::fileNameText(randomPath());
    for (auto _ : state) {
        auto out = hikyaku::EncodeFileBase64(path);
        benchmark::DoNotOptimize(out.data());
    }
    // Takes the file to be kSize long, so a random.bin from BENCH_DATA has to be 100 MiB for the
    // rate to hold.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Cp932Encode(benchmark::State& state) {
    const auto& text = japaneseText();
    for (auto _ : state) {
        auto out = hikyaku::cp932::encode(text);
        benchmark::DoNotOptimize(out.data());
    }
    // Counted as UTF-16 input bytes, like iconv -f UTF-16LE.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

// What goes out during DATA for an attachment: base64 lines of 76 characters, all ASCII.
const std::u16string& base64Lines() {
    static const std::u16string text = [] {
        const auto& bytes = randomBytes();
        // Base64 turns 3 bytes into 4 characters: 39,321,600 bytes give 52,428,800 characters, or
        // 100 MiB of UTF-16 before line ends. The count divides by 3, so there is no padding.
        std::u16string t = hikyaku::EncodeBase64(bytes.data(), kSize / 8 * 3);
        std::u16string lines;
        // Two units of CR LF for each full line, and two more for a short last one: 689,852 full
        // lines leave 48 characters over.
        lines.reserve(t.size() + t.size() / 76 * 2 + 2);
        for (std::size_t i = 0; i < t.size(); i += 76) lines.append(t, i, 76).append(u"\r\n");
        return lines;
    }();
    return text;
}

// Pure ASCII input, against the mostly double-byte text of BM_Cp932Encode.
void BM_Cp932EncodeBase64Lines(benchmark::State& state) {
    const auto& text = base64Lines();
    for (auto _ : state) {
        auto out = hikyaku::cp932::encode(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

// Converts `text` with the C library's CP932 converter once per iteration.
void iconvCp932(benchmark::State& state, const std::u16string& text) {
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    // CP932 takes at most two bytes for a UTF-16 unit, so the output always fits. The buffer is
    // made once, so iconv's time includes no allocation, while cp932::encode returns a new result
    // each time.
    std::string out(text.size() * 2, '\0');
    for (auto _ : state) {
        // Null arguments put the converter back in its initial state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv advances both pointers and lowers both counts, so all four are set again for each
        // pass. Its signature wants a non-const input pointer, though it does not write through
        // it.
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
        std::size_t inLeft = text.size() * 2;
        char* o = out.data();
        std::size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

// The same text through the C library's converter, for the ratio.
void BM_IconvCp932Base64Lines(benchmark::State& state) { iconvCp932(state, base64Lines()); }

// A file's base64 text in lines of 76, as an attachment is composed.
void BM_AppendFileBase64Lines(benchmark::State& state) {
    std::u16string path = hikyaku::fileNameText(randomPath());
    for (auto _ : state) {
        // The function appends, so a fresh string keeps each pass from growing the last one's
        // result.
        std::u16string out;
        hikyaku::AppendFileBase64Lines(path, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// The C library's converter in the same process, for the ratio.
void BM_IconvCp932(benchmark::State& state) { iconvCp932(state, japaneseText()); }

// Runs on the same Japanese text as BM_Cp932Encode, so the two encoders' rates can be set side by
// side.
void BM_ConvertToJis(benchmark::State& state) {
    const auto& text = japaneseText();
    for (auto _ : state) {
        auto out = hikyaku::ConvertToJis(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

}  // namespace

// Each benchmark repeats for at least two seconds, which evens out passes over such large inputs.
BENCHMARK(BM_EncodeBase64)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EncodeFileBase64)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Each CP932 encoder benchmark is registered just before its iconv counterpart, so the pair stands
// together in the report.
BENCHMARK(BM_Cp932Encode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IconvCp932)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Cp932EncodeBase64Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IconvCp932Base64Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AppendFileBase64Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConvertToJis)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
