// Runs a fuzz target's entry point without libFuzzer, for the test suite (any compiler):
//   replay_TARGET [--mutations N] [--max-mutated BYTES] PATH...
// Each PATH is a file or a folder of files. Every input is passed as it is, then N
// variants of it made with a fixed seed (cut short, bytes overwritten, a span doubled, a
// span dropped), so the same run is repeated exactly and a crash names the input and the
// variant. Inputs above --max-mutated bytes are passed only as they are.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> mutate(const std::vector<uint8_t>& in, std::mt19937& rng, int kind) {
  std::vector<uint8_t> out = in;
  if (out.empty()) return {0};
  auto at = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  switch (kind % 4) {
    case 0:  // cut short
      out.resize(at(out.size()));
      break;
    case 1:  // a few bytes overwritten, some with the characters JSON and SQLite care about
      for (int i = 0; i < 8; ++i) {
        static const uint8_t special[] = {'{', '}', '[', ']', '"', ',', ':', '0', 0, 0xff};
        out[at(out.size())] = (rng() & 1) ? special[at(sizeof special)] : uint8_t(rng());
      }
      break;
    case 2: {  // a span doubled
      size_t from = at(out.size()), len = 1 + at(std::min<size_t>(out.size() - from, 4096));
      out.insert(out.begin() + from, in.begin() + from, in.begin() + from + len);
      break;
    }
    default: {  // a span dropped
      size_t from = at(out.size()), len = 1 + at(std::min<size_t>(out.size() - from, 4096));
      out.erase(out.begin() + from, out.begin() + from + len);
      break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int mutations = 0;
  size_t max_mutated = 128 * 1024;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mutations" && i + 1 < argc) {
      mutations = std::atoi(argv[++i]);
    } else if (a == "--max-mutated" && i + 1 < argc) {
      max_mutated = std::strtoul(argv[++i], nullptr, 10);
    } else if (std::filesystem::is_directory(a)) {
      std::vector<std::filesystem::path> in_dir;
      for (auto& e : std::filesystem::directory_iterator(a))
        if (e.is_regular_file()) in_dir.push_back(e.path());
      std::sort(in_dir.begin(), in_dir.end());
      files.insert(files.end(), in_dir.begin(), in_dir.end());
    } else if (std::filesystem::is_regular_file(a)) {
      files.push_back(a);
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", a.c_str());
      return 2;
    }
  }
  // No inputs is a broken test set-up, not a pass.
  if (files.empty()) {
    std::fprintf(stderr, "replay: no inputs\n");
    return 2;
  }
  int runs = 0;
  for (const auto& f : files) {
    const std::vector<uint8_t> bytes = read_all(f);
    std::fprintf(stderr, "replay: %s\n", f.c_str());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++runs;
    if (bytes.size() > max_mutated) continue;
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(f.filename().string())));
    for (int m = 0; m < mutations; ++m) {
      const std::vector<uint8_t> v = mutate(bytes, rng, m);
      std::fprintf(stderr, "replay: %s, variant %d (%zu bytes)\n", f.c_str(), m, v.size());
      LLVMFuzzerTestOneInput(v.data(), v.size());
      ++runs;
    }
  }
  std::printf("replay: %d inputs, no crash\n", runs);
  return 0;
}
