// The benchmark program's main: Google Benchmark's own, plus a table of each
// routine against its limit. A pair is BM_X and BM_XLimit (for a variant
// BM_X/V, BM_XLimit/V, that with one part of V left out, or else
// BM_XLimit); the table gives the ratio of their
// medians (or of their single runs without repetitions).
// With --benchmark_format=json the table goes to standard error, so that
// standard output stays machine-readable; csv gets no table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class RatioReporter final : public benchmark::BenchmarkReporter {
 public:
  explicit RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}

  bool ReportContext(const Context& context) override {
    inner_->SetOutputStream(&GetOutputStream());
    inner_->SetErrorStream(&GetErrorStream());
    return inner_->ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") median_[name] = r.GetAdjustedRealTime() * Scale(r.time_unit);
      } else {
        single_[name] = r.GetAdjustedRealTime() * Scale(r.time_unit);
      }
    }
    inner_->ReportRuns(runs);
  }

  void Finalize() override {
    inner_->Finalize();
    FILE* out = console_ ? stdout : stderr;
    bool header = false;
    for (const auto& [name, time] : Times()) {
      auto limit = LimitOf(name);
      if (limit == Times().end() || limit->second <= 0) continue;
      if (!header) {
        std::fprintf(out, "\n%-22s %14s %14s %8s\n", "routine", "time (ns)", "limit (ns)", "ratio");
        header = true;
      }
      std::fprintf(out, "%-22s %14.0f %14.0f %7.2fx\n", name.c_str(), time, limit->second, time / limit->second);
    }
    std::fflush(out);
  }

  bool console_ = true;

 private:
  static double Scale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1.0;
    }
  }
  // BM_XLimit for BM_X; for a variant BM_X/V, BM_XLimit/V, or else
  // BM_XLimit/V with one of V's parts left out (BM_X/A/B/C against
  // BM_XLimit/A/C), or else BM_XLimit.
  std::map<std::string, double>::const_iterator LimitOf(const std::string& name) const {
    size_t slash = name.find('/');
    std::string base = name.substr(0, slash);
    if (base.size() >= 5 && base.compare(base.size() - 5, 5, "Limit") == 0) return Times().end();
    if (slash == std::string::npos) return Times().find(base + "Limit");
    std::string variant = name.substr(slash);  // "/A/B/C"
    auto own = Times().find(base + "Limit" + variant);
    if (own != Times().end()) return own;
    for (size_t from = 0; from < variant.size();) {
      size_t to = variant.find('/', from + 1);
      if (to == std::string::npos) to = variant.size();
      std::string shorter = variant.substr(0, from) + variant.substr(to);
      if (!shorter.empty()) {
        auto found = Times().find(base + "Limit" + shorter);
        if (found != Times().end()) return found;
      }
      from = to;
    }
    return Times().find(base + "Limit");
  }
  // Medians where repetitions gave them, single runs otherwise.
  const std::map<std::string, double>& Times() const { return median_.empty() ? single_ : median_; }

  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  std::map<std::string, double> single_, median_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string format = "console";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) format = argv[i] + 19;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (format != "console" && format != "json") {
    benchmark::RunSpecifiedBenchmarks();  // the library's own reporter, no table
    benchmark::Shutdown();
    return 0;
  }
  std::unique_ptr<benchmark::BenchmarkReporter> inner;
  if (format == "json") {
    inner = std::make_unique<benchmark::JSONReporter>();
  } else {
    inner = std::make_unique<benchmark::ConsoleReporter>();
  }
  RatioReporter reporter(std::move(inner));
  reporter.console_ = format == "console";
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
