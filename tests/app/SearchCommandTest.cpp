#include "app/SearchCommand.h"

#include "fakes/CannedTextIndex.h"
#include "fakes/TempDir.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::string C = "\uFF1A";

platform::SearchHit hit(const std::string& day,
                        const std::string& name,
                        int second,
                        std::string line)
{
    platform::SearchHit h;
    h.picture = { day + "/" + name, day, second, 0 };
    h.snippet = std::move(line);
    return h;
}

class SearchCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const std::string& name :
             { "10" + C + "00" + C + "05 (2).jpg", "09" + C + "00" + C + "00.jpg" }) {
            fs::create_directories(root.path() / "2026-12-14");
            std::ofstream(root.path() / "2026-12-14" / engine::utf8Path(name)) << "jpeg";
        }
        shared->hits = {
            hit("2026-12-14", "10" + C + "00" + C + "05 (2).jpg", 36005, "发票 \"INV\"\t4711\\x"),
            hit("2026-12-14", "09" + C + "30" + C + "00.jpg", 34200, "gone"),
            hit("2026-12-14", "09" + C + "00" + C + "00.jpg", 32400, "发票")
        };
    }

    std::string file(const std::string& name) const
    {
        return engine::utf8Text(root.path() / "2026-12-14" / engine::utf8Path(name));
    }

    fakes::TempDir root;
    std::shared_ptr<fakes::CannedTextIndex::Shared> shared =
        std::make_shared<fakes::CannedTextIndex::Shared>();
    fakes::CannedTextIndex index{ shared };
};

TEST_F(SearchCommand, PrintsThePicturesStillOnDiskAsLinesOrJson)
{
    const app::SearchCommandResult lines =
        app::runSearchCommand(&index, root.path(), "发票", false);
    EXPECT_EQ(lines.exitCode, 0);
    EXPECT_EQ(lines.out,
              "2026-12-14 10:00:05 (2)\t" + file("10" + C + "00" + C + "05 (2).jpg") +
                  "\t发票 \"INV\" 4711\\x\n"
                  "2026-12-14 09:00:00\t" +
                  file("09" + C + "00" + C + "00.jpg") + "\t发票\n");
    // The picture deleted behind the program's back is left out, and its rows go.
    EXPECT_EQ(shared->removed,
              std::vector<std::string>{ "2026-12-14/09" + C + "30" + C + "00.jpg" });

    const app::SearchCommandResult json = app::runSearchCommand(&index, root.path(), "发票", true);
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.out.substr(0, 14), "[\n  {\"path\": \"");
    EXPECT_NE(json.out.find("\"day\": \"2026-12-14\", \"time\": \"10:00:05 (2)\", \"line\": "
                            "\"发票 \\\"INV\\\"\\t4711\\\\x\"}"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.substr(json.out.size() - 4), "}\n]\n");
}

TEST_F(SearchCommand, NothingFoundNoIndexAndABrokenIndexEndDifferently)
{
    shared->hits.clear();
    const app::SearchCommandResult none = app::runSearchCommand(&index, root.path(), "x", true);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "[]\n");

    const app::SearchCommandResult unindexed =
        app::runSearchCommand(nullptr, root.path(), "x", false);
    EXPECT_EQ(unindexed.exitCode, 2);
    EXPECT_TRUE(unindexed.out.empty());
    EXPECT_NE(unindexed.err.find("为截图建立文字索引"), std::string::npos);

    shared->error = "the text index cannot be read";
    const app::SearchCommandResult broken = app::runSearchCommand(&index, root.path(), "x", false);
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_EQ(broken.err, "dravin: the text index cannot be read\n");
}

} // namespace
