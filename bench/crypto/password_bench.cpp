// The password record's unlock: an empty password is refused at once, any
// other is answered after the prescribed delay of key setups (256 ms at
// least, right password or wrong). Times here show how long each takes on
// this machine; the tests check only the delay's lower bound.

#include <benchmark/benchmark.h>

#include <string>

#include "crypto/password_record.h"

namespace vor {
namespace {

TPasswordRecord Record() {
  TPasswordRecord record;
  BuildPasswordRecord(&record, "secret", "", "");
  return record;
}

void BM_UnlockEmptyPassword(benchmark::State& state) {
  const TPasswordRecord record = Record();
  std::string key_string;
  for (auto _ : state) {
    benchmark::DoNotOptimize(UnlockPasswordRecord(record, "", &key_string));
  }
}
BENCHMARK(BM_UnlockEmptyPassword)->Unit(benchmark::kMicrosecond);

// The delay itself: a few runs, as each takes a quarter of a second.
void BM_UnlockPassword(benchmark::State& state) {
  const TPasswordRecord record = Record();
  const std::string password = state.range(0) != 0 ? "secret" : "Secret";
  std::string key_string;
  for (auto _ : state) {
    benchmark::DoNotOptimize(UnlockPasswordRecord(record, password, &key_string));
  }
}
BENCHMARK(BM_UnlockPassword)
    ->ArgName("right")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
