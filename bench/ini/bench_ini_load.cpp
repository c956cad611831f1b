// Loads two generated settings files with clsINI and with inih and prints each time, their ratio
// and the memory that a loaded clsINI document takes. Run: bench_ini_load [benchmark flags].
#include <benchmark/benchmark.h>
#include <ini.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ini/clsINI.h"

namespace {

// The label becomes part of the benchmark names, and main builds the same names again to look the
// times up; bytes stays 0 until the file is written.
struct GeneratedFile {
    std::string label;
    std::filesystem::path path;
    std::size_t bytes = 0;
};

std::size_t Write(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps each \r\n as it is, and the temporary stream is closed at the end of this
    // statement, before anything loads the file.
    std::ofstream(path, std::ios::binary) << text;
    return text.size();
}

// About 1 MB: 1,000 sections of 30 parameters and three value lines each.
std::string TypicalFile() {
    std::string text;
    for (int section = 0; section < 1000; ++section) {
        const std::string number = std::to_string(section);
        text += "[Section " + number + "]\r\n";
        for (int parameter = 0; parameter < 30; ++parameter) {
            const std::string key = std::to_string(parameter);
            text += "key_" + key + " = value " + key + " of section " + number + "\r\n";
        }
        for (int line = 0; line < 3; ++line) {
            text += "free line " + std::to_string(line) + "\r\n";
        }
    }
    return text;
}

// All 30,000 keys share one section, against 30 in each section of the typical file, so a cost
// that grows with a section's size shows here. A line takes 15 bytes plus its number twice:
// 727,787 bytes with the header.
std::string OneLongSection() {
    std::string text = "[Big]\r\n";
    for (int parameter = 0; parameter < 30000; ++parameter) {
        const std::string key = std::to_string(parameter);
        text += "key_" + key + " = value " + key + "\r\n";
    }
    return text;
}

struct Entry {
    std::string section, name, value;
};

// inih's pointers hold only during the call, so the strings are copied into Entry. Returning 0
// would tell inih that the line failed.
int KeepEntry(void* user, const char* section, const char* name, const char* value) {
    static_cast<std::vector<Entry>*>(user)->push_back({section, name, value});
    return 1;
}

void LoadWithClsIni(benchmark::State& state, const GeneratedFile& file) {
    const std::string utf8 = file.path.string();
    const std::u16string path(utf8.begin(), utf8.end());  // the generated paths are ASCII
    // One object takes the loads of all iterations, while the inih loop builds and destroys its
    // entries within each timed iteration.
    clsINI ini;
    for (auto _ : state) {
        if (!ini.ЗагрузитьФайл(path)) {
            state.SkipWithError("clsINI could not load the file");
        }
        benchmark::DoNotOptimize(ini);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}

void LoadWithInih(benchmark::State& state, const GeneratedFile& file) {
    const std::string path = file.path.string();
    for (auto _ : state) {
        std::vector<Entry> entries;
        // Only a negative result means that the file was not read. A positive one is the first
        // line inih could not parse: with its default options 32 in the typical file, the first
        // free line after a header and 30 parameters.
        if (ini_parse(path.c_str(), KeepEntry, &entries) < 0) {
            state.SkipWithError("inih could not open the file");
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}

// Large blocks that malloc maps on their own are counted in hblkhd, not in uordblks, so both are
// needed.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Keeps each run's time so that the ratios can be printed once all runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as means and failed runs are left out; a later run of the same name
            // replaces the earlier time.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    double TimeOf(const std::string& name) const {
        // 0 stands for a benchmark with no time kept, such as one that a filter left out.
        const auto found = times_.find(name);
        return found == times_.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_ini_load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<GeneratedFile> files = {
        {"typical", folder / "typical.ini", 0},
        {"one_section", folder / "one_section.ini", 0},
    };
    // The sizes must be set before registration, which copies each GeneratedFile.
    files[0].bytes = Write(files[0].path, TypicalFile());
    files[1].bytes = Write(files[1].path, OneLongSection());

    for (const GeneratedFile& file : files) {
        benchmark::RegisterBenchmark(("load/" + file.label + "/clsINI").c_str(), LoadWithClsIni,
                                     file)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load/" + file.label + "/inih").c_str(), LoadWithInih, file)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-12s %10s %12s %12s %8s %14s\n", "file", "bytes", "clsINI ms", "inih ms",
                "ratio", "memory/file");
    for (const GeneratedFile& file : files) {
        const double own = reporter.TimeOf("load/" + file.label + "/clsINI");
        const double inih = reporter.TimeOf("load/" + file.label + "/inih");
        // Taken before the object is made, so that the clsINI itself counts too; it is freed at
        // the end of each turn, before the next file's measurement.
        const std::size_t before = HeapInUse();
        auto ini = std::make_unique<clsINI>();
        const std::string utf8 = file.path.string();
        ini->ЗагрузитьФайл(std::u16string(utf8.begin(), utf8.end()));
        const std::size_t document = HeapInUse() - before;
        // A ratio of 1.50 means clsINI took 6 ms where inih took 4; without an inih time 0.00 is
        // printed.
        std::printf("%-12s %10zu %12.3f %12.3f %8.2f %14.2f\n", file.label.c_str(), file.bytes, own,
                    inih, inih > 0 ? own / inih : 0.0,
                    static_cast<double>(document) / static_cast<double>(file.bytes));
    }
    // The memory measurement loads the files once more, so they go only now.
    std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
