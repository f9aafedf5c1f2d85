// Searching a month of pictures in the text index: 30 days at the default interval (15 s), 172,800
// pictures of about 100 words each, Chinese and English lines as office screens show them. A
// screen changes a line or a clock now and then and gives way to another every ~50 minutes;
// every picture is stored in full, as the indexer stores it. Measured: the wall time of one
// search for the newest page of hits (50) — a common word, a rare one, a Chinese pair, part of a
// word, digits inside a longer token, a mix — and the index's bytes per picture.
//
// The month is written once, through the store's own put(), into the build tree
// (bench/search-month/) and reused by later runs; its making time is printed when it is made
// and kept beside it.

#include "platform/Paths.h"
#include "platform/sqlite/SqliteTextIndex.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::RecognizedWord;

constexpr int Days = 30;
constexpr int PicturesPerDay = 86400 / 15;
constexpr int Generation = 1; // raise when the month below changes
constexpr int Page = 50;

const std::vector<std::string> EnglishWords = {
    "File",       "Edit",     "View",     "Insert",   "Format",   "Tools",    "Help",
    "Window",     "Settings", "Save",     "Cancel",   "OK",       "Apply",    "Close",
    "Open",       "New",      "Delete",   "Search",   "Filter",   "Sort",     "Invoice",
    "Customer",   "Total",    "Amount",   "Date",     "Status",   "Paid",     "Pending",
    "Overdue",    "Order",    "Product",  "Quantity", "Price",    "Tax",      "Subtotal",
    "Discount",   "Shipping", "Address",  "Contact",  "Email",    "Phone",    "Report",
    "Quarterly",  "Annual",   "Budget",   "Forecast", "Revenue",  "Expenses", "Meeting",
    "Calendar",   "Inbox",    "Sent",     "Drafts",   "Reply",    "Forward",  "Attachment",
    "Subject",    "From",     "To",       "Project",  "Task",     "Deadline", "Assigned",
    "Comment",    "Review",   "Approved", "Rejected", "Error",    "Warning",  "Failed",
    "Connection", "Timeout",  "Server",   "Database", "Backup",   "Update",   "Version",
    "License",    "Account",  "Password", "Login",    "Logout",   "Profile",  "Dashboard",
    "Overview",   "Details",  "Summary",  "Export",   "Import",   "Print",    "Page",
    "of",         "the",      "and",      "for",      "with",     "Monday",   "Tuesday",
    "Friday",     "December", "Sheet1",   "Document", "Untitled", "Terminal", "Build",
    "Succeeded",  "warning:", "error:"
};

const std::vector<std::string> ChineseWords = {
    "文件",   "编辑",   "视图",   "插入", "格式", "工具", "帮助", "窗口", "设置",   "保存",
    "取消",   "确定",   "应用",   "关闭", "打开", "新建", "删除", "搜索", "筛选",   "排序",
    "发票",   "客户",   "合计",   "金额", "日期", "状态", "已付", "待付", "逾期",   "订单",
    "产品",   "数量",   "单价",   "税额", "小计", "折扣", "运费", "地址", "联系人", "邮箱",
    "电话",   "报告",   "季度",   "年度", "预算", "预测", "收入", "支出", "会议",   "日历",
    "收件箱", "已发送", "草稿",   "回复", "转发", "附件", "主题", "项目", "任务",   "截止",
    "负责人", "评论",   "审核",   "通过", "驳回", "错误", "警告", "失败", "连接",   "超时",
    "服务器", "数据库", "备份",   "更新", "版本", "账户", "密码", "登录", "退出",   "首页",
    "概览",   "详情",   "导出",   "导入", "打印", "第",   "页",   "共",   "的",     "和",
    "合同",   "采购",   "供应商", "库存", "仓库", "报销", "审批", "部门", "员工",   "工资"
};

// Rare words: names that show up on one screen or another now and then.
std::vector<std::string> makeNames(std::mt19937& random)
{
    const std::vector<std::string> syllables = { "ka", "ren", "mo", "li", "tan", "ber", "sch",
                                                 "dt", "ho",  "vi", "ne", "gar", "ol",  "ph",
                                                 "zu", "wen", "ri", "ck", "ste", "an" };
    std::vector<std::string> names;
    for (int n = 0; n < 4000; ++n) {
        std::string name;
        for (int s = 0; s < 3; ++s)
            name += syllables[random() % syllables.size()];
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        names.push_back(name);
    }
    return names;
}

class Month
{
public:
    Month()
        : m_names(makeNames(m_random))
    {}

    // A screen of about 100 words in 10 lines, each line Chinese or English.
    std::vector<std::vector<std::string>> screen()
    {
        std::vector<std::vector<std::string>> lines(10);
        for (auto& line : lines)
            line = makeLine();
        return lines;
    }

    std::vector<std::string> makeLine()
    {
        std::vector<std::string> line;
        const bool chinese = m_random() % 2 == 0;
        const auto& words = chinese ? ChineseWords : EnglishWords;
        // A skew towards the first words: menus and buttons repeat, the rest less so.
        std::uniform_real_distribution<double> unit(0, 1);
        for (int w = 0; w < 10; ++w) {
            const std::size_t pick =
                static_cast<std::size_t>(unit(m_random) * unit(m_random) * double(words.size()));
            switch (m_random() % 12) {
                case 0:
                    line.push_back(m_names[m_random() % m_names.size()]);
                    break;
                case 1: {
                    char number[24];
                    std::snprintf(number,
                                  sizeof number,
                                  "INV-%06u",
                                  static_cast<unsigned>(m_random() % 1000000));
                    line.push_back(number);
                    break;
                }
                case 2: {
                    char amount[24];
                    std::snprintf(amount,
                                  sizeof amount,
                                  "%u.%02u",
                                  static_cast<unsigned>(m_random() % 100000),
                                  static_cast<unsigned>(m_random() % 100));
                    line.push_back(amount);
                    break;
                }
                default:
                    // The recognizer cuts Chinese into pieces of one or two characters.
                    if (chinese && words[pick].size() > 6) {
                        line.push_back(words[pick].substr(0, 6));
                        line.push_back(words[pick].substr(6));
                    } else {
                        line.push_back(words[pick]);
                    }
            }
        }
        return line;
    }

    void write(platform::SqliteTextIndex& index)
    {
        auto lines = screen();
        for (int day = 0; day < Days; ++day) {
            char dayName[24];
            std::snprintf(dayName, sizeof dayName, "2026-11-%02d", day + 1);
            for (int n = 0; n < PicturesPerDay; ++n) {
                if (m_random() % 200 == 0)
                    lines = screen();
                else if (m_random() % 3 == 0)
                    lines[m_random() % lines.size()] = makeLine();
                const int second = n * 15;
                char clock[16];
                std::snprintf(clock, sizeof clock, "%02d:%02d", second / 3600, second / 60 % 60);
                std::vector<RecognizedWord> words;
                for (std::size_t l = 0; l < lines.size(); ++l) {
                    int x = 10;
                    for (const std::string& text : lines[l]) {
                        const int width = 9 * static_cast<int>(text.size());
                        words.push_back({ text,
                                          x,
                                          40 + 24 * static_cast<int>(l),
                                          width,
                                          16,
                                          static_cast<int>(l),
                                          88.5F });
                        x += width + 8;
                    }
                }
                words.push_back({ clock, 1850, 1060, 45, 16, 99, 95 });
                char name[64];
                std::snprintf(name,
                              sizeof name,
                              "%s/%02d：%02d：%02d.jpg",
                              dayName,
                              second / 3600,
                              second / 60 % 60,
                              second % 60);
                const std::uint64_t fingerprint = m_random();
                if (!index.put({ name, dayName, second, fingerprint }, words)) {
                    std::fprintf(stderr, "put failed: %s\n", index.error().c_str());
                    std::exit(1);
                }
            }
        }
    }

    const std::string& rareName() const { return m_names[1234]; }

private:
    std::mt19937 m_random{ 20261214 };
    std::vector<std::string> m_names;
};

struct Cache
{
    fs::path folder = platform::executablePath().parent_path() / "search-month";
    fs::path marker = folder / "complete";
    std::unique_ptr<platform::SqliteTextIndex> index;
    std::string rare;

    Cache()
    {
        const auto open = [&] {
            index = std::make_unique<platform::SqliteTextIndex>(
                "/bench/month", folder, [](const std::string&) { return true; });
        };
        Month month;
        rare = month.rareName();
        int generation = 0;
        double seconds = 0;
        std::ifstream(marker) >> generation >> seconds;
        if (generation != Generation) {
            fs::remove_all(folder);
            open();
            const auto start = std::chrono::steady_clock::now();
            month.write(*index);
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            index.reset();
            std::ofstream(marker) << Generation << ' ' << seconds << '\n';
            std::printf(
                "Made the month of %d pictures in %.0f s\n", Days * PicturesPerDay, seconds);
        } else {
            std::printf("The month of %d pictures was made in %.0f s, reused from %s\n",
                        Days * PicturesPerDay,
                        seconds,
                        folder.c_str());
        }
        open();
        const double bytes = static_cast<double>(fs::file_size(index->file()));
        const auto count = index->pictureCount();
        std::printf("Index: %.1f MB for %lld pictures, %.0f bytes per picture\n",
                    bytes / 1e6,
                    static_cast<long long>(count),
                    bytes / static_cast<double>(count));
    }
};

Cache& cache()
{
    static Cache made;
    return made;
}

void BM_Search(benchmark::State& state, std::string typed)
{
    auto& index = *cache().index;
    if (typed == "rare")
        typed = cache().rare;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto found = index.search(typed, Page);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetLabel(typed);
}

BENCHMARK_CAPTURE(BM_Search, common_word, std::string("invoice"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, rare_word, std::string("rare"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, chinese_pair, std::string("发票"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, rare_chinese_pair, std::string("工资"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, prefix, std::string("invoi"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, digits_in_token, std::string("4711"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, mix, std::string("发票 4711"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, one_letter_pair, std::string("ok"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, absent, std::string("zqxjv"))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    cache();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
