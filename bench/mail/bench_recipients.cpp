// SPDX-License-Identifier: MIT
// How the recipient list is walked, one RCPT TO at a time: the time per recipient must
// not grow with the length of the list (the reported complexity should read O(N)).
#include <benchmark/benchmark.h>

#include <string>

#include "mail/smtp/recipient_list.h"

namespace {

std::u16string recipients(long count) {
    std::u16string list;
    for (long i = 0; i < count; ++i) {
        if (i) list += u"; ";
        const std::string address = "r" + std::to_string(i) + "@example.com";
        list.append(address.begin(), address.end());
    }
    return list;
}

void WalkRecipients(benchmark::State& state) {
    const std::u16string list = recipients(state.range(0));
    for (auto _ : state) {
        std::size_t offset = 0;
        bool last = false;
        std::size_t total = 0;
        while (!last) total += hikyaku::NextRecipient(list, offset, last).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(WalkRecipients)->RangeMultiplier(4)->Range(1000, 256000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
