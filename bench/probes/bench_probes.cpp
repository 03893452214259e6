// SPDX-License-Identifier: MIT
// The time the main window spends in the probes while it loads: one clsSystem, the six
// probe calls and the nine label probes, as on a real start. Target: at most 5 ms.
#include <benchmark/benchmark.h>

#include "probes/cls_system.h"

using tansaku::probes::clsSystem;

namespace {
// Times the system probes through three benchmarks: one whole load with a fresh clsSystem in each
// iteration, and two that keep a single object and repeat one call. The load first runs the probes
// that answer through out parameters, then the ones that return their value. Results are handed to
// DoNotOptimize, because the compiler could otherwise drop work whose outcome nobody reads.
void loadAllProbes() {
    clsSystem system;
    std::uint8_t percentUsed = 0;
    std::uint64_t totalPhys = 0, availPhys = 0, totalPageFile = 0, availPageFile = 0,
                  totalVirtual = 0, availVirtual = 0;
    system.MemoryInfo(percentUsed, totalPhys, availPhys, totalPageFile, availPageFile, totalVirtual,
                      availVirtual);
    std::u16string type, level, revision, speed;
    std::int32_t processors = 0, active = 0;
    system.SystemInfo(type, level, revision, speed, processors, active);
    std::int16_t major = 0, minor = 0;
    std::u16string platform, build;
    system.WinVer(major, minor, platform, build);
    std::u16string resolution;
    system.ScreenInfo(resolution);
    std::u16string networkType, networkName;
    system.MicrosoftNetworkInfo(networkType, networkName);
    // One array stands in for the thirteen separate out strings, so a single DoNotOptimize can
    // cover them all.
    std::u16string n[13];
    system.NetworkInfo(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11],
                       n[12]);

    benchmark::DoNotOptimize(system.UserName());
    benchmark::DoNotOptimize(system.WinDir());
    benchmark::DoNotOptimize(system.SystemDir());
    benchmark::DoNotOptimize(system.TempDir());
    benchmark::DoNotOptimize(system.KeyboardType());
    benchmark::DoNotOptimize(system.FunctionKeys());
    benchmark::DoNotOptimize(system.ComputerName());
    benchmark::DoNotOptimize(system.TickCount());
    benchmark::DoNotOptimize(system.DefaultPrinter());
    benchmark::DoNotOptimize(n);
    // Makes the compiler assume that memory is read here, so pending writes to the escaped array
    // are really carried out.
    benchmark::ClobberMemory();
}
}  // namespace

static void BM_AllProbesOfTheMainWindow(benchmark::State& state) {
    // The clsSystem is built and destroyed inside the timed loop, so both costs count towards the
    // result.
    for (auto _ : state) loadAllProbes();
}
BENCHMARK(BM_AllProbesOfTheMainWindow)->Unit(benchmark::kMillisecond);

static void BM_NetworkInfo(benchmark::State& state) {
    clsSystem system;
    std::u16string n[13];
    // The object and the strings are made before the loop, so their construction stays out of the
    // measured time.
    for (auto _ : state) {
        system.NetworkInfo(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11],
                           n[12]);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_NetworkInfo)->Unit(benchmark::kMicrosecond);

static void BM_DefaultPrinter(benchmark::State& state) {
    clsSystem system;
    for (auto _ : state) benchmark::DoNotOptimize(system.DefaultPrinter());
}
BENCHMARK(BM_DefaultPrinter)->Unit(benchmark::kMicrosecond);
