// Costs of the save path: writing and reading the encrypted save file (the
// write includes the flush to disk that makes it atomic), and the merge and
// content comparison of a synchronisation. A record of 40 levels and 30 facts is
// about the size of a finished game.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "persistence/data_service.h"
#include "persistence/save_data.h"
#include "platform/storage/storage.h"

namespace {

SaveData FinishedGame(int offset = 0) {
  SaveData d;
  for (int i = 0; i < 40; ++i)
    d.LevelDatas.push_back({"level_" + std::to_string(i + offset), true, 638700000000000000 + i});
  for (int i = 0; i < 30; ++i) d.WorldFacts.push_back("PERSIST_fact_" + std::to_string(i + offset));
  return d;
}

struct Folder {
  std::string path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pw-bench-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : std::string(".");
    StorageConfig c;
    c.dataDir = path;
    c.aesKeyBase64 = Base64Encode(std::string(32, 'k'));
    c.aesIvBase64 = Base64Encode(std::string(16, 'v'));
    Storage::Configure(c);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void BM_SaveEncrypted(benchmark::State& state) {
  Folder f;
  JsonDataService store;
  SaveData d = FinishedGame();
  for (auto _ : state) benchmark::DoNotOptimize(store.SaveData("/pondwander.json", d, true));
}
BENCHMARK(BM_SaveEncrypted)->Unit(benchmark::kMicrosecond);

void BM_LoadEncrypted(benchmark::State& state) {
  Folder f;
  JsonDataService store;
  store.SaveData("/pondwander.json", FinishedGame(), true);
  for (auto _ : state) benchmark::DoNotOptimize(store.LoadData<SaveData>("/pondwander.json", true));
}
BENCHMARK(BM_LoadEncrypted)->Unit(benchmark::kMicrosecond);

void BM_MergeAndCompare(benchmark::State& state) {
  SaveData a = FinishedGame(), b = FinishedGame(20);
  for (auto _ : state) {
    SaveData m = SaveData::Merge(a, b);
    benchmark::DoNotOptimize(m.ContentEquals(a) || m.ContentEquals(b));
  }
}
BENCHMARK(BM_MergeAndCompare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
