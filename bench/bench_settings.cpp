#include "support/IniHelper.h"

#include "platform/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A Config.ini of the program's size: its own keys plus a few more, 30 in all.
std::string thirtyKeyFile()
{
    std::string text = "[Main]\n";
    const char* keys[] = { "RootSavePath", "AutoCapture",   "Interval",   "PicType",
                           "PicQuality",   "MarkPreText",   "MarkDate",   "MarkTime",
                           "MarkSufText",  "MarkName",      "MarkStyle",  "MarkSize",
                           "MarkColor",    "MarkPosition",  "MarkHorPix", "MarkVerPix",
                           "HotKeyShow",   "HotKeyCapture", "SysAutorun", "IncludeCur" };
    for (const char* key : keys)
        text += std::string(key) + "=value of " + key + "\n";
    for (int i = 0; i < 10; ++i)
        text += "Extra" + std::to_string(i) + "=some text " + std::to_string(i) + "\n";
    return text;
}

void WriteIniStringOnThirtyKeys(benchmark::State& state)
{
    // The file sits beside the benchmark's own executable, on the disk the program would use.
    std::string pattern = (platform::executablePath().parent_path() / "settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("cannot create a folder");
        return;
    }
    const fs::path folder = pattern;
    if (std::FILE* file = std::fopen((folder / "Config.ini").c_str(), "wb")) {
        const std::string text = thirtyKeyFile();
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    support::IniHelper ini([folder] { return folder / "dravin"; },
                           [] { return platform::userConfigDir(); });

    int value = 0;
    for (auto _ : state) {
        // A changing value, so that every call really replaces the file.
        if (!ini.WriteIniString("Main", "Interval", std::to_string(++value))) {
            state.SkipWithError("write failed");
            break;
        }
    }

    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace

BENCHMARK(WriteIniStringOnThirtyKeys)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
